// KXBIPv6Math: a KXBIPv6 with ordering, stepping and difference, so that pools can treat
// addresses as unsigned 128-bit numbers; range: a closed interval [start, end] of them.
//
// Counting: a pool range can hold up to 2^128 addresses (a /65 alone holds 2^63), which
// no signed 64-bit count can carry. Every count here is an AddressCount (unsigned
// 128-bit) and saturates at its maximum, which only the whole address space (2^128
// addresses, one more than it holds) reaches.
// Plain values: no locking; one thread at a time uses a given value.
#pragma once

#include <string>

#include "kxb/KXBIPv6.h"

namespace KXB {

using AddressCount = unsigned __int128;
inline constexpr AddressCount kMaxAddressCount = ~AddressCount(0);

// Decimal text of a count (the wire and error texts carry counts this way).
std::string countToString(AddressCount count);

class KXBIPv6Math {
 public:
  KXBIPv6Math() = default;
  KXBIPv6Math(const KXBIPv6& address) : address_(address) {}  // NOLINT: a plain widening

  // The address as one unsigned 128-bit number, and back.
  static KXBIPv6Math fromNumber(unsigned __int128 value);
  unsigned __int128 number() const;

  const KXBIPv6& operator*() const noexcept { return address_; }

  // Adds 1 (up) or subtracts 1 (down) modulo 2^128: all-ones steps up to all-zero.
  KXBIPv6Math& inc(bool up);
  KXBIPv6Math& operator++() { return inc(true); }
  KXBIPv6Math operator++(int) {
    KXBIPv6Math old = *this;
    inc(true);
    return old;
  }
  KXBIPv6Math operator--(int) {
    KXBIPv6Math old = *this;
    inc(false);
    return old;
  }

  bool isMin() const noexcept { return address_.isAny(); }
  bool isMax() const noexcept;

  friend bool operator==(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) == 0; }
  friend bool operator!=(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) != 0; }
  friend bool operator<(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) < 0; }
  friend bool operator<=(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) <= 0; }
  friend bool operator>(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) > 0; }
  friend bool operator>=(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.address_.compare(b.address_) >= 0; }

 private:
  KXBIPv6 address_;
};

// Steps from b up to a, as an unsigned 128-bit number (modulo 2^128 when a < b).
// Unlike a difference of low halves it is right across a boundary of 2^64 addresses.
unsigned __int128 operator-(const KXBIPv6Math& a, const KXBIPv6Math& b);

struct range {
  KXBIPv6Math start;
  KXBIPv6Math end;

  range() = default;
  range(const KXBIPv6Math& s, const KXBIPv6Math& e) : start(s), end(e) {}

  bool contains(const KXBIPv6Math& x) const { return start <= x && x <= end; }
  friend bool operator==(const range& a, const range& b) { return a.start == b.start && a.end == b.end; }
};

// acc + the number of addresses of r (REQUIRES r.start <= r.end); saturates at
// kMaxAddressCount instead of wrapping.
AddressCount rangeSize(AddressCount acc, const range& r);

}  // namespace KXB
