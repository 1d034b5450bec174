// The 2-minute level of the performance history: the collector ticked on a set clock, the
// slaves as scripted nodes on Unix sockets, the management node's own performance monitor
// as an in-process operator of this test, rows in a fresh database per test.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Perf/KXBPerfDataSlaveCollector.h"
#include "PerfTestRows.h"
#include "kxb/Clock.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBException.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBPerfMonHistoricalValue.h"
#include "kxb/KXBPerfMonHistoryCodec.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/LogSink.h"

namespace KXB {
namespace {

using namespace std::chrono_literals;
using namespace perf_test;
using B = KXBScriptedNode::Behaviour;
using Collector = KXBPerfDataSlaveCollector<HistoricalPerfData, KXBPerfMonHistoricalValue>;
using History = KXBPerfMonBase::HistoricalValues;

// The fixture's constructor puts the three containers into the environment cache, each with its
// node as parent. kUnknown is left out there, so an answer that names it has no owner to match.
const KXBEID kManagementNode{0x4D4E, 7};
const KXBEID kSlave{0x5B, 1};
const KXBEID kOtherSlave{0x5B, 2};
const KXBEID kContainer{0x5C, 1};        // on kSlave
const KXBEID kOtherContainer{0x5C, 2};   // on kOtherSlave
const KXBEID kOwnContainer{0x5C, 3};     // on the management node
const KXBEID kUnknown{0x5C, 4};          // in no node's list

// The management node's own performance monitor: answers what the test sets.
struct OwnMonitor {
  // The handler holds this while it answers, and tests take it to change the answer or the error
  // between ticks.
  std::mutex mutex;
  History answer;
  int error = 0;  // non-zero: answer this error
  // Failed requests count too, since the handler raises it before it throws: one failure and one
  // success give 2.
  int calls = 0;
};
// One instance serves the whole process and outlives a test, so the fixture's constructor has to
// reset its answer, error and call count.
OwnMonitor& ownMonitor() {
  static OwnMonitor monitor;
  return monitor;
}

// Stands in for the local monitor under the name the slaves are scripted with, kxbperfmon, so that
// get_history can be answered inside this process as well.
class TestPerfMonOperator : public KXBOperatorAsyncPrototype {
 public:
  TestPerfMonOperator() {
    const CommandEntry entries[] = {{"get_history", method(&TestPerfMonOperator::history)}, {"", KXBOpMethodInfo{}}};
    addCommands(entries);
  }
  void history(KXBMessageIterator*, KXBMessageIterator* answer) {
    OwnMonitor& own = ownMonitor();
    std::lock_guard lock(own.mutex);
    ++own.calls;
    if (own.error != 0) throw KXBException(own.error, "monitor down");
    writePerfMonHistory(*answer, own.answer);
  }
};
KXBOpFactoryHandle factoryTestPerfMon =
    newOperatorFactory<TestPerfMonOperator, const char*, 1, 1, 1, true>("kxbperfmon", "", 1);

// The argument is the later end of the interval: sample(kT0, ...) runs from kT0 - 120 to kT0, the
// same bounds that a request made at kT0 + 10 carries.
KXBPerfMonHistoricalValue sample(std::time_t start, std::array<double, 14> values) {
  return KXBPerfMonHistoricalValue(start - 120, start, values);
}
// V1 of V2, V9 and V10 (a rate), V11 and V12, V13 the peak.
const std::array<double, 14> kNodeValues{1, 30, 60, 4, 8, 5, 10, 6, 12, 50, 2, 10, 1, 7};
// Differs from the node's values at every index but 12, so a share of the container's own limit
// can be told from a share of the node's: 15 of 20 is 75 %, 15 of the node's 60 is 25 %.
const std::array<double, 14> kEnvValues{2, 15, 20, 1, 4, 2, 4, 3, 6, 20, 1, 5, 1, 9};

// Uses the same writer as the in-process monitor, so slaves and management node answer in one
// format and a test can state both as a History.
std::string answerText(const History& history) {
  KXBMessage answer("answer");
  std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
  writePerfMonHistory(*it, history);
  return answer.toText();
}
std::string errorAnswer(int code) {
  return "<answer><error><code>" + std::to_string(code) + "</code><text>no</text></error></answer>";
}

KXBEnv env(const KXBEID& eid, const KXBEID& parent) {
  return KXBEnv(KXBEnv::type, eid, parent, KXBEnvStatus(6), KXBVEnvConfig(KXBEnvConfig()));
}

// Each test gets a group of a management node and two slaves, a clock standing at kT0 and a new
// collector. Tests script the nodes, call tick() and then look at the rows, at the collector's
// pending and deferred nodes, or at the log.
class PerfSlaveCollector : public ::testing::Test {
 protected:
  PerfSlaveCollector() {
    // The clock is set before the group and the collector exist, so neither starts from the real
    // time.
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kT0)));
    KXBNodeDirectory::instance().setLocalEID(kManagementNode);
    enterGroup(true);
    for (const auto& [eid, parent] : {std::pair{kContainer, kSlave}, std::pair{kOtherContainer, kOtherSlave},
                                      std::pair{kOwnContainer, kManagementNode}})
      envCache()->putEnv(env(eid, parent));
    {
      OwnMonitor& own = ownMonitor();
      std::lock_guard lock(own.mutex);
      own.answer.clear();
      own.error = 0;
      own.calls = 0;
    }
    configureOperators(KXBMessage("kxbagent"));
    // Slots of 120 s, a start given up at an age of 3960 s, and a ring of 32 slots. 3960 is the
    // ring's 32 * 120 = 3840 plus one more slot.
    collector_ = boost::make_shared<Collector>(op_.get(), 120, 3960, 32);
  }
  // The order matters: the directory closes first, then outstanding requests are drained and their
  // outcomes run while the collector still exists. Only then is it released, ahead of the
  // operators, and the real clock comes back last.
  ~PerfSlaveCollector() override {
    KXBNodeDirectory::instance().shutdown();
    drainRequests();
    hostEventLoop().runDue();
    collector_.reset();
    shutdownOperators();
    Clock::clearOverride();
  }

  // Builds new transports to the same scripted nodes, whose call counts carry on. To change the
  // group within a test, shut the directory down first, because this adds slaves and removes none
  // from it.
  void enterGroup(bool withOtherSlave) {
    transports_.clear();
    const auto add = [&](const KXBEID& eid, const KXBScriptedNode& node) {
      transports_.emplace_back(new KXBUnixNodeTransport(node.socketPath()));
      KXBNodeDirectory::instance().addSlave(eid, transports_.back());
    };
    add(kSlave, slave_);
    if (withOtherSlave) add(kOtherSlave, otherSlave_);
  }
  // A later call replaces the answer, which is how tests let a node fail first and recover
  // afterwards.
  void scriptSlave(KXBScriptedNode& node, const std::string& answer) {
    node.script("kxbperfmon", "get_history", {B::Answer, answer, {}});
  }
  // One tick at kT0 + offset, then every answer given and its outcome run (a silent node's
  // request stays in flight).
  void tick(std::time_t offset) {
    // The clock and the timer's argument must agree, since the tests count a start's age from the
    // time of the tick.
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kT0 + offset)));
    collector_->timer(kT0 + offset);
    settle();
  }
  void settle() {
    // A transport with a silent node does not become idle, so the wait is cut to 100 ms there;
    // otherwise each tick would use up the full 10 s.
    for (const auto& transport : transports_) transport->waitForIdle(silent_ ? 100ms : 10s);
    // The answers are in by now, but their outcomes still have to be run here, on the test's
    // thread, before anything is checked.
    drainRequests();
    hostEventLoop().runDue();
  }
  std::size_t callsOf(const KXBScriptedNode& node) const {
    std::size_t n = 0;
    for (const std::string& call : node.calls()) n += call.find("get_history") != std::string::npos;
    return n;
  }

  KXBTestDatabase database_;
  // Declared before the two nodes because their sockets lie in it; it is therefore also destroyed
  // after them.
  KXBTempFolder folder_{"kxbperfslave"};
  KXBScriptedNode slave_{folder_.file("slave.sock")};
  KXBScriptedNode otherSlave_{folder_.file("other.sock")};
  std::vector<boost::intrusive_ptr<KXBUnixNodeTransport>> transports_;
  // The collector receives this as a raw pointer, so it is declared first and the destructor drops
  // collector_ before it.
  boost::intrusive_ptr<KXBOperatorAsyncPrototype> op_{new KXBOperatorAsyncPrototype};
  boost::shared_ptr<Collector> collector_;
  // Set by a test that scripts a node as B::Silent; it shortens the wait in settle().
  bool silent_ = false;
};

TEST_F(PerfSlaveCollector, EachNodeWritesItsOwnRowAndThoseOfItsEnvironments) {
  // Rows carry the time of the tick, kT0 + 10, although the values asked for end at the slot
  // boundary kT0.
  const std::time_t start = kT0 + 10;
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)},
                                  {kContainer, sample(kT0, kEnvValues)},
                                  {kOtherContainer, sample(kT0, kEnvValues)},  // not the slave's
                                  {kUnknown, sample(kT0, kEnvValues)}}));
  scriptSlave(otherSlave_, answerText({{kOtherSlave, sample(kT0, kNodeValues)}}));
  {
    std::lock_guard lock(ownMonitor().mutex);
    ownMonitor().answer = {{kManagementNode, sample(kT0, kNodeValues)}, {kOwnContainer, sample(kT0, kEnvValues)}};
  }
  // Usage figures go to an existing Environment row, so the two environments checked with
  // usageOf() need one. The history rows below appear for the others without it.
  addEnvironment(kManagementNode, 1);
  addEnvironment(kContainer, 2);
  tick(10);

  ASSERT_EQ(slave_.calls().size(), 1u);
  // The tick at 10 s lies in the slot that begins at kT0, which is still running, so the slot
  // before it is requested.
  EXPECT_NE(slave_.calls()[0].find("<start>" + std::to_string(kT0 - 120) + "</start><end>" + std::to_string(kT0) +
                                   "</end>"),
            std::string::npos)
      << slave_.calls()[0];
  const Rows rows = rowsOfLevel(120);
  const long long id = collector_->timeID(start);
  std::set<KXBGUID> objects;
  for (const auto& [key, row] : rows) {
    objects.insert(key.first);
    EXPECT_EQ(key.second, id);
    EXPECT_EQ(row.time, start);
  }
  // kOtherContainer has no row although kSlave reported it: it belongs to kOtherSlave, whose own
  // answer left it out.
  EXPECT_EQ(objects, (std::set<KXBGUID>{kManagementNode.toGUID(), kSlave.toGUID(), kOtherSlave.toGUID(),
                                           kContainer.toGUID(), kOwnContainer.toGUID()}));

  // The node's row refers to itself; its environment's row to the node's.
  const Values node = rows.at({kSlave.toGUID(), id}).d;
  // V10 and V12 are rates and are multiplied by the 120 s of the slot: 2 * 120 = 240 and 1 * 120 =
  // 120. The last group adds both pairs, 50 + 10 = 60 of 240 + 120 = 360, and the peak 7 closes
  // the row.
  const Values expectedNode{1, 1, 30, 60, 50, 50, 4, 8, 50, 5, 10, 50, 50, 6, 12, 50, 50,
                            50, 240, 50.0 / 240 * 100, 50.0 / 240 * 100, 10, 120, 10.0 / 120 * 100,
                            10.0 / 120 * 100, 60, 360, 60.0 / 360 * 100, 60.0 / 360 * 100, 7};
  for (std::size_t n = 0; n < node.size(); ++n) EXPECT_DOUBLE_EQ(node[n], expectedNode[n]) << "D" << n;
  const Values container = rows.at({kContainer.toGUID(), id}).d;
  // Where two percentages follow a pair, the first is of the container's own limit and the second
  // of the node's: 2 of 4 is 50, 2 of the node's 10 is 20. The second therefore needs the node's
  // sample from the same answer.
  const Values expectedContainer{2, 1, 15, 20, 75, 25, 1, 4, 25, 2, 4, 50, 20, 3, 6, 50, 25,
                                 20, 120, 20.0 / 120 * 100, 20.0 / 240 * 100, 5, 120, 5.0 / 120 * 100,
                                 5.0 / 120 * 100, 25, 240, 25.0 / 240 * 100, 25.0 / 360 * 100, 9};
  for (std::size_t n = 0; n < container.size(); ++n) EXPECT_DOUBLE_EQ(container[n], expectedContainer[n]) << "D" << n;

  // The management node's values reach its Environment row, the container's its own.
  EXPECT_EQ(usageOf(kManagementNode), (std::array<double, 7>{1, 50, 50, 30, 5, 60, 10}));
  // 75 is 15 of the container's own 20; the share of the node, 25, is not what this row holds.
  EXPECT_EQ(usageOf(kContainer), (std::array<double, 7>{2, 50, 75, 15, 2, 20, 4}));
  EXPECT_TRUE(collector_->pendingNodes().empty());
  EXPECT_TRUE(collector_->deferredNodes().empty());
}

TEST_F(PerfSlaveCollector, AnAnswerWritesOnlyWhenItHasTheNodesOwnEntry) {
  const struct {
    const char* what;
    History answer;
    std::size_t rows;
  } cases[] = {
      {"only the node's own entry", {{kSlave, sample(kT0, kNodeValues)}}, 1},
      {"the environment without the node", {{kContainer, sample(kT0, kEnvValues)}}, 0},
      {"nothing", {}, 0},
  };
  // Moves on by 120 s per case, so each one asks for a new slot instead of meeting the slot of the
  // case before.
  std::time_t offset = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      KXBRdbmsTran tran;
      tran->Execute("DELETE FROM HistoricalPerfData");
      tran.commit();
    }
    scriptSlave(slave_, answerText(c.answer));
    tick(offset);
    offset += 120;
    std::size_t slaveRows = 0;
    for (const auto& [key, row] : rowsOfLevel(120)) slaveRows += key.first == kSlave.toGUID() || key.first == kContainer.toGUID();
    EXPECT_EQ(slaveRows, c.rows);
    // An answer without the node's entry still counts as an answer; a request that fails with an
    // error would be deferred here.
    EXPECT_EQ(collector_->deferredNodes().count(kSlave), 0u);  // not asked again for this start
  }
}

TEST_F(PerfSlaveCollector, ASlowNodeGetsOneRequestPerStartUntilTheStartExpires) {
  slave_.script("kxbperfmon", "get_history", {B::Silent, "", {}});
  silent_ = true;
  tick(100);
  // tick() waited 100 ms at most, so the call has to be seen at the node before calls are counted.
  ASSERT_TRUE(slave_.waitForCalls(1));
  // Minutes of ticks, new slots among them, while the node holds its answer: deferred, the
  // newest start kept, nothing sent.
  for (const std::time_t offset : {130, 160, 250, 370}) tick(offset);
  EXPECT_EQ(callsOf(slave_), 1u);
  EXPECT_EQ(collector_->pendingNodes(), (std::vector<KXBEID>{kSlave}));
  ASSERT_EQ(collector_->deferredNodes().count(kSlave), 1u);
  EXPECT_EQ(collector_->deferredNodes().at(kSlave), kT0 + 370);

  tick(4030);  // 3930 s after the start: still asked for
  EXPECT_EQ(callsOf(slave_), 1u);
  // The deferred start moved from 370 to 4030: there is one entry per node and a newer start
  // overwrites it.
  EXPECT_EQ(collector_->deferredNodes().at(kSlave), kT0 + 4030);
  // 3960 s after it the start has expired: given up, and the deferred start is asked for.
  tick(4060);
  ASSERT_TRUE(slave_.waitForCalls(2));
  EXPECT_EQ(callsOf(slave_), 2u);
  // 4030 and 4060 both lie in the slot from 3960 to 4080, so the request covers the slot before
  // it, 3840 to 3960. The slots missed while the node was silent are not asked for.
  EXPECT_NE(slave_.calls().back().find("<start>" + std::to_string(kT0 + 3840) + "</start>"), std::string::npos)
      << slave_.calls().back();
  EXPECT_EQ(collector_->pendingNodes(), (std::vector<KXBEID>{kSlave}));
  EXPECT_EQ(collector_->deferredNodes().count(kSlave), 0u);
}

TEST_F(PerfSlaveCollector, AnAnswerWithAValueThatIsNotFiniteIsRefusedAndAskedForAgain) {
  std::vector<std::string> refusals;  // what was logged of the refused answers
  std::vector<int> levels;
  std::mutex logMutex;
  const int threshold = LogSink::threshold();
  // Repeated failures are logged at level 6, so the threshold has to let that level through to the
  // hook.
  LogSink::setThreshold(6);
  // The hook refers to locals of this test and may run on other threads, hence the mutex, and
  // hence its removal before the locals go.
  LogSink::setCaptureHook([&](const LogRecord& record) {
    const std::string text(record.message);
    std::lock_guard lock(logMutex);
    if (text.find("not a finite number") == std::string::npos) return;
    refusals.push_back(text);
    levels.push_back(record.level);
  });
  const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  std::time_t offset = 10;
  for (const double bad : cases) {
    SCOPED_TRACE(bad);
    std::array<double, 14> values = kEnvValues;
    // The bad value sits in the container's sample while the node's own is fine, so the checks
    // below show that one bad sample refuses the whole answer.
    values[3] = bad;
    scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)}, {kContainer, sample(kT0, values)}}));
    tick(offset);
    EXPECT_EQ(collector_->deferredNodes().count(kSlave), 1u) << "asked again for the same slot";
    for (const auto& [key, row] : rowsOfLevel(120)) EXPECT_NE(key.first, kSlave.toGUID());
    offset += 120;
  }
  LogSink::setCaptureHook(nullptr);
  LogSink::setThreshold(threshold);
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(levels, (std::vector<int>{3, 6, 6})) << "one failure that lasts: a warning when it starts";
  for (const std::string& line : refusals) {
    EXPECT_NE(line.find("node " + kSlave.toString() + " at "), std::string::npos) << line;
    EXPECT_NE(line.find(kContainer.toString()), std::string::npos) << line;  // the sample that holds it
  }

  // The node answers properly again: the slot it was asked for last is written.
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)}, {kContainer, sample(kT0, kEnvValues)}}));
  // offset is 370 after the loop, so this ticks at 280, in the same slot (240 to 360) as the last
  // request at 250. The retry writes the row of 250, which is offset - 120.
  tick(offset - 90);
  const Rows rows = rowsOfLevel(120);
  EXPECT_EQ(rows.count({kSlave.toGUID(), collector_->timeID(kT0 + offset - 120)}), 1u);
  EXPECT_EQ(rows.count({kContainer.toGUID(), collector_->timeID(kT0 + offset - 120)}), 1u);
}

TEST_F(PerfSlaveCollector, ANodesFailuresAreLoggedWhenTheyStartAndEndNotAtEachRetry) {
  {
    std::lock_guard lock(ownMonitor().mutex);
    ownMonitor().error = 424;
  }
  scriptSlave(slave_, errorAnswer(424));
  std::vector<int> ownLevels, slaveLevels;
  std::vector<std::string> ownNotices;  // every line about the management node at level 4 or below
  std::vector<std::string> slaveNotices;
  std::mutex logMutex;
  const int threshold = LogSink::threshold();
  LogSink::setThreshold(6);
  const std::string own = "node " + kManagementNode.toString();
  const std::string slave = "node " + kSlave.toString() + " at ";  // named with its socket
  LogSink::setCaptureHook([&](const LogRecord& record) {
    const std::string text(record.message);
    std::lock_guard lock(logMutex);
    if (record.level <= 4 && text.find(own) != std::string::npos) ownNotices.push_back(text);
    if (record.level <= 4 && text.find(slave) != std::string::npos) slaveNotices.push_back(text);
    if (text.find("error_code=424") == std::string::npos) return;
    if (text.find(own) != std::string::npos) ownLevels.push_back(record.level);
    if (text.find(slave) != std::string::npos) slaveLevels.push_back(record.level);
  });
  // 40 lies in the same slot as 10 and is purely a retry; 130 and 250 each open a new slot while
  // the earlier request is still failing.
  for (const std::time_t offset : {10, 40, 130, 250}) tick(offset);
  // The slave is back.
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)}}));
  tick(370);
  // A second good tick, so that a recovery reported more than once would show up as a third
  // notice.
  tick(490);
  LogSink::setCaptureHook(nullptr);
  LogSink::setThreshold(threshold);
  ASSERT_EQ(ownLevels.size(), 6u) << "one request per tick, retried";
  // Six entries for six ticks, as the monitor stays down to the end. The first is level 4, where a
  // slave's first failure is level 3.
  EXPECT_EQ(ownLevels, (std::vector<int>{4, 6, 6, 6, 6, 6}));
  EXPECT_EQ(slaveLevels, (std::vector<int>{3, 6, 6, 6})) << "a slave that is down is named when it starts failing";
  // Nor does its retry, still in flight when the next slot's request is due, make news.
  EXPECT_EQ(ownNotices.size(), 1u) << ::testing::PrintToString(ownNotices);
  ASSERT_EQ(slaveNotices.size(), 2u) << ::testing::PrintToString(slaveNotices);
  EXPECT_NE(slaveNotices[1].find("answers again"), std::string::npos) << slaveNotices[1];
}

// A node that reports another's environments does so at every tick: named when it starts and
// when its answers hold its own environments only again.
TEST_F(PerfSlaveCollector, ANodeSendingOthersEnvironmentsIsNamedWhenItStartsAndEnds) {
  addEnvironment(kContainer, 2);
  std::vector<std::string> lines;
  std::mutex logMutex;
  // No threshold is set here, as the two lines expected are at levels 3 and 4. The level goes in
  // front of the text so that one string shows both.
  LogSink::setCaptureHook([&](const LogRecord& record) {
    const std::string text(record.message);
    std::lock_guard lock(logMutex);
    if (text.find(kSlave.toString()) != std::string::npos && text.find("environment") != std::string::npos)
      lines.push_back(std::to_string(record.level) + " " + text);
  });
  constexpr int kTicks = 3;
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)},
                                  {kContainer, sample(kT0, kEnvValues)},
                                  {kOtherContainer, sample(kT0, kEnvValues)}}));
  // Ticks at 10, 130 and 250. The closing line must name this count, 3 times, so the loop and the
  // check share kTicks.
  for (int t = 0; t < kTicks; ++t) tick(10 + 120 * t);
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)}, {kContainer, sample(kT0, kEnvValues)}}));
  tick(10 + 120 * kTicks);
  tick(10 + 120 * (kTicks + 1));
  LogSink::setCaptureHook(nullptr);

  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].substr(0, 2), "3 ") << lines[0];
  EXPECT_NE(lines[0].find(kOtherContainer.toString()), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].substr(0, 2), "4 ") << lines[1];
  EXPECT_NE(lines[1].find(std::to_string(kTicks) + " times"), std::string::npos) << lines[1];
}

TEST_F(PerfSlaveCollector, AFailedRequestIsRetriedUntilItsStartExpires) {
  scriptSlave(slave_, errorAnswer(500));
  scriptSlave(otherSlave_, answerText({{kOtherSlave, sample(kT0, kNodeValues)}}));
  tick(5000);
  ASSERT_EQ(collector_->deferredNodes().count(kSlave), 1u);
  tick(5030);  // retried at the next tick, and failing again
  EXPECT_EQ(callsOf(slave_), 2u);
  // 5000 and 5030 fall in one slot, 4920 to 5040, so the retry keeps its first start and that
  // start goes on ageing from 5000.
  EXPECT_EQ(collector_->deferredNodes().at(kSlave), kT0 + 5000);

  // The last tick was 5030: starts up to 1070 have expired.
  scriptSlave(otherSlave_, errorAnswer(500));
  // Ages 3960 and 3959 at the clock's 5030, one on each side of the limit. The expired case comes
  // first because it expects no entry, and the other one leaves an entry behind.
  const struct {
    std::time_t start;
    bool deferred;
  } cases[] = {{5030 - 3960, false}, {5030 - 3959, true}};
  for (const auto& c : cases) {
    // Calls get() directly because timer() would ask for the current time, and an old start is
    // needed here.
    collector_->get(kOtherSlave, kT0 + c.start);
    settle();
    EXPECT_EQ(collector_->deferredNodes().count(kOtherSlave), c.deferred ? 1u : 0u) << c.start;
  }
}

TEST_F(PerfSlaveCollector, TheManagementNodesFailedRequestIsRetriedAndItsRowsWrittenUnderItsId) {
  {
    std::lock_guard lock(ownMonitor().mutex);
    ownMonitor().error = 500;
    // The answer is in place from the beginning, so clearing the error is enough for the retry to
    // succeed.
    ownMonitor().answer = {{kManagementNode, sample(kT0, kNodeValues)}};
  }
  scriptSlave(slave_, answerText({{kSlave, sample(kT0, kNodeValues)}}));
  addEnvironment(kManagementNode, 1);
  tick(10);
  ASSERT_EQ(collector_->deferredNodes().count(kManagementNode), 1u);
  {
    std::lock_guard lock(ownMonitor().mutex);
    ownMonitor().error = 0;
  }
  tick(40);
  EXPECT_EQ(ownMonitor().calls, 2);
  EXPECT_EQ(rowsOfLevel(120).count({kManagementNode.toGUID(), collector_->timeID(kT0 + 10)}), 1u);
  // usageOf() gives 0 for a missing row or a NULL column, so the 1 shows that the retry's values
  // were written.
  EXPECT_EQ(usageOf(kManagementNode)[0], 1);
  EXPECT_EQ(collector_->deferredNodes().count(kManagementNode), 0u);
}

TEST_F(PerfSlaveCollector, ADeferredEntryOfANodeThatLeftTheGroupIsDropped) {
  scriptSlave(slave_, errorAnswer(500));
  scriptSlave(otherSlave_, errorAnswer(500));
  tick(10);
  ASSERT_EQ(collector_->deferredNodes().count(kOtherSlave), 1u);
  // Clears the old group, since enterGroup(false) merely leaves the other slave out when it adds
  // the nodes again.
  KXBNodeDirectory::instance().shutdown();
  enterGroup(false);
  tick(40);
  EXPECT_EQ(callsOf(otherSlave_), 1u);
  // The remaining slave was retried at this tick, which shows that retries did run and that the
  // other node was passed over.
  EXPECT_EQ(callsOf(slave_), 2u);
  EXPECT_EQ(collector_->deferredNodes().count(kOtherSlave), 0u);
}

}  // namespace
}  // namespace KXB
