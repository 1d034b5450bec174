// The report file feed: read at the first poll and again only when the file changes;
// a missing or broken file changes nothing in the cache.
#include "kxb/KXBEnvReportFeed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <fstream>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEvent.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/LogSink.h"

namespace KXB {
namespace {

class CountingUpdater : public KXBEnvUpdater {
 public:
  int insert(const KXBEnv&) const override { return ++inserts, failing ? -1 : 0; }
  int update(const KXBEnv&) const override { return ++updates, failing ? -1 : 0; }
  int remove(const KXBEID&) const override { return 0; }
  int sync(const KXBEID&, const std::set<KXBEID, KXBEnvIDComparator>&) const override { return ++syncs, 0; }
  int check(const KXBEnv&) const override { return 0; }
  mutable int inserts = 0, updates = 0, syncs = 0;
  bool failing = false;  // writes give -1
};

std::string nodeElements(int nodes) {
  std::string text;
  for (int i = 1; i <= nodes; ++i)
    text += "<environment><type>hwnode</type><eid>00000000-0000-0000-0000-00000000000" + std::to_string(i) +
            "</eid><status>6</status></environment>";
  return text;
}

std::string report(int nodes) { return "<environments>" + nodeElements(nodes) + "</environments>"; }

class EnvReportFeedTest : public ::testing::Test {
 protected:
  EnvReportFeedTest() { factory.registerEnvUpdater(KXBEnv::type, KXBEnvUpdaterSP(updater)); }

  // Writes the file with a modification time of its own, so a change is seen whatever the
  // file system's time granularity.
  void write(const std::string& text, long second) {
    std::ofstream(path, std::ios::trunc) << text;
    const timespec times[2] = {{second, 0}, {second, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  }

  KXBTempFolder folder{"kxbfeed"};
  const std::string path = folder.file("envs.xml");
  CountingUpdater* updater = new CountingUpdater;  // owned by the factory
  KXBEnvFactory factory;
  KXBEnvCache cache{&factory};
  KXBEnvReportFeed feed{path, cache};
};

TEST_F(EnvReportFeedTest, ReadsAtFirstAndAgainOnlyWhenTheFileChanges) {
  write(report(2), 1000);
  EXPECT_EQ(1, feed.poll());
  EXPECT_EQ(2, updater->inserts);
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(3, updater->syncs);  // one re-synchronisation: the nodes, then each of the two

  write(report(2), 2000);  // touched, same content: read, nothing to write
  EXPECT_EQ(1, feed.poll());
  EXPECT_EQ(2, updater->inserts);
  EXPECT_EQ(0, updater->updates);

  write(report(1), 3000);
  EXPECT_EQ(1, feed.poll());
  EXPECT_EQ(1u, cache.getEnvList()->size());
}

TEST_F(EnvReportFeedTest, AMissingOrBrokenFileKeepsWhatTheCacheHad) {
  EXPECT_EQ(-1, feed.poll());  // not there yet
  EXPECT_EQ(0, feed.poll());   // still not there: told once
  EXPECT_FALSE(cache.getEnvList());

  write(report(2), 1000);
  EXPECT_EQ(1, feed.poll());
  write("<environments><environment><type>hwnode</type></environment></environments>", 2000);
  EXPECT_EQ(-1, feed.poll());
  EXPECT_EQ(2u, cache.getEnvList()->size());
  write("<environments", 3000);
  EXPECT_EQ(-1, feed.poll());
  EXPECT_EQ(2u, cache.getEnvList()->size());
  EXPECT_EQ(2, updater->inserts);
}

// The status events published on the own bus, as "eid old->new".
class StatusEvents : public KXBTaskHandlerPrototype {
 public:
  void handle(KXBMessage* message) override {
    const std::unique_ptr<KXBMessageIterator> it(message->getIterator());
    if (it->seek(kEventListElement) == 0 && it->seek(KXBEvent::eventTag) == 0 &&
        it->seek(KXBEventData::eventTag) == 0) {
      KXBEnvStatusEvent event;
      if (KXBEnvStatusEvent::Reader()(*it, event) == 0)
        seen.push_back(event.eid.toString().substr(34) + " " + std::to_string(event.oldStatus.state) + "->" +
                       std::to_string(event.newStatus.state));
    }
    message->release();
  }
  void abort(int) override {}
  std::vector<std::string> seen;
};

TEST_F(EnvReportFeedTest, OnceStartedEachReadTellsWhatItAddedChangedAndRemoved) {
  KXBEventLoop loop;
  boost::intrusive_ptr<StatusEvents> events(new StatusEvents);
  const boost::intrusive_ptr<KXBEventConnection> bus = KXBEventBus::local().connect(loop);
  bus->addSubscription(KXBEnvStatusEvent::subscriptionName, events);
  const auto node = [](int n, int status) {
    return "<environment><type>hwnode</type><eid>00000000-0000-0000-0000-00000000000" + std::to_string(n) +
           "</eid><status>" + std::to_string(status) + "</status></environment>";
  };
  write("<environments>" + node(1, 6) + node(2, 6) + "</environments>", 1000);
  EXPECT_EQ(1, feed.poll());  // before the operators run: told nobody
  feed.startEvents();
  write("<environments>" + node(1, 3) + node(3, 6) + "</environments>", 2000);
  EXPECT_EQ(1, feed.poll());
  write("<environments>" + node(1, 3) + node(3, 6) + "</environments>", 3000);
  EXPECT_EQ(1, feed.poll());  // read again, nothing changed: nothing told
  loop.runDue();
  EXPECT_EQ(events->seen, (std::vector<std::string>{"01 6->3", "03 0->6", "02 6->0"}));
  bus->close();
}

TEST_F(EnvReportFeedTest, AMoveIsToldAsGoneFromTheOldParentThenThereBelowTheNew) {
  KXBEventLoop loop;
  boost::intrusive_ptr<StatusEvents> events(new StatusEvents);
  const boost::intrusive_ptr<KXBEventConnection> bus = KXBEventBus::local().connect(loop);
  bus->addSubscription(KXBEnvStatusEvent::subscriptionName, events);
  const auto container = [](int parent, int status) {
    return "<environment><type>taluvenco</type><eid>00000000-0000-0000-0000-000000000021</eid><parent>"
           "00000000-0000-0000-0000-00000000000" + std::to_string(parent) + "</parent><status>" +
           std::to_string(status) + "</status></environment>";
  };
  const std::string nodes = nodeElements(2);
  write("<environments>" + nodes + container(1, 6) + "</environments>", 1000);
  EXPECT_EQ(1, feed.poll());
  feed.startEvents();
  write("<environments>" + nodes + container(1, 3) + "</environments>", 2000);  // in place
  EXPECT_EQ(1, feed.poll());
  write("<environments>" + nodes + container(2, 3) + "</environments>", 3000);  // to node 2
  EXPECT_EQ(1, feed.poll());
  loop.runDue();
  EXPECT_EQ(events->seen, (std::vector<std::string>{"21 6->3", "21 3->0", "21 0->3"}));
  bus->close();
}

// Steps the host's clock for one test.
struct SteppedClock {
  SteppedClock() { Clock::setOverride(Clock::time_point(std::chrono::hours(24 * 365 * 50))); }
  ~SteppedClock() { Clock::clearOverride(); }
};

TEST_F(EnvReportFeedTest, FailedWritesAreTriedAgainOnTheClockWithoutAFileChange) {
  SteppedClock clock;
  updater->failing = true;
  write(report(2), 1000);
  EXPECT_EQ(1, feed.poll());
  EXPECT_EQ(2, updater->inserts);
  EXPECT_TRUE(cache.hasFailed());

  // Not before the first delay; then each still failing one once more.
  Clock::advance(KXBEnvReportFeed::kFirstRetryDelay - std::chrono::seconds(1));
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(2, updater->inserts);
  Clock::advance(std::chrono::seconds(1));
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(4, updater->inserts + updater->updates);

  // Still failing: the next try waits twice as long.
  Clock::advance(KXBEnvReportFeed::kFirstRetryDelay * 2 - std::chrono::seconds(1));
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(4, updater->inserts + updater->updates);
  updater->failing = false;
  Clock::advance(std::chrono::seconds(1));
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(6, updater->inserts + updater->updates);
  EXPECT_FALSE(cache.hasFailed());

  // Written: nothing more to try.
  Clock::advance(KXBEnvReportFeed::kLastRetryDelay);
  EXPECT_EQ(0, feed.poll());
  EXPECT_EQ(6, updater->inserts + updater->updates);
}

// A database that is away for hours fails every retry: the log says when the retries began to
// fail and when they wrote, not each try.
TEST_F(EnvReportFeedTest, RetriesThatKeepFailingAreLoggedWhenTheyStartAndWhenTheyWrite) {
  SteppedClock clock;
  std::vector<std::string> lines;
  LogSink::setCaptureHook([&](const LogRecord& r) {
    if (std::string(r.message).find("tried again") != std::string::npos)
      lines.push_back(std::to_string(r.level) + " " + std::string(r.message));
  });
  updater->failing = true;
  write(report(2), 1000);
  EXPECT_EQ(1, feed.poll());
  constexpr int kFailedRetries = 12;
  for (int i = 0; i < kFailedRetries; ++i) {
    Clock::advance(KXBEnvReportFeed::kLastRetryDelay);
    EXPECT_EQ(0, feed.poll());
  }
  updater->failing = false;
  Clock::advance(KXBEnvReportFeed::kLastRetryDelay);
  EXPECT_EQ(0, feed.poll());
  LogSink::setCaptureHook({});

  ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
  EXPECT_EQ('3', lines[0][0]) << lines[0];
  EXPECT_EQ('4', lines[1][0]) << lines[1];
  EXPECT_NE(std::string::npos, lines[1].find(std::to_string(kFailedRetries) + " times")) << lines[1];
}

TEST_F(EnvReportFeedTest, TheWatcherStopsAndCanBeStoppedTwice) {
  write(report(1), 1000);
  feed.start(std::chrono::milliseconds(1));
  feed.stop();
  feed.stop();
  EXPECT_GE(1, updater->inserts);  // it may or may not have polled before stopping
}

}  // namespace
}  // namespace KXB
