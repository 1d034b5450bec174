/*
 * Converts IPv4 addresses and netmasks between text and a 32-bit number. Text with a dot goes
 * through KXBIPv4::parse, other text must be a plain decimal number, and a failed conversion
 * leaves the output as it was.
 */
#include "kxb/IPConvert.h"

#include "kxb/KXBException.h"
#include "kxb/KXBIPv4.h"
#include "kxb/StringUtils.h"

namespace KXB {

bool tryStrToIp(std::string_view text, std::uint32_t& out) noexcept {
  if (text.empty()) return false;
  if (text.find('.') != std::string_view::npos) {
    KXBIPv4 address;
    if (!KXBIPv4::parse(text, address)) return false;
    out = address.numeric();
    return true;
  }
  return strToUlong(text, out);
}

std::uint32_t strToIp(std::string_view text) {
  std::uint32_t value;
  if (!tryStrToIp(text, value)) throw KXBException(400, "invalid IP address or netmask: '" + std::string(text) + "'");
  return value;
}

std::string ipToStr(std::uint32_t numeric) {
  std::string text;
  text.reserve(15);
  // Highest byte first: 0xC0A80101 gives 192.168.1.1.
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((numeric >> shift) & 0xFF);
    if (shift != 0) text += '.';
  }
  return text;
}

std::string intToStr(long long value) { return std::to_string(value); }

}  // namespace KXB
