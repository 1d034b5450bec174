// Guid: the database form of a 128-bit identifier, the 16 bytes of a BINARY(16)
// column. The two-half constructor puts the first half into bytes 0-7 and the second
// into bytes 8-15, each in the machine's byte order; Raw() gives the bytes back.
#pragma once

#include <cstdint>
#include <cstring>

class Guid {
 public:
  static constexpr std::size_t kSize = 16;

  Guid() noexcept = default;
  Guid(std::uint64_t first, std::uint64_t second) noexcept {
    std::memcpy(bytes_, &first, 8);
    std::memcpy(bytes_ + 8, &second, 8);
  }
  static Guid FromRaw(const unsigned char* bytes) noexcept {
    Guid g;
    std::memcpy(g.bytes_, bytes, kSize);
    return g;
  }

  const unsigned char* Raw() const noexcept { return bytes_; }
  unsigned char* Raw() noexcept { return bytes_; }

  friend bool operator==(const Guid& a, const Guid& b) noexcept {
    return std::memcmp(a.bytes_, b.bytes_, kSize) == 0;
  }
  friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

 private:
  unsigned char bytes_[kSize] = {};
};
