// Views of a KXBIPv6 in other forms.
//   Numeric: the address as two unsigned 64-bit halves, the low half first.
//   IPv4Compatible: the test for an IPv4 address held IPv4-compatible, and the text form
//   that writes such an address dotted and every other address in IPv6 form.
#pragma once

#include <cstdint>
#include <string>

#include "kxb/KXBIPv6.h"

namespace KXB::IPv6Format {

class Numeric {
 public:
  constexpr Numeric() noexcept = default;
  constexpr Numeric(std::uint64_t low, std::uint64_t high) noexcept : low_(low), high_(high) {}
  explicit Numeric(const KXBIPv6& address) noexcept;

  constexpr std::uint64_t low() const noexcept { return low_; }
  constexpr std::uint64_t high() const noexcept { return high_; }
  KXBIPv6 ip() const noexcept;

 private:
  std::uint64_t low_ = 0;   // bits 0-63 of the address
  std::uint64_t high_ = 0;  // bits 64-127
};

struct IPv4Compatible {
  // True when the upper 96 bits are zero (so the unspecified address tests true too).
  static bool test(const KXBIPv6& address) noexcept;
  // Dotted IPv4 text when test() holds, otherwise the IPv6 text.
  static std::string format(const KXBIPv6& address);
};

}  // namespace KXB::IPv6Format
