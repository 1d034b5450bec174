/*
 * Finds the first place where a text stops being well-formed UTF-8 and describes it, or returns
 * nothing when the whole text, even an empty one, is good.
 */
#include "kxb/KXBTextValue.h"

namespace KXB {

std::optional<std::string> utf8Fault(std::string_view value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  for (std::size_t at = 0; at < size;) {
    const unsigned char lead = bytes[at];
    std::size_t length = 0;
    // These bounds narrow only the second byte: E0 80 80 fails because 80 is below A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong below U+10000
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    }
    // A length still 0 marks a byte that can't start a sequence. The size test keeps the loop from
    // reading past the end.
    bool good = length > 0 && size - at >= length;
    for (std::size_t i = 1; good && i < length; ++i) {
      const unsigned char next = bytes[at + i];
      good = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    }
    if (!good) return "invalid UTF-8 at byte " + std::to_string(at);
    at += length;
  }
  return std::nullopt;
}

}  // namespace KXB
