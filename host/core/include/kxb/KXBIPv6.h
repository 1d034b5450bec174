// KXBIPv6: a 128-bit network address, 16 bytes in network order. IPv4 addresses are
// held IPv4-compatible: the 32-bit address in the lowest 32 bits, the upper 96 bits zero,
// so one arithmetic and one order serve both families. The default value is the
// unspecified all-zero address ("any").
// Plain value: no locking; one thread at a time uses a given value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace KXB {

class KXBIPv6 {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr KXBIPv6() noexcept = default;
  constexpr explicit KXBIPv6(const Bytes& bytes) noexcept : bytes_(bytes) {}
  // Parses an IPv6 text or a dotted IPv4 text (held IPv4-compatible).
  // Throws KXBException (code 400) when the text is not an address: a bad address is
  // never taken for the unspecified one.
  explicit KXBIPv6(std::string_view text);

  // Parses as the constructor does; returns false and leaves out unchanged on bad text.
  static bool parse(std::string_view text, KXBIPv6& out) noexcept;

  const Bytes& bytes() const noexcept { return bytes_; }
  bool isAny() const noexcept;

  // Orders addresses as unsigned 128-bit numbers: negative, zero or positive.
  int compare(const KXBIPv6& other) const noexcept;
  friend bool operator==(const KXBIPv6& a, const KXBIPv6& b) noexcept { return a.bytes_ == b.bytes_; }
  friend bool operator<(const KXBIPv6& a, const KXBIPv6& b) noexcept { return a.compare(b) < 0; }

  // The IPv6 text form (RFC 5952 style, as inet_ntop writes it).
  std::string toString() const;

 private:
  Bytes bytes_{};
};

}  // namespace KXB
