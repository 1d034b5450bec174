// "mn_share_monitor" as the host runs it (DiskImagePlugInTest): its timer on the host's event
// loop, stepped by the tests on the set clock, probes every registered share once a period,
// honours the configured lease, and is gone once the operator is disconnected.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DiskImagePlugInTest.h"
#include "kxb/KXBEventLoop.h"

namespace KXB {
namespace {

using namespace std::chrono_literals;

class ShareMonitor : public DiskImagePlugInTest {
 protected:
  // A share the run's smbd serves, waiting at unavailable (1), and a share name it does not
  // know, claimed online (0): a pass turns both round.
  void addShares() {
    served = addShare(shares.guestPath());
    unknown = addShare("\\\\127.0.0.1\\no_such_share");
    reset();
  }
  void reset() {
    ASSERT_EQ(library.setFileShareStatus(served, FileShareUnavailable), 0);
    ASSERT_EQ(library.setFileShareStatus(unknown, FileShareOnline), 0);
  }
  bool probed() { return status(served) == FileShareOnline && status(unknown) == FileShareUnavailable; }
  bool untouched() { return status(served) == FileShareUnavailable && status(unknown) == FileShareOnline; }
  int status(const KXBGUID& id) { return storedShare(id).status.get(); }
  static void step(std::chrono::seconds by) {
    Clock::advance(by);
    hostEventLoop().runDue();
  }

  KXBGUID served, unknown;
};

TEST_F(ShareMonitor, ArmedAtInitItProbesEveryShareOncePerDefaultPeriod) {
  addShares();
  hostEventLoop().runDue();
  EXPECT_TRUE(untouched()) << "the first pass is a period after init, not at once";
  step(5999s);
  EXPECT_TRUE(untouched());
  step(1s);
  EXPECT_TRUE(probed());

  reset();
  step(5999s);
  EXPECT_TRUE(untouched());
  step(1s);
  EXPECT_TRUE(probed()) << "and again a period later";
}

TEST_F(ShareMonitor, AConfiguredPeriodReArmsTheTimerOnlyWhenItChanges) {
  addShares();
  Clock::advance(10s);
  configure("<check_shares_timeout>60</check_shares_timeout>");
  step(59s);
  EXPECT_TRUE(untouched());
  step(1s);
  EXPECT_TRUE(probed()) << "60 s after the configuration came";

  reset();
  step(30s);
  configure("<check_shares_timeout>60</check_shares_timeout>");  // the same period
  step(30s);
  EXPECT_TRUE(probed()) << "an unchanged period keeps the timer's turn";
}

TEST_F(ShareMonitor, TheProbesHonourTheConfiguredLease) {
  served = addShare(shares.guestPath());
  holdLease(served, kNow - 300);  // a synchronisation that began 300 s ago
  configure("<check_shares_timeout>60</check_shares_timeout><sync_timeout>600</sync_timeout>");
  step(60s);
  EXPECT_EQ(status(served), FileShareSynchronizing) << "360 s into a 600 s lease";

  configure("<check_shares_timeout>60</check_shares_timeout>");
  step(60s);
  EXPECT_EQ(status(served), FileShareOnline) << "420 s is past the default 240 s";
}

TEST_F(ShareMonitor, ADisconnectedMonitorProbesNoMore) {
  addShares();
  drainRequests();
  shutdownOperators();
  step(6000s);
  step(6000s);
  EXPECT_TRUE(untouched());

  configure();  // started anew: armed a period from now
  step(6000s);
  EXPECT_TRUE(probed());
}

}  // namespace
}  // namespace KXB
