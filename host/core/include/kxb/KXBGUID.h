// KXBGUIDBase, KXBGUID, KXBEID: 128-bit identifiers held as two unsigned 64-bit halves.
// The first half lies in bytes 0-7 of the object and the second in bytes 8-15, each in
// the machine's byte order, so the object's 16 bytes are exactly what the database keeps.
// The all-zero value is the invalid identifier.
// Plain values: no locking; one thread at a time uses a given value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KXB {

// The element reader and writer of identifiers live with the messages (kxbmessage,
// "kxb/KXBGUIDReader.h"); the identifiers name them as their Reader and Writer, so code
// that uses these names includes that header and links kxbmessage.
struct KXBGUIDReader;
struct KXBGUIDWriter;

class KXBGUIDBase {
 public:
  constexpr KXBGUIDBase() noexcept = default;
  constexpr KXBGUIDBase(std::uint64_t first, std::uint64_t second) noexcept
      : first_(first), second_(second) {}

  void getData(std::uint64_t& first, std::uint64_t& second) const noexcept {
    first = first_;
    second = second_;
  }
  constexpr std::uint64_t first() const noexcept { return first_; }
  constexpr std::uint64_t second() const noexcept { return second_; }

  // True for every value but the all-zero one.
  constexpr bool isValid() const noexcept { return (first_ | second_) != 0; }

  // Fills this identifier with a new random (version 4) value. Returns 0 on success,
  // -1 when the system's random source fails (the value is then unchanged).
  int generate() noexcept;

  // Text form: 32 lower-case hex digits in the groups 8-4-4-4-12, the first half's
  // digits (most significant first) followed by the second half's.
  std::string toString() const;

  // Parses the text form (either case of hex digits, no braces, no blanks).
  // Returns false and leaves the value unchanged when the text is not exactly that form.
  bool fromString(std::string_view text) noexcept;

  // Total order: first half, then second half, both unsigned.
  constexpr int compare(const KXBGUIDBase& other) const noexcept {
    if (first_ != other.first_) return first_ < other.first_ ? -1 : 1;
    if (second_ != other.second_) return second_ < other.second_ ? -1 : 1;
    return 0;
  }
  friend constexpr bool operator==(const KXBGUIDBase& a, const KXBGUIDBase& b) noexcept {
    return a.first_ == b.first_ && a.second_ == b.second_;
  }
  friend constexpr bool operator<(const KXBGUIDBase& a, const KXBGUIDBase& b) noexcept {
    return a.compare(b) < 0;
  }
  friend constexpr bool operator>(const KXBGUIDBase& a, const KXBGUIDBase& b) noexcept { return b < a; }
  friend constexpr bool operator<=(const KXBGUIDBase& a, const KXBGUIDBase& b) noexcept { return !(b < a); }
  friend constexpr bool operator>=(const KXBGUIDBase& a, const KXBGUIDBase& b) noexcept { return !(a < b); }

 protected:
  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
};

class KXBGUID : public KXBGUIDBase {
 public:
  using Reader = KXBGUIDReader;
  using Writer = KXBGUIDWriter;

  using KXBGUIDBase::KXBGUIDBase;
  constexpr KXBGUID() noexcept = default;
};

// Environment identifier: the same 16 bytes as a GUID.
class KXBEID : public KXBGUIDBase {
 public:
  using Reader = KXBGUIDReader;
  using Writer = KXBGUIDWriter;

  using KXBGUIDBase::KXBGUIDBase;
  constexpr KXBEID() noexcept = default;
  constexpr explicit KXBEID(const KXBGUIDBase& guid) noexcept : KXBGUIDBase(guid.first(), guid.second()) {}
  constexpr KXBGUID toGUID() const noexcept { return KXBGUID(first_, second_); }
};

// The invalid environment id (all zero) and the id that names the own node.
inline constexpr KXBEID EID_INVALID{};
inline constexpr KXBEID EID_LOCAL{0, 1};

// The identifier of the root of the objects tree; the same value on every call.
constexpr KXBGUID getGlobalScope() noexcept {
  return KXBGUID(0x8C3E7755D5D12B4FULL, 0xBA73E73F13C140D6ULL);
}

// Hash for unordered containers of identifiers.
struct KXBGUIDHash {
  std::size_t operator()(const KXBGUIDBase& g) const noexcept {
    return static_cast<std::size_t>(g.first() ^ (g.second() * 0x9E3779B97F4A7C15ULL));
  }
};

}  // namespace KXB
