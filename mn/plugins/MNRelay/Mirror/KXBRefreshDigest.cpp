/*
 * Computes a 128-bit digest of an environment and compares it with the digests stored in
 * Environment rows. refreshDigest feeds the same fields to two hashes that start from different
 * values, and their results form the two halves of a Guid. The lookups only read: storing a new
 * digest is left to the caller.
 */
#include "KXBRefreshDigest.h"

#include <cstdint>
#include <string>

#include "kxb/KXBEnv.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/Environment.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

// Running 64-bit hash: each byte is XORed in and the result multiplied by the FNV prime, modulo
// 2^64, so the order of the add calls matters.
class Fnv {
 public:
  explicit Fnv(std::uint64_t basis) : h_(basis) {}
  void add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001B3ULL;
  }
  // Hashes the raw bytes of the value, so T must be a plain type without padding or pointers, and
  // a change of its size changes the digest.
  template <typename T>
  void addValue(const T& v) {
    add(&v, sizeof v);
  }
  void addText(const std::string& s) {
    addValue(s.size());  // length first: "ab"+"c" and "a"+"bc" differ
    add(s.data(), s.size());
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_;
};

}  // namespace

Guid refreshDigest(const KXBEnv& env, int salt) { return refreshDigest(env, salt, env.getParentEID()); }

Guid refreshDigest(const KXBEnv& env, int salt, const KXBEID& parent) {
  std::string config;
  // Without a message the text stays empty and is hashed as length 0.
  if (const KXBMessage* message = env.getConfig().getMessage()) config = message->toText();
  Fnv a(0xCBF29CE484222325ULL), b(0x84222325CBF29CE4ULL);
  // Adding, dropping or reordering a field here changes the digests, so rows stored earlier no
  // longer match and count as changed.
  for (Fnv* h : {&a, &b}) {
    h->addValue(salt);
    h->addText(env.getType().c_str());
    h->addValue(env.getEID().first());
    h->addValue(env.getEID().second());
    h->addValue(parent.first());
    h->addValue(parent.second());
    h->addValue(env.getEnvStatus().state);
    h->addValue(env.getEnvStatus().detail);
    h->addValue(env.getMaxAlertType());
    h->addText(config);
  }
  return Guid(a.value(), b.value());
}

bool isUnchanged(const KXBRdbmsTran& tran, const Guid& id, const Guid& digest) {
  Environment row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.mirrorDigest)}).Where(row.Attr(row.id) == id);
  // A missing row or a NULL digest counts as changed, so the caller writes.
  return cursor.Fetch() && row.mirrorDigest.IsNotNull() && row.mirrorDigest.Get() == digest;
}

std::vector<bool> areUnchanged(const KXBRdbmsTran& tran, const std::vector<Guid>& ids,
                               const std::vector<Guid>& digests) {
  // digests must be at least as long as ids, since both are read at the same index.
  const std::vector<std::optional<Guid>> stored = storedDigests(tran, ids);
  std::vector<bool> unchanged(ids.size(), false);
  for (std::size_t i = 0; i < ids.size(); ++i) unchanged[i] = stored[i] && *stored[i] == digests[i];
  return unchanged;
}

std::vector<std::optional<Guid>> storedDigests(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  std::vector<std::optional<Guid>> stored(ids.size());
  // Returns before an empty IN list would be built.
  if (ids.empty()) return stored;
  Environment row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id), row.Attr(row.mirrorDigest)}).Where(row.Attr(row.id).In(ids));
  while (cursor.Fetch()) {
    if (row.mirrorDigest.IsNull()) continue;
    // Rows can arrive in any order, so they are matched by id; an id given twice gets its digest
    // at both places.
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == row.id.Get()) stored[i] = row.mirrorDigest.Get();
  }
  return stored;
}

}  // namespace KXB
