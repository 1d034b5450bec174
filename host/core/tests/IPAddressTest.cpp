/*
 * Tests how address texts become numbers and back, and how addresses compare. An IPv6 object holds
 * IPv4 addresses too, as a value whose upper 96 bits are zero, and Numeric gives access to its two
 * 64-bit halves. The strToIp family works on 32-bit values and also takes a plain decimal number,
 * as used for a netmask length.
 */
#include <gtest/gtest.h>

#include "kxb/IPConvert.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXBException.h"
#include "kxb/KXBIPAddress.h"
#include "kxb/KXBIPv4.h"
#include "kxb/KXBIPv6.h"

namespace {

using KXB::KXBIPv6;
using KXB::IPv6Format::IPv4Compatible;
using KXB::IPv6Format::Numeric;

TEST(IPAddressTest, ParsesAddressTexts) {
  struct Case {
    const char* text;
    std::uint64_t high, low;
    bool ipv4;
    const char* formatted;
  };
  const Case cases[] = {
      {"10.0.0.1", 0, 0x0A000001, true, "10.0.0.1"},
      {"255.255.255.255", 0, 0xFFFFFFFF, true, "255.255.255.255"},
      {"0.0.0.0", 0, 0, true, "0.0.0.0"},
      {"::10.1.2.3", 0, 0x0A010203, true, "10.1.2.3"},
      {"2001:db8::1", 0x20010DB800000000ULL, 1, false, "2001:db8::1"},
      {"FE80::0:1", 0xFE80000000000000ULL, 1, false, "fe80::1"},
      {"::ffff:10.0.0.1", 0, 0x0000FFFF0A000001ULL, false, "::ffff:10.0.0.1"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", ~0ULL, ~0ULL, false, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
  };
  for (const auto& c : cases) {
    KXBIPv6 address(c.text);
    Numeric n(address);
    EXPECT_EQ(n.high(), c.high) << c.text;
    EXPECT_EQ(n.low(), c.low) << c.text;
    EXPECT_EQ(IPv4Compatible::test(address), c.ipv4) << c.text;
    EXPECT_EQ(IPv4Compatible::format(address), c.formatted) << c.text;
    // Numeric takes the low half first, the reverse of the order in the table.
    EXPECT_EQ(Numeric(c.low, c.high).ip(), address) << c.text;
    EXPECT_EQ(KXBIPv6(address.toString()), address) << c.text;
  }
}

TEST(IPAddressTest, BadAddressTextIsAnErrorNeverZero) {
  const char* bad[] = {"", "10.0.0", "10.0.0.256", "10.0.0.1 ", " 10.0.0.1", "10.0.0.01", "a.b.c.d",
                       "2001:db8:::1", "2001:db8::g", "localhost", "10.0.0.1/24", "1:2:3:4:5:6:7:8:9"};
  for (const char* text : bad) {
    // Starts from a known address, so the test can see that a failed parse does not touch its
    // output.
    KXBIPv6 out(KXBIPv6("1.2.3.4"));
    EXPECT_FALSE(KXBIPv6::parse(text, out)) << text;
    EXPECT_EQ(out, KXBIPv6("1.2.3.4"));
    EXPECT_THROW(KXBIPv6{text}, KXB::KXBException) << text;
    std::uint32_t n = 77;
    EXPECT_FALSE(KXB::tryStrToIp(text, n)) << text;
    EXPECT_EQ(n, 77u);
    EXPECT_THROW(KXB::strToIp(text), KXB::KXBException) << text;
  }
}

TEST(IPAddressTest, StrToIpReadsNetmaskAndAddressForms) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"24", 24},
      {"0", 0},
      {"128", 128},
      {"4294967295", 0xFFFFFFFFu},
      {"255.255.255.0", 0xFFFFFF00u},
      {"255.255.255.255", 0xFFFFFFFFu},
      {"192.168.1.10", 0xC0A8010Au},
  };
  for (const auto& c : cases) EXPECT_EQ(KXB::strToIp(c.text), c.value) << c.text;

  const char* bad[] = {"-1", "+24", "4294967296", "24 ", "0x18", "255.255.255", "24abc"};
  for (const char* text : bad) EXPECT_THROW(KXB::strToIp(text), KXB::KXBException) << text;
}

TEST(IPAddressTest, NumberTexts) {
  EXPECT_EQ(KXB::ipToStr(0xFFFFFF00u), "255.255.255.0");
  EXPECT_EQ(KXB::ipToStr(0), "0.0.0.0");
  EXPECT_EQ(KXB::ipToStr(KXB::strToIp("10.20.30.40")), "10.20.30.40");
  EXPECT_EQ(KXB::intToStr(24), "24");
  EXPECT_EQ(KXB::intToStr(-3), "-3");
  EXPECT_EQ(KXB::KXBIPv4("172.16.0.1").numeric(), 0xAC100001u);
  EXPECT_THROW(KXB::KXBIPv4("::1"), KXB::KXBException);
}

TEST(IPAddressTest, OrderIsUnsigned128BitHighHalfFirst) {
  // The neighbours sit at the carry points: "::1:0:0" is 0x100000000, one above 255.255.255.255.
  // "::8000:0:0:0" and "ffff::" set the top bit of the low and the high half, which a signed
  // comparison would sort first.
  const KXBIPv6 ascending[] = {KXBIPv6(), KXBIPv6("0.0.0.1"), KXBIPv6("255.255.255.255"), KXBIPv6("::1:0:0"),
                               KXBIPv6("::8000:0:0:0"), KXBIPv6("1::"), KXBIPv6("ffff::")};
  for (std::size_t i = 0; i < std::size(ascending); ++i)
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      int c = ascending[i].compare(ascending[j]);
      EXPECT_EQ(c < 0, i < j) << i << " " << j;
      EXPECT_EQ(c == 0, i == j) << i << " " << j;
    }
  EXPECT_TRUE(KXBIPv6().isAny());
  EXPECT_FALSE(KXBIPv6("::1").isAny());
}

TEST(IPAddressTest, IPAddressEqualityComparesBothTexts) {
  KXB::KXBIPAddress a("10.0.0.1", "255.255.255.0");
  KXB::KXBIPAddress copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.netmask(), "255.255.255.0");
  // Both netmasks stand for 24 bits, but equality compares the texts and does not convert them.
  EXPECT_FALSE(a == KXB::KXBIPAddress("10.0.0.1", "24"));
  EXPECT_FALSE(a == KXB::KXBIPAddress("10.0.0.2", "255.255.255.0"));
}

}  // namespace
