/*
 * Treats an IPv6 address as one 128-bit unsigned number, joined from its two 64-bit halves, so
 * that addresses can be stepped and subtracted and range sizes summed up to a ceiling.
 */
#include "kxb/KXBIPv6Math.h"

#include <algorithm>

#include "kxb/IPv6Format.h"

namespace KXB {

std::string countToString(AddressCount count) {
  if (count == 0) return "0";
  std::string digits;
  // Yields the lowest digit first, 120 as "021", hence the reversal; zero would yield no digits.
  while (count != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(count % 10)));
    count /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

KXBIPv6Math KXBIPv6Math::fromNumber(unsigned __int128 value) {
  return KXBIPv6Math(IPv6Format::Numeric(static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64)).ip());
}

unsigned __int128 KXBIPv6Math::number() const {
  const IPv6Format::Numeric n(address_);
  return (static_cast<unsigned __int128>(n.high()) << 64) | n.low();
}

// Wraps at both ends: up from all ones gives zero, down from zero gives all ones.
KXBIPv6Math& KXBIPv6Math::inc(bool up) {
  const IPv6Format::Numeric n(address_);
  std::uint64_t low = n.low();
  std::uint64_t high = n.high();
  if (up) {
    ++low;
    if (low == 0) ++high;  // the low half wrapped: carry
  } else {
    if (low == 0) --high;  // the low half is about to wrap: borrow
    --low;
  }
  address_ = IPv6Format::Numeric(low, high).ip();
  return *this;
}

bool KXBIPv6Math::isMax() const noexcept {
  for (std::uint8_t b : address_.bytes())
    if (b != 0xff) return false;
  return true;
}

// Wraps modulo 2^128 when a is below b.
unsigned __int128 operator-(const KXBIPv6Math& a, const KXBIPv6Math& b) { return a.number() - b.number(); }

AddressCount rangeSize(AddressCount acc, const range& r) {
  const AddressCount span = r.end - r.start;  // addresses minus one: never overflows
  // A span equal to the maximum is tested first, since the subtraction would wrap below zero;
  // otherwise acc 10 and span 255 give 266.
  if (span == kMaxAddressCount || acc > kMaxAddressCount - span - 1) return kMaxAddressCount;
  return acc + span + 1;
}

}  // namespace KXB
