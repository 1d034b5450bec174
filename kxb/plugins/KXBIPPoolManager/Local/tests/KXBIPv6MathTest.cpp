// 128-bit address arithmetic: stepping with carry and wrap, order across families, and
// counts that stay right beyond 2^64.
#include <gtest/gtest.h>

#include "kxb/IPv6Format.h"
#include "kxb/KXBIPv6Math.h"

namespace KXB {
namespace {

KXBIPv6Math ip(const char* text) { return KXBIPv6Math(KXBIPv6(text)); }
// The low half comes first, against the written order: halves(0, 8) is 8 * 2^64.
KXBIPv6Math halves(std::uint64_t low, std::uint64_t high) { return KXBIPv6Math(IPv6Format::Numeric(low, high).ip()); }
constexpr AddressCount kTwoTo64 = AddressCount(1) << 64;

TEST(KXBIPv6Math, StepsCarryBorrowAndWrapModulo2To128) {
  struct Case {
    KXBIPv6Math from;
    bool up;
    KXBIPv6Math to;
  } cases[] = {
      {ip("255.255.255.255"), true, halves(0x100000000ULL, 0)},  // leaves IPv4-compatible form
      {halves(~0ULL, 7), true, halves(0, 8)},                    // carry into the high half
      {halves(0, 8), false, halves(~0ULL, 7)},                   // borrow from it
      {ip("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), true, ip("::")},
      {ip("::"), false, ip("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
  };
  for (const Case& c : cases) {
    KXBIPv6Math v = c.from;
    // The step changes the value in place, so it works on a copy; false steps down.
    v.inc(c.up);
    EXPECT_EQ(v, c.to) << (*c.from).toString();
  }
  KXBIPv6Math v = ip("10.0.0.1");
  // The postfix forms return the value from before the step, and the line after each checks that
  // the step took place.
  EXPECT_EQ(v++, ip("10.0.0.1"));
  EXPECT_EQ(v, ip("10.0.0.2"));
  EXPECT_EQ(v--, ip("10.0.0.2"));
  EXPECT_EQ(v, ip("10.0.0.1"));
}

TEST(KXBIPv6Math, IPv4SortsBelowEveryAddressWithAnUpperPart) {
  // The right side is 2^32, the direct successor of the highest IPv4 value.
  EXPECT_LT(ip("255.255.255.255"), ip("::1:0:0"));
  EXPECT_LT(ip("255.255.255.255"), ip("2001:db8::"));
  // This compares 2^64 - 1 with 2^64; looking at the low halves first would reverse the order.
  EXPECT_LT(halves(~0ULL, 0), halves(0, 1));  // unsigned, high half first
  EXPECT_TRUE(ip("::").isMin());
  EXPECT_TRUE(ip("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff").isMax());
}

// Both ends count. The row across 2^64 holds low halves 2^64 - 2, 2^64 - 1, 0 and 1, so 4
// addresses. The whole space has 2^128, one more than the count can hold, and stays at the
// maximum.
TEST(KXBIPv6Math, CountsRangesOfEverySizeWithoutOverflow) {
  struct Case {
    range r;
    AddressCount size;
  } cases[] = {
      {{ip("10.0.0.1"), ip("10.0.0.1")}, 1},
      {{ip("10.0.0.0"), ip("10.0.0.255")}, 256},
      {{halves(0, 5), halves(~0ULL >> 1, 5)}, AddressCount(1) << 63},  // a /65
      {{halves(0, 5), halves(~0ULL, 5)}, kTwoTo64},                    // a /64
      {{halves(~0ULL - 1, 5), halves(1, 6)}, 4},                       // across 2^64
      {{halves(0, 0), halves(~0ULL, ~0ULL - 1)}, kMaxAddressCount - kTwoTo64 + 1},
      {{ip("::"), ip("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")}, kMaxAddressCount},  // saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countToString(rangeSize(0, c.r)), countToString(c.size)) << (*c.r.start).toString();
    // The full range is left out because its difference is 2^128 - 1, the maximum itself, while
    // its saturated size minus one would be one less.
    if (c.size != kMaxAddressCount) {
      EXPECT_EQ(c.r.end - c.r.start, c.size - 1);
    }
  }
  // The first argument is a count carried over from earlier ranges: two more addresses on top of
  // the maximum minus one would wrap to 0, so the sum saturates.
  EXPECT_EQ(rangeSize(kMaxAddressCount - 1, {ip("10.0.0.1"), ip("10.0.0.2")}), kMaxAddressCount);
  EXPECT_EQ(ip("10.0.0.9") - ip("10.0.0.9"), 0u);
  EXPECT_EQ(countToString(kTwoTo64), "18446744073709551616");
}

}  // namespace
}  // namespace KXB
