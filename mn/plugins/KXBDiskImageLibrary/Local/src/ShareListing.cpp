#include "ShareListing.h"

#include <map>
#include <string_view>
#include <utility>

#include "kxb/StringUtils.h"

namespace KXB::ShareListing {

namespace {

// The texts of the tokens an operator is likely to meet.
const std::pair<const char*, const char*> kStatusTexts[] = {
    {"NT_STATUS_BAD_NETWORK_NAME", "Bad network name"},
    {"NT_STATUS_ACCESS_DENIED", "Access is denied"},
    {"NT_STATUS_LOGON_FAILURE", "Logon failure: unknown user name or bad password"},
    {"NT_STATUS_INVALID_COMPUTER_NAME", "Invalid computer name"},
    {"NT_STATUS_NO_LOGON_SERVERS", "No logon servers"},
    {"NT_STATUS_CANT_ACCESS_DOMAIN_INFO", "Can't access to domain info"},
    {"NT_STATUS_NO_SUCH_USER", "No such user"},
    {"NT_STATUS_END_OF_FILE", "End of file"},
    {"NT_STATUS_HOST_UNREACHABLE", "Host is unreachable"},
    {"NT_STATUS_PROTOCOL_UNREACHABLE", "Protocol is unreachable"},
    {"NT_STATUS_NO_SUCH_FILE", "No such file"},
    {"NT_STATUS_OBJECT_NAME_NOT_FOUND", "Path is not found"},
    {"NT_STATUS_OBJECT_PATH_NOT_FOUND", "Path is not found"},
    {"NT_STATUS_OBJECT_NAME_COLLISION", "Path is already exist"},
    {"", ""},
};

const std::map<std::string, std::string> ntStatusMessages(std::begin(kStatusTexts), std::end(kStatusTexts));

// The letters smbclient prints for attributes (upper case for the common ones).
bool isAttributeLetter(char c) {
  static constexpr std::string_view kLetters = "VDAHSNRdtsrcone";
  return kLetters.find(c) != std::string_view::npos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTokenChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

constexpr std::size_t kDateColumn = 26;  // two blanks and a 24-character date

}  // namespace

bool parseListingLine(std::string_view line, int* isFolder, long long* size, std::string& name) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() < kDateColumn + 1 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ' || line[2] == '.')
    return false;
  // The size: digits ending just before the date column, after a blank.
  const std::size_t d = line.size() - kDateColumn - 1;
  if (!isDigit(line[d])) return false;
  std::size_t s = d;
  while (s > 0 && isDigit(line[s - 1])) --s;
  if (s == 0 || line[s - 1] != ' ') return false;
  long long value = 0;
  if (!strToLonglong(line.substr(s, d + 1 - s), value)) return false;  // past 64 bits
  // e: the last character before the size's blanks.
  std::size_t e = s - 1;
  while (e > 2 && line[e] == ' ') --e;
  if (line[e] == ' ') return false;
  // The attribute column is the run of attribute letters that ends at e and has a blank
  // before it and a name before that; without one (a bare name), nothing is stripped.
  std::size_t a = e + 1;
  while (a > 3 && isAttributeLetter(line[a - 1])) --a;
  bool folder = false;
  std::size_t nameEnd = e + 1;
  if (a <= e && line[a - 1] == ' ') {
    std::size_t n = a - 1;
    while (n > 2 && line[n] == ' ') --n;
    if (line[n] != ' ') {
      for (std::size_t i = a; i <= e; ++i) folder = folder || line[i] == 'D';
      nameEnd = n + 1;
    }
  }
  *isFolder = folder ? 1 : 0;
  *size = value;
  name.assign(line.substr(2, nameEnd - 2));
  return true;
}

std::string findStatusToken(std::string_view output) {
  static constexpr std::string_view kPrefix = "NT_STATUS_";
  std::size_t lineStart = 0;
  while (lineStart < output.size()) {
    std::size_t lineEnd = output.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = output.size();
    const std::string_view line = output.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.starts_with("  ")) continue;  // a listing line: names, not statuses
    for (std::size_t at = line.find(kPrefix); at != std::string_view::npos; at = line.find(kPrefix, at + 1)) {
      const bool statusPlace = at == 0 || line.substr(0, at).ends_with(": ") || line.substr(0, at).ends_with("(Error ");
      if (!statusPlace) continue;
      std::size_t end = at;
      while (end < line.size() && isTokenChar(line[end])) ++end;
      return std::string(line.substr(at, end - at));
    }
  }
  return {};
}

std::string statusText(const std::string& token) {
  auto found = ntStatusMessages.find(token);
  if (found != ntStatusMessages.end() && !token.empty()) return found->second;
  return "Unknown error: " + token;
}

}  // namespace KXB::ShareListing
