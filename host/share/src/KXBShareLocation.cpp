#include "kxb/KXBShareLocation.h"

#include <algorithm>

#include "kxb/Base64.h"

namespace KXB::ShareLocation {

namespace {

constexpr const char kScheme[] = "smb://";
constexpr std::size_t kSchemeLength = sizeof(kScheme) - 1;

// \\host\share\dir -> host/share/dir (both forms write the path alike).
std::string pathPart(const std::string& uncPath) {
  std::string rest = uncPath.substr(std::min<std::size_t>(2, uncPath.size()));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return rest;
}

// host/share/dir -> \\host\share\dir
std::string uncPathOf(std::string pathPart) {
  std::replace(pathPart.begin(), pathPart.end(), '/', '\\');
  return "\\\\" + pathPart;
}

// ---- percent form ----

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

std::string percentEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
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

// Refuses what percentEncode never writes: a raw byte it would have escaped (so a Base64
// text with '+', '/' or '=' is not taken for a credential) and a broken escape.
bool percentDecode(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (!isUnreserved(static_cast<unsigned char>(text[i]))) return false;
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

}  // namespace

bool isUNCPath(const std::string& path) { return path.size() >= 3 && path[0] == '\\' && path[1] == '\\'; }

std::string makeDiskImageUrl(const std::string& path, const std::string& user, const std::string& password) {
  return kScheme + Base64::encode(user) + ":" + Base64::encode(password) + "@" + pathPart(path);
}

bool readDiskImageUrl(const std::string& url, std::string& user, std::string& password, std::string& path) {
  const std::size_t scheme = url.find(kScheme);
  if (scheme == std::string::npos) return false;
  const std::size_t p = scheme + kSchemeLength;
  const std::size_t c = url.find(':', p);
  if (c == std::string::npos) return false;
  const std::size_t a = url.find('@', c + 1);
  if (a == std::string::npos) return false;
  user = url.substr(p, c - p);
  password = url.substr(c + 1, a - c - 1);
  path = uncPathOf(url.substr(a + 1));
  // Base64 holds no ':' or '@', so any user name and password pass the separators.
  return Base64::decode(user) == 0 && Base64::decode(password) == 0;
}

std::string maskDiskImageUrl(const std::string& url) {
  const std::size_t scheme = url.find(kScheme);
  if (scheme == std::string::npos) return url;
  const std::size_t c = url.find(':', scheme + kSchemeLength);
  if (c == std::string::npos) return url;
  const std::size_t a = url.find('@', c + 1);
  return url.substr(0, c + 1) + "***" + (a == std::string::npos ? std::string() : url.substr(a));
}

bool isDeviceImageLocation(const std::string& text) {
  return text.compare(0, kSchemeLength, kScheme) == 0 && text.find('@', kSchemeLength) != std::string::npos;
}

std::string makeDeviceImageLocation(const KXN::KXNShareParams& params) {
  return kScheme + percentEncode(params.user) + ":" + percentEncode(params.password) + "@" + pathPart(params.path);
}

KXN::KXNShareParams readDeviceImageLocation(const std::string& text) {
  if (!isDeviceImageLocation(text)) return KXN::KXNShareParams();
  const std::size_t at = text.find('@', kSchemeLength);
  const std::string credentials = text.substr(kSchemeLength, at - kSchemeLength);
  const std::size_t colon = credentials.find(':');
  if (colon == std::string::npos) return KXN::KXNShareParams();
  KXN::KXNShareParams params;
  if (!percentDecode(credentials.substr(0, colon), params.user) ||
      !percentDecode(credentials.substr(colon + 1), params.password))
    return KXN::KXNShareParams();
  params.path = uncPathOf(text.substr(at + 1));
  return params;
}

}  // namespace KXB::ShareLocation
