/*
 * Converts share parameters to one samba-form string and back. Both directions depend on the
 * encoding: after it neither user nor password holds ':' or '@', so the first of each in a
 * location is a separator. The path is not encoded and may hold either character, which is why
 * parsing splits at the first '@' and not the last.
 */
#include "KXNShareConnection.h"

#include <algorithm>
#include <cctype>

namespace KXN {
namespace {

constexpr const char kScheme[] = "smb://";
constexpr std::size_t kSchemeLength = sizeof(kScheme) - 1;

// Works on unsigned bytes, so a byte of 128 or more still gives table indexes from 0 to 15. A ':'
// (0x3A) becomes %3A.
std::string encode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decode(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: in a text of 3 characters a '%' at index 0 passes, since 2 is below
    // 3, and one at index 1 is refused.
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

}  // namespace

bool KXNShareConnection::isUNCPath(const std::string& path) {
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

bool KXNShareConnection::isSambaPath(const std::string& location) {
  return location.compare(0, kSchemeLength, kScheme) == 0 && location.find('@', kSchemeLength) != std::string::npos;
}

std::string KXNShareConnection::convertToSamba(const KXNShareParams& params) {
  // Drops the two leading backslashes, or what there is of a shorter path; \\srv\a\b ends up as
  // srv/a/b.
  std::string path = params.path.substr(std::min<std::size_t>(2, params.path.size()));
  std::replace(path.begin(), path.end(), '\\', '/');
  return kScheme + encode(params.user) + ":" + encode(params.password) + "@" + path;
}

KXNShareParams KXNShareConnection::convertFromSamba(const std::string& location) {
  if (!isSambaPath(location)) return KXNShareParams();
  const std::size_t at = location.find('@', kSchemeLength);
  const std::string credentials = location.substr(kSchemeLength, at - kSchemeLength);
  const std::size_t colon = credentials.find(':');
  if (colon == std::string::npos) return KXNShareParams();
  KXNShareParams params;
  if (!decode(credentials.substr(0, colon), params.user) || !decode(credentials.substr(colon + 1), params.password))
    return KXNShareParams();
  std::string path = location.substr(at + 1);
  std::replace(path.begin(), path.end(), '/', '\\');
  params.path = "\\\\" + path;
  return params;
}

}  // namespace KXN
