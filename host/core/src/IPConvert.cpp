#include "kxb/IPConvert.h"

#include <charconv>

#include "kxb/KXBException.h"
#include "kxb/KXBIPv4.h"

namespace KXB {

bool tryStrToIp(std::string_view text, std::uint32_t& out) noexcept {
  if (text.empty()) return false;
  if (text.find('.') != std::string_view::npos) {
    KXBIPv4 address;
    if (!KXBIPv4::parse(text, address)) return false;
    out = address.numeric();
    return true;
  }
  // from_chars takes no sign, blank or base prefix: only plain decimal digits pass.
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

std::uint32_t strToIp(std::string_view text) {
  std::uint32_t value;
  if (!tryStrToIp(text, value)) throw KXBException(400, "invalid IP address or netmask: '" + std::string(text) + "'");
  return value;
}

std::string ipToStr(std::uint32_t numeric) {
  std::string text;
  text.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((numeric >> shift) & 0xFF);
    if (shift != 0) text += '.';
  }
  return text;
}

std::string intToStr(long long value) { return std::to_string(value); }

}  // namespace KXB
