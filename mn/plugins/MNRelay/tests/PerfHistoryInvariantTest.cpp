// The performance history as the host runs it, judged by what it must hold whatever its
// timing: the real MNRelay.so, two slaves served by scripted nodes answering constant
// values, the host's event loop stepped on a set clock every 30 seconds for three hours.
//   - every 48-minute row holds each of its 24 two-minute slots once: sum = 24 × value,
//     average = value, maximum = value; 23 × value for a node that gave no data one slot;
//   - every row of a coarser level is the aggregate of its child's rows of its period.
// Also: while a tick's database work is held up, a 1-second timer of the host still fires
// every second.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "PerfTestRows.h"
#include "kxb/Clock.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPerfMonHistoricalValue.h"
#include "kxb/KXBPerfMonHistoryCodec.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"
#include "kxb/KXBUnixNodeTransport.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB {
namespace {

using namespace std::chrono_literals;
using namespace perf_test;
using B = KXBScriptedNode::Behaviour;

// A week boundary: one of 120, 2880, 20160 and 86400 seconds too.
constexpr std::time_t kWeekSeconds = 604800;
constexpr std::time_t kB = kWeekSeconds * 2977;
// The operators start 90 s into the 48-minute period before kB: their first tick, 30 s on,
// asks for that period's first 2-minute slot, so no period is only partly watched.
constexpr std::time_t kStart = kB - 2880 + 90;
const KXBEID kManagementNode{0x4D4E, 9};
const KXBEID kSteady{0x5B, 1};  // answers every slot
const KXBEID kGappy{0x5B, 2};   // gives no data for one slot
constexpr double kValue = 100;
constexpr long long kRates[] = {120, 2880, 20160, 86400, 1051200, 31557600};

std::string answerOf(const KXBEID& node) {
  std::array<double, 14> values;
  values.fill(kValue);
  KXBMessage answer("answer");
  std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
  writePerfMonHistory(*it, {{node, KXBPerfMonHistoricalValue(0, 120, values)}});
  return answer.toText();
}

bool isSum(std::size_t n) { return n == 17 || n == 18 || n == 21 || n == 22 || n == 25 || n == 26; }

class PerfHistoryInvariant : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so"); }
  static void TearDownTestSuite() { delete plugIn_; }

  PerfHistoryInvariant() {
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kStart)));
    KXBNodeDirectory::instance().setLocalEID(kManagementNode);
    for (auto* node : {&steady_, &gappy_}) {
      transports_.emplace_back(new KXBUnixNodeTransport(node->socketPath()));
      KXBNodeDirectory::instance().addSlave(node == &steady_ ? kSteady : kGappy, transports_.back());
    }
    steady_.script("kxbperfmon", "get_history", {B::Answer, answerOf(kSteady), {}});
    gappy_.script("kxbperfmon", "get_history", {B::Answer, answerOf(kGappy), {}});
    configureOperators(KXBMessage("kxbagent"));
  }
  ~PerfHistoryInvariant() override {
    KXBNodeDirectory::instance().shutdown();
    drainRequests();
    shutdownOperators();
    hostEventLoop().runDue();
    Clock::clearOverride();
  }

  // The clock moves on, the due timers fire, and everything their ticks started is done:
  // requests answered, outcomes run, rows written.
  void step(std::chrono::seconds by) {
    Clock::advance(by);
    hostEventLoop().runDue();
    for (int round = 0; round < 2; ++round) {
      KXBSerialWorker::waitAllIdle();
      for (const auto& transport : transports_) transport->waitForIdle(10s);
      drainRequests();
      hostEventLoop().runDue();
    }
    KXBSerialWorker::waitAllIdle();
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbperfinvariant"};
  KXBScriptedNode steady_{folder_.file("steady.sock")};
  KXBScriptedNode gappy_{folder_.file("gappy.sock")};
  std::vector<boost::intrusive_ptr<KXBUnixNodeTransport>> transports_;
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* PerfHistoryInvariant::plugIn_ = nullptr;

TEST_F(PerfHistoryInvariant, EverySlotIsCountedOnceAtEveryLevel) {
  // The gappy node answers without its own values for the one slot asked at kB + 1230.
  const std::time_t gapTick = kB + 1230;
  for (std::time_t t = kStart + 30; t <= kStart + 3 * 3600; t += 30) {
    if (t == gapTick) gappy_.script("kxbperfmon", "get_history", {B::Answer, "<answer><history/></answer>", {}});
    step(30s);
    if (t == gapTick) gappy_.script("kxbperfmon", "get_history", {B::Answer, answerOf(kGappy), {}});
  }

  // Three 48-minute periods ended long enough ago: [kB - 2880, kB + 5760).
  const Rows periods = rowsOfLevel(2880);
  for (const KXBEID& node : {kSteady, kGappy}) {
    std::vector<std::time_t> times;
    for (const auto& [key, row] : periods) {
      if (key.first != node.toGUID()) continue;
      times.push_back(row.time);
      const std::time_t from = (row.time / 2880 - 1) * 2880;
      SCOPED_TRACE(node.toString() + " period from " + std::to_string(from - kB));
      const std::time_t gapSlot = (gapTick / 120 - 1) * 120;  // the slot the gap tick asks for
      const bool gap = node == kGappy && from <= gapSlot && gapSlot < from + 2880;
      EXPECT_DOUBLE_EQ(row.d[17], (gap ? 23 : 24) * kValue) << "sum of the slots' amounts";
      EXPECT_DOUBLE_EQ(row.d[0], kValue) << "average";
      EXPECT_DOUBLE_EQ(row.d[29], kValue) << "maximum";
    }
    EXPECT_EQ(times.size(), 3u) << node.toString();
  }

  // Each coarser row is the aggregate of the child rows describing its period: those whose
  // time lies one child slot on from [from, to).
  for (std::size_t level = 2; level < std::size(kRates); ++level) {
    const long long rate = kRates[level];
    const long long childRate = kRates[level - 1];
    const Rows rows = rowsOfLevel(rate);
    const Rows children = rowsOfLevel(childRate);
    for (const auto& [key, row] : rows) {
      const std::time_t from = (row.time / rate - 1) * rate;
      const std::time_t to = from + rate;
      const std::time_t firstChild = (from + childRate - 1) / childRate * childRate;
      SCOPED_TRACE("level " + std::to_string(rate) + " from " + std::to_string(from - kB));
      Values sum{}, max{};
      max.fill(-1e300);
      int count = 0;
      for (const auto& [childKey, child] : children) {
        if (childKey.first != key.first || child.time < firstChild + childRate || child.time >= to + childRate)
          continue;
        ++count;
        for (std::size_t n = 0; n < sum.size(); ++n) {
          sum[n] += child.d[n];
          max[n] = std::max(max[n], child.d[n]);
        }
      }
      ASSERT_GT(count, 0) << "a row without child rows";
      for (std::size_t n = 0; n < sum.size(); ++n) {
        const double expected = isSum(n) ? sum[n] : n == 29 ? max[n] : sum[n] / count;
        EXPECT_DOUBLE_EQ(row.d[n], expected) << "D" << n;
      }
    }
  }
  // The day and the week of kB ended: their rows hold the 48-minute period before kB.
  EXPECT_EQ(rowsOfLevel(20160).size(), 2u);
  EXPECT_EQ(rowsOfLevel(86400).size(), 2u);
  for (const auto& [key, row] : rowsOfLevel(86400)) EXPECT_DOUBLE_EQ(row.d[17], 24 * kValue);
}

// The host is down from before the aggregation of the period [kB - 2880, kB) (due at
// kB + 600) until kB + 1080, when the 2-minute ring has come round to the period's first
// slot. Whichever collector ticks first after the start, the period holds its 24 slots.
TEST_F(PerfHistoryInvariant, APeriodKeepsEverySlotWhenTheHostWasDownAcrossItsAggregation) {
  const struct Case {
    const char* ticksFirst;  // the other one ticks every 30 s
  } cases[] = {{"kxbmasterhistoryperfslavecollector"}, {"kxbmasterhistoryperfdbcollector"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksFirst);
    {
      KXBRdbmsTran tran;
      tran->Execute("DELETE FROM HistoricalPerfData", {});
      tran.commit();
    }
    shutdownOperators();
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kStart)));
    configureOperators(KXBMessage("kxbagent"));
    for (std::time_t t = kStart + 30; t <= kB + 570; t += 30) step(30s);
    ASSERT_TRUE(rowsOfLevel(2880).empty()) << "stopped before the period's aggregation";
    drainRequests();
    shutdownOperators();
    hostEventLoop().runDue();

    Clock::setOverride(Clock::time_point(std::chrono::seconds(kB + 1080)));
    KXBMessage configuration;
    ASSERT_EQ(configuration.fromText(std::string("<kxbagent><data><") + c.ticksFirst +
                                     "><configuration><tick_period>1</tick_period></configuration></" +
                                     c.ticksFirst + "></data></kxbagent>"),
              0);
    configureOperators(configuration);
    for (int second = 0; second < 30; ++second) step(1s);

    const Rows periods = rowsOfLevel(2880);
    for (const KXBEID& node : {kSteady, kGappy}) {
      int found = 0;
      for (const auto& [key, row] : periods) {
        if (key.first != node.toGUID()) continue;
        ++found;
        EXPECT_EQ((row.time / 2880 - 1) * 2880, kB - 2880);
        EXPECT_DOUBLE_EQ(row.d[17], 24 * kValue) << node.toString() << ": every slot's amount once";
      }
      EXPECT_EQ(found, 1) << node.toString();
    }
    // The slot the ring reused for the first request after the start holds its row.
    const Rows slots = rowsOfLevel(120);
    const long long reused = minTimeID(120) + ((kB + 1080) / 120) % 32;
    for (const KXBEID& node : {kSteady, kGappy}) {
      ASSERT_EQ(slots.count({node.toGUID(), reused}), 1u);
      EXPECT_GT(slots.at({node.toGUID(), reused}).time, kB + 1080);
    }
  }
}

// A timer of another operator: counts its firings.
class CountingTimer : public KXBTimeoutHandlerPrototype {
 public:
  CountingTimer() : KXBTimeoutHandlerPrototype(1, 0, 0, false) { set(1, 0); }
  void timeoutEvent(long, unsigned) override { ++fired; }
  std::atomic<int> fired{0};
};

TEST_F(PerfHistoryInvariant, AOneSecondTimerFiresOnTimeWhileATicksDatabaseWorkIsHeldUp) {
  // The row the first tick writes for the steady node exists and stays locked below: the
  // tick's write waits for the lock as a large write waits for the database.
  const long long slot = minTimeID(120) + ((kStart + 30) / 120) % 32;
  putRow(kSteady, slot, kStart - 3600, valuesFrom(1));
  const boost::intrusive_ptr<CountingTimer> timer(new CountingTimer);
  ASSERT_EQ(hostEventLoop().addHandler(timer), 0);
  // Another connection holds the lock, on a thread of its own (a transaction of this
  // thread would take in whatever this thread writes).
  std::promise<void> locked, release;
  std::thread holder([&] {
    KXBRdbmsTran hold;
    HistoricalPerfData row;
    row.guid = guidToRDBMSGuid(kSteady);
    row.timeId = slot;
    hold->Execute("SELECT 1 FROM HistoricalPerfData WHERE guid = ? AND timeId = ? FOR UPDATE",
                  {row.guid, row.timeId});
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  Clock::advance(30s);  // the collectors' first tick
  hostEventLoop().runDue();
  KXBSerialWorker::waitAllIdle();  // the tick asked the nodes
  for (const auto& transport : transports_) transport->waitForIdle(10s);
  drainRequests();
  const int before = timer->fired.load();
  for (int second = 1; second <= 5; ++second) {
    Clock::advance(1s);
    const auto started = std::chrono::steady_clock::now();
    hostEventLoop().runDue();  // also the answers' outcomes: their write waits for the lock
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the loop waited for the tick";
    EXPECT_EQ(timer->fired.load(), before + second);
  }
  EXPECT_EQ(rowsOfLevel(120).size(), 1u) << "nothing written while the row is locked";
  release.set_value();
  holder.join();
  KXBSerialWorker::waitAllIdle();
  hostEventLoop().runDue();
  KXBSerialWorker::waitAllIdle();
  const Rows rows = rowsOfLevel(120);
  ASSERT_TRUE(rows.count({kSteady.toGUID(), slot}));
  EXPECT_DOUBLE_EQ(rows.at({kSteady.toGUID(), slot}).d[0], kValue) << "written once the lock went";
  EXPECT_EQ(rows.count({kGappy.toGUID(), slot}), 1u);
  hostEventLoop().delHandler(timer);
}

}  // namespace
}  // namespace KXB
