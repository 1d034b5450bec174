#include "kxb/KXBIPv6.h"

#include <arpa/inet.h>

#include <cstring>

#include "kxb/KXBException.h"

namespace KXB {

namespace {
constexpr int BadAddressCode = 400;
}

KXBIPv6::KXBIPv6(std::string_view text) {
  if (!parse(text, *this)) throw KXBException(BadAddressCode, "invalid IP address: '" + std::string(text) + "'");
}

bool KXBIPv6::parse(std::string_view text, KXBIPv6& out) noexcept {
  // inet_pton needs a NUL-terminated text; the longest address text fits in 46 chars.
  char buffer[INET6_ADDRSTRLEN + 1];
  if (text.empty() || text.size() >= sizeof buffer) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  Bytes bytes{};
  if (::inet_pton(AF_INET6, buffer, bytes.data()) == 1) {
    out.bytes_ = bytes;
    return true;
  }
  if (::inet_pton(AF_INET, buffer, bytes.data() + 12) == 1) {
    out.bytes_ = bytes;  // upper 96 bits stay zero: IPv4-compatible
    return true;
  }
  return false;
}

bool KXBIPv6::isAny() const noexcept {
  for (auto b : bytes_)
    if (b != 0) return false;
  return true;
}

int KXBIPv6::compare(const KXBIPv6& other) const noexcept {
  // Network byte order: byte-wise order is the order of the 128-bit numbers.
  return std::memcmp(bytes_.data(), other.bytes_.data(), bytes_.size());
}

std::string KXBIPv6::toString() const {
  char buffer[INET6_ADDRSTRLEN];
  ::inet_ntop(AF_INET6, bytes_.data(), buffer, sizeof buffer);
  return buffer;
}

}  // namespace KXB
