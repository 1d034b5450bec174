// The environment cache: what each feed passes to the updaters, in what order, and what
// readers see.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBEnvReport.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"
#include "kxb/LogSink.h"

namespace {

using KXB::KXBEID;
using KXB::KXBEnv;
using KXB::KXBEnvCache;

// Logs every call as "<updater>:<call> <id's last digits>"; results are settable.
class LoggingUpdater : public KXB::KXBEnvUpdater {
 public:
  LoggingUpdater(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  int insert(const KXBEnv& env) const override { return note("insert", env.getEID(), insertResult); }
  int update(const KXBEnv& env) const override { return note("update", env.getEID(), updateResult); }
  int remove(const KXBEID& eid) const override { return note("remove", eid, 0); }
  int sync(const KXBEID& eid, const std::set<KXBEID, KXB::KXBEnvIDComparator>& keep) const override {
    std::string line = name_ + ":sync " + std::to_string(eid.second()) + " {";
    for (const KXBEID& id : keep) line += " " + std::to_string(id.second());
    log_.push_back(line + " }");
    return 0;
  }
  int check(const KXBEnv& env) const override { return env.getEID().second() == refused ? -1 : 0; }

  mutable int insertResult = 0;
  mutable int updateResult = 0;
  std::uint64_t refused = 0;

 private:
  int note(const char* what, const KXBEID& eid, int rc) const {
    log_.push_back(name_ + ":" + what + " " + std::to_string(eid.second()));
    return rc;
  }
  std::string name_;
  std::vector<std::string>& log_;
};

KXB::KXBVEnvConfig configNamed(const std::string& name) {
  KXB::KXBVEnvConfig config;
  config.setName(name);
  return config;
}
KXBEnv node(std::uint64_t id, const std::string& name = "node") {
  return KXBEnv(KXBEnv::type, KXBEID(0, id), KXBEID(), KXB::KXBEnvStatus(6), configNamed(name));
}
KXBEnv container(std::uint64_t id, std::uint64_t parent, const std::string& name = "ct") {
  return KXBEnv(KXG::KXGEnv::type, KXBEID(0, id), KXBEID(0, parent), KXB::KXBEnvStatus(6), configNamed(name));
}

class KXBEnvCacheTest : public ::testing::Test {
 protected:
  KXBEnvCacheTest() {
    nodes = new LoggingUpdater("hw", log);
    containers = new LoggingUpdater("ct", log);
    factory.registerEnvUpdater(KXBEnv::type, KXB::KXBEnvUpdaterSP(nodes));
    factory.registerEnvUpdater(KXG::KXGEnv::type, KXB::KXBEnvUpdaterSP(containers));
  }
  std::vector<std::string> takeLog() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  KXB::KXBEnvFactory factory;
  LoggingUpdater* nodes;       // owned by the factory
  LoggingUpdater* containers;  // owned by the factory
  KXBEnvCache cache{&factory};
};

TEST_F(KXBEnvCacheTest, PutInsertsNewUpdatesChangedAndPassesOnNothingUnchanged) {
  EXPECT_FALSE(cache.getEnvList());
  EXPECT_EQ(0, cache.putEnv(node(1)));
  EXPECT_EQ(0, cache.putEnv(node(1)));                // the same again
  EXPECT_EQ(0, cache.putEnv(node(1, "renamed")));     // the configuration changed
  KXBEnv stopped = node(1, "renamed");
  stopped.setStatus(KXB::KXBEnvStatus(6, 1));         // the status's second value changed
  EXPECT_EQ(0, cache.putEnv(stopped));
  EXPECT_EQ((std::vector<std::string>{"hw:insert 1", "hw:update 1", "hw:update 1"}), takeLog());

  // No updater for the type: kept, nothing called.
  EXPECT_EQ(0, cache.putEnv(KXBEnv(KXN::KXNEnv::type, KXBEID(0, 9), KXBEID(0, 1), KXB::KXBEnvStatus(3), {})));
  EXPECT_TRUE(takeLog().empty());
  EXPECT_TRUE(cache.getEnv(KXBEID(0, 9)));

  EXPECT_EQ(0, cache.removeEnv(KXBEID(0, 1)));
  EXPECT_EQ(-1, cache.removeEnv(KXBEID(0, 1)));
  EXPECT_EQ((std::vector<std::string>{"hw:remove 1"}), takeLog());
  EXPECT_FALSE(cache.getEnv(KXBEID(0, 1)));
}

TEST_F(KXBEnvCacheTest, AnEnvironmentsParsedFactsFollowItsChangesAndStayWhileItDoesNot) {
  const auto report = [](const std::string& platform, const std::string& limit) {
    std::vector<KXBEnv> envs;
    std::string error;
    EXPECT_EQ(0, KXB::KXBEnvReport::parse(
                     "<environments><environment><type>taluvenco</type><eid>00000000-0000-0000-0000-000000000002"
                     "</eid><status>6</status><configuration><OS><Platform>" + platform +
                         "</Platform></OS><SLMMode>slm</SLMMode><QoSes><Item><Name>slmmemorylimit</Name><Plain>" +
                         limit + "</Plain></Item></QoSes></configuration></environment></environments>",
                     envs, error))
        << error;
    return envs;
  };
  ASSERT_EQ(0, cache.replaceAll(report("Linux", "100")));
  const KXBEnvCache::EnvSP first = cache.getEnv(KXBEID(0, 2));
  const KXB::KXBEnvParsedFacts* facts = KXBEnvCache::cachedFacts(*first);
  ASSERT_TRUE(facts);
  EXPECT_EQ("linux", facts->platform);
  ASSERT_EQ(1u, facts->qos.size());
  EXPECT_EQ(100, facts->qos.front().plain.get());
  EXPECT_EQ(0, facts->slmMode.rc);
  EXPECT_EQ("slm", facts->slmMode.value.get());

  // The same report again: the same environment, parsed no more.
  ASSERT_EQ(0, cache.replaceAll(report("Linux", "100")));
  EXPECT_EQ(facts, KXBEnvCache::cachedFacts(*cache.getEnv(KXBEID(0, 2))));
  EXPECT_EQ(0, cache.putEnv(report("Linux", "100").front()));
  EXPECT_EQ(facts, KXBEnvCache::cachedFacts(*cache.getEnv(KXBEID(0, 2))));

  // Changed, by a report or by one environment: the facts of the change.
  ASSERT_EQ(0, cache.replaceAll(report("Windows", "100")));
  EXPECT_EQ("windows", KXBEnvCache::cachedFacts(*cache.getEnv(KXBEID(0, 2)))->platform);
  ASSERT_EQ(0, cache.putEnv(report("Windows", "200").front()));
  EXPECT_EQ(200, KXBEnvCache::cachedFacts(*cache.getEnv(KXBEID(0, 2)))->qos.front().plain.get());
  // A handle taken before keeps its own.
  EXPECT_EQ("linux", facts->platform);

  // An environment the cache never held has none.
  EXPECT_FALSE(KXBEnvCache::cachedFacts(report("Solaris", "1").front()));
}

TEST_F(KXBEnvCacheTest, RefusedEnvironmentsAreKeptButNotMirrored) {
  containers->refused = 5;
  EXPECT_EQ(0, cache.putEnv(container(5, 1)));
  EXPECT_EQ(0, cache.putEnv(container(6, 1)));
  EXPECT_EQ((std::vector<std::string>{"ct:insert 6"}), takeLog());
  EXPECT_TRUE(cache.getEnv(KXBEID(0, 5)));
}

TEST_F(KXBEnvCacheTest, SnapshotsNeverChangeAndCopiesAreTheCallersOwn) {
  cache.putEnv(node(1));
  const KXBEnvCache::EnvValuesListPtr before = cache.getEnvList();
  cache.putEnv(container(2, 1));
  EXPECT_EQ(1u, before->size());
  EXPECT_FALSE(before->getEnv(KXBEID(0, 2)));
  EXPECT_EQ(2u, cache.getEnvList()->size());

  std::unique_ptr<KXBEnv> copy = cache.getEnvCopy(KXBEID(0, 2));
  ASSERT_TRUE(copy);
  copy->getVirtualConfig().setName(std::string("changed"));
  KXB::KXBOptionalProperty<std::string> name;
  cache.getEnv(KXBEID(0, 2))->getConfig().getName(name);
  EXPECT_EQ("ct", name.get());
  EXPECT_FALSE(cache.getEnvCopy(KXBEID(0, 77)));
}

TEST_F(KXBEnvCacheTest, ReplaceAllWritesParentsBeforeChildrenThenSyncs) {
  // Report order puts a container before its node; a repeated id counts once.
  ASSERT_EQ(0, cache.replaceAll({container(11, 1), node(1), container(12, 1), node(2), container(11, 1, "dup")}));
  EXPECT_EQ((std::vector<std::string>{"hw:insert 1", "hw:insert 2", "ct:insert 11", "ct:insert 12",
                                      "hw:sync 0 { 1 2 }", "hw:sync 1 { 11 12 }", "hw:sync 2 { }"}),
            takeLog());
  KXB::KXBOptionalProperty<std::string> name;
  cache.getEnv(KXBEID(0, 11))->getConfig().getName(name);
  EXPECT_EQ("ct", name.get());

  // Node 2 and container 12 gone, 11 changed: only the change is written, the syncs remove.
  ASSERT_EQ(0, cache.replaceAll({node(1), container(11, 1, "changed")}));
  EXPECT_EQ((std::vector<std::string>{"ct:update 11", "hw:sync 0 { 1 }", "hw:sync 1 { 11 }"}), takeLog());
  EXPECT_FALSE(cache.getEnv(KXBEID(0, 2)));

  // An empty report: the node type still learns that no node is left.
  ASSERT_EQ(0, cache.replaceAll({}));
  EXPECT_EQ((std::vector<std::string>{"hw:sync 0 { }"}), takeLog());
  EXPECT_EQ(0u, cache.getEnvList()->size());
}

TEST_F(KXBEnvCacheTest, AFailedWriteIsOfferedAgainAtTheNextReplaceEvenUnchanged) {
  containers->insertResult = 1;
  EXPECT_EQ(1, cache.replaceAll({node(1), container(11, 1)}));
  EXPECT_EQ(1u, cache.failedUpdates());
  takeLog();
  containers->insertResult = 0;
  EXPECT_EQ(0, cache.replaceAll({node(1), container(11, 1)}));
  EXPECT_EQ((std::vector<std::string>{"ct:update 11", "hw:sync 0 { 1 }", "hw:sync 1 { 11 }"}), takeLog());
  EXPECT_EQ(0, cache.replaceAll({node(1), container(11, 1)}));
  EXPECT_EQ((std::vector<std::string>{"hw:sync 0 { 1 }", "hw:sync 1 { 11 }"}), takeLog());
}

// A database away during a large report fails every container's write, at each retry: the log
// has the run of failures, however many environments and retries, not a line for each.
TEST_F(KXBEnvCacheTest, FailedWritesAreLoggedWhenTheyStartAndWhenEveryOneIsWritten) {
  std::vector<std::string> lines;
  KXB::LogSink::setCaptureHook([&](const KXB::LogRecord& r) {
    if (r.component == "KXBFunctionality") lines.push_back(std::to_string(r.level) + " " + std::string(r.message));
  });
  constexpr int kContainers = 300, kRetries = 3;
  std::vector<KXBEnv> report = {node(1)};
  for (int i = 0; i < kContainers; ++i) report.push_back(container(100 + i, 1));
  containers->insertResult = 1;
  containers->updateResult = 1;
  EXPECT_EQ(1, cache.replaceAll(report));
  for (int i = 0; i < kRetries; ++i) EXPECT_EQ(1, cache.retryFailed());
  const std::vector<std::string> whileFailing = lines;
  containers->updateResult = 0;
  EXPECT_EQ(0, cache.retryFailed());
  KXB::LogSink::setCaptureHook({});

  ASSERT_EQ(1u, whileFailing.size()) << ::testing::PrintToString(whileFailing);
  EXPECT_EQ('3', whileFailing[0][0]) << "a warning, not an error";
  ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
  EXPECT_EQ('4', lines[1][0]);
  EXPECT_NE(std::string::npos, lines[1].find(std::to_string(kContainers * (kRetries + 1)) + " times")) << lines[1];
}

TEST_F(KXBEnvCacheTest, AnUnregisteredUpdaterIsNotCalled) {
  factory.unregisterEnvUpdater(KXG::KXGEnv::type);  // ends it: a call now would be fatal
  EXPECT_EQ(0, cache.putEnv(container(5, 1)));
  EXPECT_EQ(0, cache.replaceAll({node(1), container(5, 1, "changed")}));
  EXPECT_EQ((std::vector<std::string>{"hw:insert 1", "hw:sync 0 { 1 }", "hw:sync 1 { 5 }"}), takeLog());
}

TEST_F(KXBEnvCacheTest, AMovedEnvironmentIsUpdatedBeforeAnySyncAndOneThatFailedIsKeptEverywhere) {
  ASSERT_EQ(0, cache.replaceAll({node(1), node(2), node(3), container(11, 1), container(12, 1), container(13, 3)}));
  takeLog();
  // 12 moves to node 2, 13 to node 2 while its node 3 goes: each is an update in place,
  // written before a sync could take it from below the node it left.
  ASSERT_EQ(0, cache.replaceAll({node(1), node(2), container(11, 1), container(12, 2), container(13, 2)}));
  EXPECT_EQ((std::vector<std::string>{"ct:update 12", "ct:update 13", "hw:sync 0 { 1 2 }", "hw:sync 1 { 11 }",
                                      "hw:sync 2 { 12 13 }"}),
            takeLog());

  // A move whose write fails leaves the rows below the old node: no node's sync takes them.
  containers->updateResult = 1;
  EXPECT_EQ(1, cache.replaceAll({node(1), node(2), container(11, 2), container(12, 2), container(13, 2)}));
  EXPECT_EQ((std::vector<std::string>{"ct:update 11", "hw:sync 0 { 1 2 }", "hw:sync 1 { 11 }",
                                      "hw:sync 2 { 11 12 13 }"}),
            takeLog());
  EXPECT_TRUE(cache.hasFailed());
  // Tried again without a new report: written now, the syncs follow.
  containers->updateResult = 0;
  EXPECT_EQ(0, cache.retryFailed());
  EXPECT_EQ((std::vector<std::string>{"ct:update 11", "hw:sync 0 { 1 2 }", "hw:sync 1 { }", "hw:sync 2 { 11 12 13 }"}),
            takeLog());
  EXPECT_FALSE(cache.hasFailed());
  EXPECT_EQ(0, cache.retryFailed());  // nothing failed: nothing to do
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(KXBEnvCacheTest, ReadersSeeWholeSnapshotsWhileReportsReplaceEachOther) {
  const std::vector<KXBEnv> small = {node(1), container(11, 1)};
  const std::vector<KXBEnv> large = {node(1), container(11, 1), container(12, 1), node(2)};
  cache.replaceAll(small);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!done) {
        const KXBEnvCache::EnvValuesListPtr list = cache.getEnvList();
        const std::size_t size = list->size();
        // A snapshot is one report or the other, never a mix, and never changes.
        if ((size != 2 && size != 4) || (size == 4) != bool(list->getEnv(KXBEID(0, 12))) || list->size() != size)
          ++torn;
      }
    });
  for (int round = 0; round < 200; ++round) cache.replaceAll(round % 2 ? small : large);
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(0, torn);
}

TEST_F(KXBEnvCacheTest, AReportReadAgainstTheCacheSharesWhatDidNotChangeAndHidesNoChange) {
  // What the cache holds as a report gives it.
  std::vector<KXBEnv> held;
  std::string error;
  ASSERT_EQ(0, KXB::KXBEnvReport::parse(KXB::KXBEnvReport::format({node(1), node(2), container(10, 1, "ct")}), held,
                                        error))
      << error;
  ASSERT_EQ(0, cache.replaceAll(held));
  struct Case {
    const char* what;
    KXBEnv container;
    bool same;
  };
  KXBEnv alerted = container(10, 1, "ct");
  alerted.setMaxAlertType(2);
  KXBEnv stopped = container(10, 1, "ct");
  stopped.setStatus(KXB::KXBEnvStatus(3));
  const std::vector<Case> cases = {
      {"unchanged", container(10, 1, "ct"), true},
      {"renamed", container(10, 1, "ct2"), false},
      {"moved", container(10, 2, "ct"), false},
      {"stopped", stopped, false},
      {"alerted", alerted, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KXBEnv> read;
    KXB::KXBEnvReport::PackageLists packages;
    std::vector<std::string> skipped;
    const KXBEnvCache::EnvValuesListPtr snapshot = cache.getEnvList();
    ASSERT_EQ(0, KXB::KXBEnvReport::parse(
                     KXB::KXBEnvReport::format({node(1), node(2), c.container}), read, packages, skipped, error,
                     [&](KXBEnv& env) { KXBEnvCache::shareHeld(env, snapshot->getEnv(env.getEID())); }))
        << error;
    ASSERT_EQ(3u, read.size());
    const KXBEnvCache::EnvSP before = snapshot->getEnv(KXBEID(0, 10));
    EXPECT_EQ(c.same, read[2].getConfig().getMessage() == before->getConfig().getMessage());
    // The nodes did not change: they are the cache's own configurations whatever the case.
    EXPECT_EQ(snapshot->getEnv(KXBEID(0, 1))->getConfig().getMessage(), read[0].getConfig().getMessage());

    std::vector<KXBEnvCache::Change> changes;
    ASSERT_EQ(0, cache.replaceAll(read, &changes));
    EXPECT_EQ(c.same ? 0u : 1u, changes.size());
    ASSERT_EQ(0, cache.replaceAll(held));  // back to where the next case starts
  }
}

}  // namespace
