// The two history operators as the host runs them: the real MNRelay.so, the host's event
// loop stepped on a set clock. The database collector's tree carries a 2-minute row up the
// levels whose period has just ended, each level after its child, once the period's last
// answers can have arrived; the tick period comes from the configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "PerfTestRows.h"
#include "kxb/Clock.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB {
namespace {

using namespace std::chrono_literals;
using namespace perf_test;

// A week boundary: also one of 120, 2880, 20160 and 86400 seconds.
constexpr std::time_t kWeek = 604800;
constexpr std::time_t kT = kWeek * 2977;
const KXBEID kObject{0x99, 1};

class PerfCollectorOperators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so"); }
  static void TearDownTestSuite() { delete plugIn_; }

  PerfCollectorOperators() { Clock::setOverride(Clock::time_point(std::chrono::seconds(kT))); }
  ~PerfCollectorOperators() override {
    drainRequests();
    shutdownOperators();
    hostEventLoop().runDue();
    Clock::clearOverride();
  }

  static void start(const std::string& configuration) {
    KXBMessage message;
    ASSERT_EQ(message.fromText(configuration), 0);
    configureOperators(message);
  }
  static void advance(std::chrono::seconds step) {
    Clock::advance(step);
    hostEventLoop().runDue();
    KXBSerialWorker::waitAllIdle();  // the ticks run on the operators' workers
    drainRequests();
    hostEventLoop().runDue();
    KXBSerialWorker::waitAllIdle();
  }

  KXBTestDatabase database_;
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* PerfCollectorOperators::plugIn_ = nullptr;

TEST_F(PerfCollectorOperators, ARowIsCarriedUpEveryLevelWhosePeriodEndedOnceItsAnswersCanHaveArrived) {
  putRow(kObject, minTimeID(120) + (kT / 120) % 32, kT, valuesFrom(1));  // describes [kT-120, kT)
  start("<kxbagent/>");
  for (int tick = 1; tick < 20; ++tick) advance(30s);
  EXPECT_TRUE(rowsOfLevel(2880).empty());  // 570 s: the last slot's answers may still come
  advance(30s);
  for (const long long rate : {2880LL, 20160LL, 86400LL}) {
    const Rows rows = rowsOfLevel(rate);
    ASSERT_EQ(rows.size(), 1u) << rate;
    EXPECT_EQ(rows.begin()->first.first, kObject.toGUID());
    EXPECT_EQ(rows.begin()->second.time, kT + 600);
    EXPECT_EQ(rows.begin()->second.d, valuesFrom(1)) << rate;
  }
  // Their periods began before the row's slot ended: nothing to carry.
  EXPECT_TRUE(rowsOfLevel(1051200).empty());
  EXPECT_TRUE(rowsOfLevel(31557600).empty());
  EXPECT_EQ(rowsOfLevel(120).size(), 1u);  // the tree's leaf writes nothing
}

TEST_F(PerfCollectorOperators, TheTickPeriodComesFromTheConfiguration) {
  start("<kxbagent><data><kxbmasterhistoryperfdbcollector><configuration><tick_period>5</tick_period>"
        "</configuration></kxbmasterhistoryperfdbcollector></data></kxbagent>");
  putRow(kObject, minTimeID(120) + (kT / 120) % 32, kT, valuesFrom(1));
  advance(595s);
  EXPECT_TRUE(rowsOfLevel(2880).empty());
  advance(5s);  // a tick at 600 s, which one every 30 s from a tick at 595 s would not have
  EXPECT_EQ(rowsOfLevel(2880).size(), 1u);
}

}  // namespace
}  // namespace KXB
