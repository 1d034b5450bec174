/*
 * Builds SIDs from Unix user and group numbers and turns SIDs back into text ids. The byte count
 * carries the kind: four bytes are a uid, five with a leading mark are a gid, and sidToSql relies
 * on that same layout. securityIdList flattens a token into such texts, the token's own SID first
 * and its groups after it.
 */
#include "kxb/KXBSecurityIds.h"

#include <cstdint>

namespace KXB {

namespace {

constexpr std::uint8_t kGroupMark = 'g';

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t readBigEndian(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

}  // namespace

KXBSID userSID(uid_t uid) {
  std::vector<std::uint8_t> bytes;
  appendBigEndian(bytes, static_cast<std::uint32_t>(uid));
  return KXBSID(std::move(bytes));
}

KXBSID groupSID(gid_t gid) {
  std::vector<std::uint8_t> bytes{kGroupMark};
  appendBigEndian(bytes, static_cast<std::uint32_t>(gid));
  return KXBSID(std::move(bytes));
}

// uid 1000 is held as 00 00 03 e8 and gives "uid:1000". Bytes of another shape fall through to
// "sid:" and lower-case hex.
std::string sidToSql(const KXBSID& sid) {
  const std::vector<std::uint8_t>& bytes = sid.bytes();
  if (bytes.size() == 4) return "uid:" + std::to_string(readBigEndian(bytes.data()));
  if (bytes.size() == 5 && bytes[0] == kGroupMark) return "gid:" + std::to_string(readBigEndian(bytes.data() + 1));
  static const char kHex[] = "0123456789abcdef";
  std::string text = "sid:";
  for (const std::uint8_t byte : bytes) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

KXBToken clientToken(std::optional<uid_t> peerUid) {
  // (uid_t)-1 is the POSIX "no id" value, so it gets the default token just as a missing uid does.
  if (!peerUid || *peerUid == static_cast<uid_t>(-1)) return KXBToken();
  return KXBToken(userSID(*peerUid));
}

std::vector<std::string> securityIdList(const KXBToken& token) {
  std::vector<std::string> ids;
  if (token.empty()) return ids;
  ids.reserve(1 + token.groups.size());
  ids.push_back(sidToSql(token));
  for (const KXBSID& group : token.groups) ids.push_back(sidToSql(group));
  return ids;
}

}  // namespace KXB
