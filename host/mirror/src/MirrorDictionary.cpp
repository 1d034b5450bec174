#include "kxb/mirror/MirrorDictionary.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/CpuArchitecture.h"
#include "schema/mirror/OSInfo.h"
#include "schema/mirror/OfflineServiceName.h"
#include "schema/mirror/Platform.h"
#include "schema/mirror/QosName.h"
#include "schema/mirror/VtType.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

// (pool generation, table, text) -> id. Tables compare by name.
using CacheKey = std::tuple<std::uint64_t, std::string, std::string>;

std::mutex gCacheMutex;
std::map<CacheKey, int> gCache;  // guarded by gCacheMutex; ids known committed

// Ids this thread's open transaction added; promoted by KXBMirrorDictionaryScope::commit.
thread_local std::vector<std::pair<CacheKey, int>> tPending;

bool cached(const CacheKey& key, int& id) {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  auto it = gCache.find(key);
  if (it == gCache.end()) return false;
  id = it->second;
  return true;
}

bool pendingHere(const CacheKey& key) {
  for (const auto& [k, id] : tPending)
    if (k == key) return true;
  return false;
}

void remember(const CacheKey& key, int id) {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  gCache.emplace(key, id);
}

// Found by a look: committed unless this thread's open transaction added it, or the
// transaction is a caller's that may still roll back what an earlier call added.
void found(const KXBRdbmsTran& tran, const CacheKey& key, int id) {
  if (tran.isOutermost() && !pendingHere(key)) remember(key, id);
}

template <typename Record>
bool findName(ASSession& session, std::string_view name, int& id) {
  Record row;
  ASCursor cursor(session);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.name) == name);
  if (!cursor.Fetch()) return false;
  id = row.id.Get();
  return true;
}

// insertOrFind: the table's own constant statement, an insert that on a duplicate name
// makes the existing row's id the insert id (LAST_INSERT_ID(id)); the name is its one bound
// value. A read after an INSERT IGNORE would not do: when another transaction added the
// name since this one's snapshot, the insert waits for it and is ignored, and the
// snapshot still does not show the row.
template <typename Record>
int gainNameId(const KXBRdbmsTran& tran, std::string_view name, std::string_view insertOrFind) {
  const CacheKey key(tran->generation(), Record::domain().Table(), std::string(name));
  int id = 0;
  if (cached(key, id)) return id;
  if (findName<Record>(*tran, name, id)) {
    found(tran, key, id);
    return id;
  }
  const ASVStr value(name);
  tran->Execute(insertOrFind, {value});
  id = static_cast<int>(tran->GetInsertId());
  if (id == 0) throw AException("mirror dictionary: a name added cannot be found");
  // Another transaction may have added it meanwhile; either way this one's fate decides.
  tPending.emplace_back(key, id);
  return id;
}

std::string osKey(const KXBOptionalProperty<std::string>* const (&fields)[4]) {
  std::string key;
  for (const auto* f : fields) {
    if (!f->isSpecified()) {
      key += '-';
      continue;
    }
    key += std::to_string(f->get().size());
    key += ':';
    key += f->get();
  }
  return key;
}

void bindOptional(ASVStr& column, const KXBOptionalProperty<std::string>& text) {
  if (text.isSpecified()) column = text.get();
}

bool sameOptional(const ASVStr& column, const KXBOptionalProperty<std::string>& text) {
  if (!text.isSpecified()) return column.IsNull();
  return column.IsNotNull() && column.Get() == text.get();
}

}  // namespace

int gainVtTypeId(const KXBRdbmsTran& tran, const char* typeName) {
  return gainNameId<VtType>(tran, typeName,
                    "INSERT INTO VtType (name) VALUES (?) ON DUPLICATE KEY UPDATE id = LAST_INSERT_ID(id)");
}

int gainPlatformId(const KXBRdbmsTran& tran, const std::string& platform) {
  return gainNameId<Platform>(tran, platform,
                    "INSERT INTO Platform (name) VALUES (?) ON DUPLICATE KEY UPDATE id = LAST_INSERT_ID(id)");
}

int gainCpuArchitectureId(const KXBRdbmsTran& tran, const std::string& architecture) {
  return gainNameId<CpuArchitecture>(tran, architecture,
                    "INSERT INTO CpuArchitecture (name) VALUES (?) ON DUPLICATE KEY UPDATE id = LAST_INSERT_ID(id)");
}

int gainQosNameId(const KXBRdbmsTran& tran, const std::string& name) {
  return gainNameId<QosName>(tran, name,
                    "INSERT INTO QosName (name) VALUES (?) ON DUPLICATE KEY UPDATE id = LAST_INSERT_ID(id)");
}

int gainOfflineServiceNameId(const KXBRdbmsTran& tran, const std::string& name) {
  return gainNameId<OfflineServiceName>(tran, name,
                    "INSERT INTO OfflineServiceName (name) VALUES (?) ON DUPLICATE KEY UPDATE id = LAST_INSERT_ID(id)");
}

int gainOSInfoId(const KXBRdbmsTran& tran, const KXBOptionalProperty<std::string>& platform,
                 const KXBOptionalProperty<std::string>& name, const KXBOptionalProperty<std::string>& third,
                 const KXBOptionalProperty<std::string>& fourth) {
  const KXBOptionalProperty<std::string>* const fieldsInOrder[4] = {&platform, &name, &third, &fourth};
  const CacheKey key(tran->generation(), "OSInfo", osKey(fieldsInOrder));
  int cachedId = 0;
  if (cached(key, cachedId)) return cachedId;
  // The binding compares with '=', which never matches NULL: look by the given texts
  // (the name first, which the index serves) and test the NULLs here.
  OSInfo row;
  ASCursor cursor(*tran, row);
  std::optional<ASComparison> where;
  const std::pair<std::size_t, const KXBOptionalProperty<std::string>*> fields[] = {
      {2, &name}, {1, &platform}, {3, &third}, {4, &fourth}};
  for (const auto& [column, text] : fields) {
    if (!text->isSpecified()) continue;
    ASComparison c = row.Attr(column) == text->get();
    where = where ? (*where && c) : c;
  }
  if (where) cursor.Filter().Where(*where);
  while (cursor.Fetch()) {
    if (sameOptional(row.platform, platform) && sameOptional(row.name, name) && sameOptional(row.third, third) &&
        sameOptional(row.fourth, fourth)) {
      found(tran, key, row.id.Get());
      return row.id.Get();
    }
  }
  cursor.Close();
  OSInfo added;
  bindOptional(added.platform, platform);
  bindOptional(added.name, name);
  bindOptional(added.third, third);
  bindOptional(added.fourth, fourth);
  tran->Insert(added);
  const int id = static_cast<int>(tran->GetInsertId());
  tPending.emplace_back(key, id);
  return id;
}

bool findMirrorId(const KXBRdbmsTran& tran, const char* table, const std::string& key, int& id) {
  return cached(CacheKey(tran->generation(), table, key), id);
}

void noteMirrorIdFound(const KXBRdbmsTran& tran, const char* table, const std::string& key, int id) {
  found(tran, CacheKey(tran->generation(), table, key), id);
}

void noteMirrorIdAdded(const KXBRdbmsTran& tran, const char* table, const std::string& key, int id) {
  tPending.emplace_back(CacheKey(tran->generation(), table, key), id);
}

void forgetMirrorIds() {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  gCache.clear();
}

KXBMirrorDictionaryScope::KXBMirrorDictionaryScope() noexcept { tPending.clear(); }

KXBMirrorDictionaryScope::~KXBMirrorDictionaryScope() { tPending.clear(); }

void KXBMirrorDictionaryScope::commit() {
  for (const auto& [key, id] : tPending) remember(key, id);
  tPending.clear();
}

}  // namespace KXB
