// The range set: merge, trim and split, intersection, counting and the item walk, by a
// table of small cases, at the ends of the address space, and against a std::set model
// under random operations.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "kxb/IPv6Format.h"
#include "kxb/compressed_set.h"

namespace KXB {
namespace {

using Pairs = std::vector<std::pair<unsigned, unsigned>>;

// Checks a set of 128-bit addresses by way of small numbers: make feeds pairs to insert, a test
// runs an operation, and dump turns the stored ranges back into pairs, so a comparison covers
// their order and boundaries as well as their contents. Ranges include both ends. walk goes
// address by address and keeps the full width, which the checks near the top of the space need.
// The last test applies the same operations to a plain set of numbers and expects equal answers.
KXBIPv6Math n(unsigned __int128 v) { return KXBIPv6Math::fromNumber(v); }
range r(unsigned a, unsigned b) { return range(n(a), n(b)); }

// Goes through insert, so the pairs may come in any order, and every case also relies on insert to
// build its starting state.
compressed_set make(const Pairs& pairs) {
  compressed_set s;
  for (auto [a, b] : pairs) s.insert(r(a, b));
  return s;
}

// Narrows each 128-bit end to unsigned, so it only suits sets of small numbers.
Pairs dump(const compressed_set& s) {
  Pairs out;
  for (const range& x : s.ranges()) out.emplace_back(static_cast<unsigned>(x.start.number()), static_cast<unsigned>(x.end.number()));
  return out;
}

// Ranges touch when one starts at the other's end plus one: 1-5 and 6-9 become 1-9. Adding 5-5
// between 1-3 and 7-9 leaves 4 and 6 out, so all three stay apart.
TEST(compressed_set, InsertMergesOverlappingAndTouchingRanges) {
  struct Case {
    Pairs before;
    std::pair<unsigned, unsigned> added;
    Pairs after;
  } cases[] = {
      {{{1, 5}}, {6, 9}, {{1, 9}}},
      {{{1, 3}, {7, 9}}, {4, 6}, {{1, 9}}},
      {{{1, 3}, {7, 9}}, {5, 5}, {{1, 3}, {5, 5}, {7, 9}}},
      {{{1, 9}}, {3, 4}, {{1, 9}}},
      {{{2, 3}, {5, 6}, {8, 9}}, {1, 12}, {{1, 12}}},
      {{{5, 9}}, {1, 2}, {{1, 2}, {5, 9}}},
      {{{5, 9}}, {1, 4}, {{1, 9}}},
      {{{1, 2}}, {10, 12}, {{1, 2}, {10, 12}}},
      {{}, {3, 3}, {{3, 3}}},
  };
  for (const Case& c : cases) {
    compressed_set s = make(c.before);
    s.insert(r(c.added.first, c.added.second));
    EXPECT_EQ(dump(s), c.after) << c.added.first << "-" << c.added.second;
  }
}

// Taking 4-6 out of 1-9 leaves ends at 4 - 1 = 3 and 6 + 1 = 7. Erasing 2-8 from three ranges
// trims the first to 1-1, drops 5-5 and trims the last to 9-9. Erasing a gap, or from an empty
// set, changes nothing.
TEST(compressed_set, EraseTrimsSplitsAndRemoves) {
  struct Case {
    Pairs before;
    std::pair<unsigned, unsigned> erased;
    Pairs after;
  } cases[] = {
      {{{1, 9}}, {4, 6}, {{1, 3}, {7, 9}}},
      {{{1, 9}}, {1, 3}, {{4, 9}}},
      {{{1, 9}}, {7, 9}, {{1, 6}}},
      {{{1, 3}, {7, 9}}, {1, 100}, {}},
      {{{1, 3}, {7, 9}}, {4, 6}, {{1, 3}, {7, 9}}},
      {{{1, 3}, {5, 5}, {7, 9}}, {2, 8}, {{1, 1}, {9, 9}}},
      {{}, {1, 5}, {}},
  };
  for (const Case& c : cases) {
    compressed_set s = make(c.before);
    s.erase(r(c.erased.first, c.erased.second));
    EXPECT_EQ(dump(s), c.after) << c.erased.first << "-" << c.erased.second;
  }
}

TEST(compressed_set, IntersectsAndIntersection) {
  const compressed_set s = make({{3, 5}});
  EXPECT_TRUE(s.intersects(r(5, 7)));
  EXPECT_TRUE(s.intersects(r(1, 3)));
  // 6-9 starts right after 5: touching is enough for insert to merge, but no address is shared
  // here.
  EXPECT_FALSE(s.intersects(r(6, 9)));
  EXPECT_FALSE(s.intersects(r(1, 2)));
  EXPECT_TRUE(s.intersects(make({{9, 9}, {4, 4}})));

  // The product narrows its left operand in place, so a and b no longer hold their first ranges
  // afterwards, and c is already 3-3, 5-6 when it meets the empty set.
  compressed_set a = make({{1, 5}});
  EXPECT_EQ(dump(a * make({{5, 9}})), (Pairs{{5, 5}}));
  compressed_set b = make({{5, 9}});
  EXPECT_EQ(dump(b * make({{1, 5}})), (Pairs{{5, 5}}));
  compressed_set c = make({{1, 9}});
  EXPECT_EQ(dump(c * make({{3, 3}, {5, 6}})), (Pairs{{3, 3}, {5, 6}}));
  EXPECT_EQ(dump(c * compressed_set()), Pairs{});
  EXPECT_EQ(countToString(make({{1, 3}, {7, 9}}).count()), "6");
  EXPECT_EQ(countToString(compressed_set().count()), "0");
}

// The limit of 16 turns an iterator that never reaches its end into a failed comparison instead of
// an endless loop; sets walked here must stay smaller than that.
std::vector<unsigned __int128> walk(const compressed_set& s) {
  std::vector<unsigned __int128> out;
  for (auto it = s.begin_item(); it != s.end_item() && out.size() < 16; ++it) out.push_back((*it).number());
  return out;
}

TEST(compressed_set, WalkYieldsEveryAddressOnceAlsoAtTheEndsOfTheSpace) {
  EXPECT_EQ(walk(make({{1, 2}, {5, 5}})), (std::vector<unsigned __int128>{1, 2, 5}));
  EXPECT_TRUE(walk(compressed_set()).empty());

  // "::-::" and a set ending at all-ones: the walk ends, it never wraps to zero.
  const unsigned __int128 top = ~static_cast<unsigned __int128>(0);
  compressed_set zero;
  zero.insert(range(n(0), n(0)));
  EXPECT_EQ(walk(zero), (std::vector<unsigned __int128>{0}));
  compressed_set high;
  high.insert(range(n(top - 1), n(top)));
  high.insert(range(n(0), n(0)));
  EXPECT_EQ(walk(high), (std::vector<unsigned __int128>{0, top - 1, top}));
  EXPECT_EQ(high.ranges().size(), 2u);  // no merge across the wrap
  compressed_set all;
  all.insert(range(n(5), n(top)));
  all.insert(range(n(0), n(4)));
  EXPECT_EQ(all.ranges().size(), 1u);
  // The whole space has 2^128 addresses, one more than an unsigned 128-bit number can hold.
  EXPECT_EQ(all.count(), kMaxAddressCount);
  // Nothing lies before the start or after the end here, and start - 1 or end + 1 would wrap, so
  // no remainder may be left behind.
  all.erase(range(n(0), n(top)));
  EXPECT_TRUE(all.empty());
}

TEST(compressed_set, AgreesWithAStdSetModelUnderRandomOperations) {
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 random(20261217);
  for (int round = 0; round < 50; ++round) {
    compressed_set s;
    std::set<unsigned> model;
    for (int step = 0; step < 200; ++step) {
      // Only 120 values are in play, so random ranges often overlap, touch and split each other.
      unsigned a = random() % 120, b = random() % 120;
      if (a > b) std::swap(a, b);
      const int op = static_cast<int>(random() % 3);
      if (op == 0) {
        s.insert(r(a, b));
        for (unsigned x = a; x <= b; ++x) model.insert(x);
      } else if (op == 1) {
        s.erase(r(a, b));
        for (unsigned x = a; x <= b; ++x) model.erase(x);
      } else {
        bool expected = false;
        for (unsigned x = a; x <= b; ++x) expected = expected || model.count(x) != 0;
        ASSERT_EQ(s.intersects(r(a, b)), expected);
      }
      // The invariant: sorted, and at least one address between neighbours.
      for (std::size_t i = 1; i < s.ranges().size(); ++i)
        ASSERT_LT(s.ranges()[i - 1].end.number() + 1, s.ranges()[i].start.number());
    }
    // Walks directly because up to 120 items can be left, more than the helper's limit lets
    // through.
    std::vector<unsigned __int128> items;
    for (auto it = s.begin_item(); it != s.end_item(); ++it) items.push_back((*it).number());
    ASSERT_EQ(items, std::vector<unsigned __int128>(model.begin(), model.end()));
    ASSERT_EQ(s.count(), model.size());

    compressed_set other;
    std::set<unsigned> otherModel;
    for (int k = 0; k < 10; ++k) {
      unsigned a = random() % 120, b = a + random() % 10;
      other.insert(r(a, b));
      for (unsigned x = a; x <= b; ++x) otherModel.insert(x);
    }
    std::vector<unsigned __int128> both;
    for (unsigned x : model)
      if (otherModel.count(x)) both.push_back(x);
    // Works on a copy, and the next line drops the returned value: the walk below sees the
    // intersection only because the left operand itself is changed.
    compressed_set product = s;
    product* other;
    std::vector<unsigned __int128> got;
    for (auto it = product.begin_item(); it != product.end_item(); ++it) got.push_back((*it).number());
    ASSERT_EQ(got, both);
  }
}

}  // namespace
}  // namespace KXB
