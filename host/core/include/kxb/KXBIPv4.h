// KXBIPv4: a 32-bit IPv4 address parsed from dotted text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KXB {

class KXBIPv4 {
 public:
  constexpr KXBIPv4() noexcept = default;
  constexpr explicit KXBIPv4(std::uint32_t numeric) noexcept : numeric_(numeric) {}
  // Throws KXBException (code 400) when the text is not a dotted IPv4 address.
  explicit KXBIPv4(std::string_view text);

  static bool parse(std::string_view text, KXBIPv4& out) noexcept;

  // The address as a host-order number (first octet in the top byte).
  constexpr std::uint32_t numeric() const noexcept { return numeric_; }
  std::string toString() const;

 private:
  std::uint32_t numeric_ = 0;
};

}  // namespace KXB
