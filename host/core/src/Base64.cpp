/*
 * Converts between raw bytes and padded Base64 text. Both directions work on groups of three bytes
 * and four digits packed into a 24-bit number, and the reverse table is built at compile time from
 * the same alphabet, so the two cannot drift apart. Decoding is strict: blanks, line breaks or
 * missing padding make it fail.
 */
#include "kxb/Base64.h"

#include <array>
#include <cstdint>

namespace KXB::Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto decodeTable = makeDecodeTable();

}  // namespace

std::string encode(std::string_view data) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[k])); };
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  std::size_t rest = data.size() - i;
  if (rest == 1) {
    std::uint32_t v = byte(i) << 16;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

int decode(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return -1;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so the index size() - 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string result;
  result.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::int8_t d = 0;
      if (k < digits) {
        d = decodeTable[static_cast<unsigned char>(text[i + k])];
        if (d < 0) return -1;  // also catches '=' before the end
      }
      // Padding shifts in zero bits, keeping the digits at the top: "TQ==" gives 0x4D0000, hence
      // the one byte 0x4D; "TR==" gives 0x4D1000 and is refused below.
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    result += static_cast<char>(v >> 16);
    if (digits >= 3) result += static_cast<char>((v >> 8) & 0xFF);
    if (digits == 4) result += static_cast<char>(v & 0xFF);
    // Bits beyond the last whole byte must be zero, so each text decodes from one form only.
    if (digits == 2 && (v & 0xFFFF) != 0) return -1;
    if (digits == 3 && (v & 0xFF) != 0) return -1;
  }
  // Assigned only after the whole text has passed, so a failure leaves out unchanged.
  out = std::move(result);
  return 0;
}

// Decoding in place works because the result is built in a separate string before value, which the
// view points into, is replaced.
int decode(std::string& value) { return decode(std::string_view(value), value); }

}  // namespace KXB::Base64
