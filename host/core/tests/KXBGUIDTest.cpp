/*
 * Tests the 128-bit identifier KXBGUID and the environment id KXBEID made from it. A GUID is two
 * 64-bit halves, and its text, order and memory layout all put the first half before the second.
 * Parsing is strict about length and dashes but takes either letter case. The cases also fix the
 * value of the global scope, which other tests here use as a known valid id.
 */
#include "kxb/KXBGUID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

using KXB::KXBEID;
using KXB::KXBGUID;

TEST(KXBGUIDTest, TextRoundTrip) {
  struct Case {
    std::uint64_t first, second;
    const char* text;
  };
  // The first half gives the first 16 hex digits and the second half the rest. The last row sets
  // one bit at the end of the first half and one at the start of the second, so swapped halves
  // would show.
  const Case cases[] = {
      {0, 0, "00000000-0000-0000-0000-000000000000"},
      {0x8C3E7755D5D12B4FULL, 0xBA73E73F13C140D6ULL, "8c3e7755-d5d1-2b4f-ba73-e73f13c140d6"},
      {~0ULL, ~0ULL, "ffffffff-ffff-ffff-ffff-ffffffffffff"},
      {1, 0x8000000000000000ULL, "00000000-0000-0001-8000-000000000000"},
  };
  for (const auto& c : cases) {
    KXBGUID g(c.first, c.second);
    EXPECT_EQ(g.toString(), c.text);
    KXBGUID back;
    ASSERT_TRUE(back.fromString(c.text)) << c.text;
    EXPECT_EQ(back, g);
  }
  KXBGUID upper;
  ASSERT_TRUE(upper.fromString("8C3E7755-D5D1-2B4F-BA73-E73F13C140D6"));
  EXPECT_EQ(upper, KXB::getGlobalScope());
}

TEST(KXBGUIDTest, BadTextIsRejectedAndLeavesValue) {
  const char* bad[] = {
      "",
      "8c3e7755d5d12b4fba73e73f13c140d6",       // no dashes
      "{8c3e7755-d5d1-2b4f-ba73-e73f13c140d6}",  // braces
      "8c3e7755-d5d1-2b4f-ba73-e73f13c140d",     // short
      "8c3e7755-d5d1-2b4f-ba73-e73f13c140d6a",   // long
      "8c3e7755-d5d1-2b4f-ba73-e73f13c140dg",    // not hex
      "8c3e7755+d5d1-2b4f-ba73-e73f13c140d6",    // wrong separator
      "8c3e775-5d5d1-2b4f-ba73-e73f13c140d6",    // dash misplaced
  };
  for (const char* text : bad) {
    // A non-zero start value shows that a rejected text neither clears the GUID nor writes part of
    // it.
    KXBGUID g(7, 9);
    EXPECT_FALSE(g.fromString(text)) << text;
    EXPECT_EQ(g, KXBGUID(7, 9)) << text;
  }
}

TEST(KXBGUIDTest, TotalOrderIsFirstHalfThenSecondUnsigned) {
  std::vector<KXBGUID> sorted = {
      KXBGUID(0, 0), KXBGUID(0, 1), KXBGUID(0, ~0ULL), KXBGUID(1, 0), KXBGUID(0x8000000000000000ULL, 0),
      KXBGUID(~0ULL, ~0ULL)};
  // Each pair is compared in both directions. 0x8000000000000000 must sort after 1, which fails if
  // a half is compared as signed.
  for (std::size_t i = 0; i < sorted.size(); ++i)
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(sorted[i] < sorted[j], i < j) << i << " " << j;
      EXPECT_EQ(sorted[i] == sorted[j], i == j);
      EXPECT_EQ(sorted[i].compare(sorted[j]), i < j ? -1 : (i == j ? 0 : 1));
    }
  // The text form sorts the same way, so text and value orders agree.
  for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(sorted[i - 1].toString(), sorted[i].toString());
}

TEST(KXBGUIDTest, GenerateGivesDistinctValidVersion4Values) {
  std::set<KXBGUID> seen;
  for (int i = 0; i < 1000; ++i) {
    KXBGUID g;
    ASSERT_EQ(g.generate(), 0);
    EXPECT_TRUE(g.isValid());
    std::string text = g.toString();
    // Position 14 is the first digit of the third group (8 + 1 + 4 + 1) and holds the version.
    // Position 19 starts the fourth group, where the variant bits 10 leave only 8, 9, a or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(KXBGUIDTest, GlobalScopeAndEnvironmentIds) {
  std::uint64_t first, second;
  KXB::getGlobalScope().getData(first, second);
  EXPECT_EQ(first, 0x8C3E7755D5D12B4FULL);
  EXPECT_EQ(second, 0xBA73E73F13C140D6ULL);

  KXBEID eid(KXB::getGlobalScope());
  const KXBGUID scope = KXB::getGlobalScope();
  // Both types must have the same 16 bytes in memory, not merely convert to each other.
  EXPECT_EQ(std::memcmp(&eid, &scope, 16), 0);
  EXPECT_EQ(eid.toGUID(), KXB::getGlobalScope());
  EXPECT_FALSE(KXB::EID_INVALID.isValid());
  EXPECT_TRUE(KXB::EID_LOCAL.isValid());
  EXPECT_NE(KXB::EID_LOCAL, KXB::EID_INVALID);
  EXPECT_EQ(KXBEID(), KXB::EID_INVALID);
  static_assert(sizeof(KXBGUID) == 16 && sizeof(KXBEID) == 16);
}

TEST(KXBGUIDTest, BytesAreFirstHalfThenSecondInMachineOrder) {
  KXBGUID g(0x0102030405060708ULL, 0x1112131415161718ULL);
  std::uint64_t halves[2];
  // Each half lies in the machine's own byte order. On a little-endian host the first byte is 08,
  // so the raw bytes do not follow the digits of the text.
  std::memcpy(halves, &g, 16);
  EXPECT_EQ(halves[0], 0x0102030405060708ULL);
  EXPECT_EQ(halves[1], 0x1112131415161718ULL);
}

}  // namespace
