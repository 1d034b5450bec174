/*
 * Checks that an overridden clock stands still, moves only by advance, and returns to real time
 * once cleared.
 */
#include "kxb/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ClockTest, OverrideAdvanceAndClear) {
  auto real = KXB::Clock::now();
  EXPECT_LT(std::chrono::abs(real - std::chrono::system_clock::now()), 1s);
  auto fixed = KXB::Clock::time_point(1700000000s);
  KXB::Clock::setOverride(fixed);
  EXPECT_TRUE(KXB::Clock::isOverridden());
  EXPECT_EQ(KXB::Clock::now(), fixed);
  EXPECT_EQ(KXB::Clock::now(), fixed);  // time stands still until advanced
  KXB::Clock::advance(2min);
  EXPECT_EQ(KXB::Clock::now(), fixed + 2min);
  KXB::Clock::clearOverride();
  EXPECT_FALSE(KXB::Clock::isOverridden());
  // The fixed time lies in the past, so an override still in force would fail here.
  EXPECT_GE(KXB::Clock::now(), real);
}

}  // namespace
