// Failure streaks: a streak starts at its key's first failure, counts every failure until
// the key succeeds, and says how long it lasted by the host's clock; keys are apart.
#include "kxb/KXBFailureStreaks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "kxb/Clock.h"

namespace {

using KXB::KXBFailureStreaks;
using namespace std::chrono_literals;

// Holds the host's clock at a fixed time for one test, so durations come out exact. The destructor
// gives the real clock back even when an ASSERT leaves the test early.
struct ClockOverride {
  ClockOverride() { KXB::Clock::setOverride(KXB::Clock::time_point(1700000000s)); }
  ~ClockOverride() { KXB::Clock::clearOverride(); }
};

TEST(KXBFailureStreaksTest, AStreakStartsOnceCountsEveryFailureAndEndsWithItsLength) {
  ClockOverride clock;
  KXBFailureStreaks streaks;
  EXPECT_FALSE(streaks.anyFailing());
  EXPECT_FALSE(streaks.ended("db")) << "nothing failed: nothing ends";

  int starts = 0;
  for (int i = 0; i < 5; ++i) {
    // failed returns true only for the failure that starts a streak, so five calls add up to 1.
    starts += streaks.failed("db");
    KXB::Clock::advance(250ms);
  }
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(streaks.failing("db"));
  EXPECT_FALSE(streaks.failing("node"));
  EXPECT_TRUE(streaks.anyFailing());

  const auto streak = streaks.ended("db");
  ASSERT_TRUE(streak);
  EXPECT_EQ(streak->failures, 5u);
  // The clock moves after each of the five failures, the last one included: 5 * 250 ms from the
  // first failure to the end.
  EXPECT_EQ(streak->lasted, 1250ms);
  EXPECT_EQ(streak->describe(), "5 times in 1.25 s");
  EXPECT_FALSE(streaks.anyFailing());
  EXPECT_FALSE(streaks.ended("db")) << "a streak ends once";
  EXPECT_TRUE(streaks.failed("db")) << "the next failure starts a new streak";
}

TEST(KXBFailureStreaksTest, KeysHaveStreaksOfTheirOwn) {
  ClockOverride clock;
  KXBFailureStreaks streaks;
  EXPECT_TRUE(streaks.failed("a"));
  KXB::Clock::advance(1s);
  EXPECT_TRUE(streaks.failed("b"));
  EXPECT_FALSE(streaks.failed("a"));
  EXPECT_TRUE(streaks.succeeded("b"));
  EXPECT_TRUE(streaks.anyFailing()) << "a still fails";
  const auto a = streaks.ended("a");
  ASSERT_TRUE(a);
  // "a" failed at 0 s and at 1 s and ends at 1 s. The failure and success of "b" in between change
  // neither its count nor its start.
  EXPECT_EQ(a->describe(), "2 times in 1.00 s");
  EXPECT_EQ((KXBFailureStreaks::Streak{1, 0s}.describe()), "1 time in 0.00 s");
}

}  // namespace
