// "mn_share_monitor" as the host runs it (DiskImagePlugInTest): its timer on the host's event
// loop, stepped by the tests on the set clock, probes every registered share once a period on
// the operator's worker (the tests follow its passes by what it logs), honours the configured
// lease, and is gone once the operator is disconnected.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "DiskImagePlugInTest.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/LogSink.h"

namespace KXB {
namespace {

using namespace std::chrono_literals;

class ShareMonitor : public DiskImagePlugInTest {
 protected:
  // What the monitor logs of its passes: started, ended, and ticks that started none.
  struct Passes {
    int started = 0, ended = 0, skipped = 0;
  };

  ShareMonitor() {
    LogSink::setCaptureHook([this](const LogRecord& record) {
      const std::string_view text = record.message;
      std::lock_guard lock(passesMutex_);
      if (text.find("share monitor pass started") != std::string_view::npos) ++passes_.started;
      if (text.find("share monitor pass ended") != std::string_view::npos) ++passes_.ended;
      if (text.find("this tick starts none") != std::string_view::npos) ++passes_.skipped;
      passesChanged_.notify_all();
    });
  }
  ~ShareMonitor() override { LogSink::setCaptureHook(nullptr); }

  Passes passes() {
    std::lock_guard lock(passesMutex_);
    return passes_;
  }
  // Waits until every pass started has ended (a pass on an unreachable share takes long).
  void settle() {
    std::unique_lock lock(passesMutex_);
    ASSERT_TRUE(passesChanged_.wait_for(lock, 120s, [this] { return passes_.ended == passes_.started; }))
        << passes_.started << " passes started, " << passes_.ended << " ended";
  }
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
  // The clock moved on, the loop's due timers run, and any pass they started ended.
  void step(std::chrono::seconds by) {
    Clock::advance(by);
    hostEventLoop().runDue();
    settle();
  }

  KXBGUID served, unknown;

 private:
  std::mutex passesMutex_;
  std::condition_variable passesChanged_;
  Passes passes_;  // guarded by passesMutex_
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

TEST_F(ShareMonitor, APeriodThatIsNotAPositiveNumberKeepsTheDefault) {
  addShares();
  // Taken as it stands, 0 would probe on every turn of the loop and -60 never again.
  for (const char* period : {"0", "-60", "soon"}) {
    configure(std::string("<check_shares_timeout>") + period + "</check_shares_timeout>");
    step(0s);
    EXPECT_TRUE(untouched()) << period;
  }
  step(5999s);
  EXPECT_TRUE(untouched());
  step(1s);
  EXPECT_TRUE(probed()) << "the default period, counted from init";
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

TEST_F(ShareMonitor, APassRunsOffTheLoopAndATickDuringItStartsNoOther) {
  addShares();
  configure("<check_shares_timeout>60</check_shares_timeout>");
  {
    // The served share's row stays locked by this transaction: the pass waits at its write.
    KXBRdbmsTran hold;
    FileShare row;
    row.id = guidToRDBMSGuid(served);
    row.status = FileShareUnavailable;
    hold->Update(row);
    Clock::advance(60s);
    hostEventLoop().runDue();  // returns although the pass cannot end: the loop is free
    Clock::advance(60s);
    hostEventLoop().runDue();
    const Passes during = passes();
    EXPECT_EQ(during.started, 1) << "a tick during a pass starts no second one";
    EXPECT_EQ(during.skipped, 1);
    EXPECT_EQ(during.ended, 0) << "the pass still waits for the row";
  }
  settle();
  EXPECT_TRUE(probed());
  EXPECT_EQ(passes().started, 1);

  reset();
  step(60s);
  EXPECT_TRUE(probed()) << "the next tick after the pass ended starts one";
  EXPECT_EQ(passes().started, 2);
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
