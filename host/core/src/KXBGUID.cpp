/*
 * Creates random GUIDs and converts them to and from the 36-character text form. The value is held
 * as two 64-bit halves, whose hex digits appear in the text from the highest down.
 */
#include "kxb/KXBGUID.h"

#include <sys/random.h>

#include <cerrno>

namespace KXB {

namespace {

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until the buffer is full.
bool readRandom(void* buffer, std::size_t size) noexcept {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t got = ::getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool isDashPosition(std::size_t i) noexcept { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

int KXBGUIDBase::generate() noexcept {
  std::uint64_t halves[2];
  if (!readRandom(halves, sizeof halves)) return -1;
  // Version 4 and the RFC 4122 variant, placed where the text form shows them.
  halves[0] = (halves[0] & ~0xF000ULL) | 0x4000ULL;
  // The top two bits become 10, so a leading byte of 0xFF turns into 0xBF.
  halves[1] = (halves[1] & ~(0xC0ULL << 56)) | (0x80ULL << 56);
  first_ = halves[0];
  second_ = halves[1];
  return 0;
}

std::string KXBGUIDBase::toString() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(36, '-');
  std::size_t pos = 0;
  auto put = [&](std::uint64_t half) {
    for (int shift = 60; shift >= 0; shift -= 4) {
      // pos is shared by both calls: the first half ends at 18, a dash, so the second starts
      // writing at 19.
      if (isDashPosition(pos)) ++pos;
      text[pos++] = digits[(half >> shift) & 0xF];
    }
  };
  put(first_);
  put(second_);
  return text;
}

bool KXBGUIDBase::fromString(std::string_view text) noexcept {
  if (text.size() != 36) return false;
  std::uint64_t halves[2] = {0, 0};
  int nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isDashPosition(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    int v = hexValue(text[i]);
    if (v < 0) return false;
    // Digits 0 to 15 fill the first half, 16 to 31 the second.
    halves[nibble / 16] = (halves[nibble / 16] << 4) | static_cast<std::uint64_t>(v);
    ++nibble;
  }
  // Assigned only after the whole text has passed, so bad input keeps the old value.
  first_ = halves[0];
  second_ = halves[1];
  return true;
}

}  // namespace KXB
