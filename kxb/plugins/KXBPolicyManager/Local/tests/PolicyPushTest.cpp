// The push of pending effective policies to the policy slaves: batches by rule count, one
// request per batch to each slave that has pending policies below it, and the sync
// counters the answers set; the slaves' agent against a scripted slave.
#include <algorithm>
#include <chrono>
#include <thread>

#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicySlAgent.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/PolicyCountingTransport.h"
#include "kxb/PolicySaveDataHandler.h"
#include "kxb/PolicyTestFixture.h"

namespace KXB::testing {
namespace {

const KXBEID kSlave{0x5A, 0x1};
const KXBEID kOtherSlave{0x5A, 0x2};

// Occurrences of needle in text.
std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

class PolicyPushTest : public PolicyTestFixture {
 protected:
  PolicyPushTest() {
    KXBNodeDirectory::instance().addSlave(kSlave, slave_);
    makeObjectAs(kSlave.toGUID(), 1);
  }
  ~PolicyPushTest() override {
    KXBNodeDirectory::instance().shutdown();
    access_->close();
  }

  // An object below slave (in ascending id order by serial) with a stored effective
  // policy of that many rules.
  KXBGUID pendingBelow(const KXBEID& slave, std::uint64_t serial, int rules) {
    const KXBGUID object = makeObjectAs(KXBGUID(slave.second(), serial), 2, slave.toGUID());
    Effective map;
    for (int i = 0; i < rules; ++i) map["rule" + std::to_string(i)] = {"v", 0};
    KXBRdbmsTran tran;
    KXBPolicyCommon::saveEffectivePolicy(tran, object, map);
    tran.commit();
    return object;
  }

  // Runs the loop until every object's counter is expected (bounded; false when not).
  bool waitForCounters(const std::vector<KXBGUID>& objects, int expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      loop_.runDue();
      bool all = true;
      for (const KXBGUID& object : objects) all = all && stored(object).second == expected;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  KXBTempFolder folder_{"kxbpolicypush"};
  KXBScriptedNode node_{folder_.file("slave.sock")};
  boost::intrusive_ptr<PolicyCountingTransport> slave_{
      new PolicyCountingTransport(new KXBUnixNodeTransport(node_.socketPath()))};
  KXBEventLoop loop_;
  boost::intrusive_ptr<KXBLocalAccess> access_{new KXBLocalAccess(loop_)};
  TestPolicyMLocal pusher{access_};
};

TEST_F(PolicyPushTest, BatchingTable) {
  const struct Case {
    const char* what;
    std::vector<int> rules;  // per effective policy, in object order
    // (policies, rules) per request, sorted: requests may arrive in any order.
    std::vector<std::pair<std::size_t, std::size_t>> batches;
  } cases[] = {
      {"300 rules in one batch", {100, 100, 100}, {{3, 300}}},
      {"closes after the policy that passes 300", {200, 101, 5}, {{1, 5}, {2, 301}}},
      {"one policy of 301 rules alone", {301, 1}, {{1, 1}, {1, 301}}},
      {"policies without rules count nothing", {0, 0, 300}, {{3, 300}}},
  };
  std::uint64_t serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KXBGUID> objects;
    for (int rules : c.rules) objects.push_back(pendingBelow(kSlave, ++serial, rules));
    const std::size_t before = node_.calls().size();
    ASSERT_EQ(pusher.updateSlaves(), 0) << getErrorMessage();
    ASSERT_TRUE(waitForCounters(objects, -1));
    const std::vector<std::string> calls = node_.calls();
    std::vector<std::pair<std::size_t, std::size_t>> batches;
    for (std::size_t i = before; i < calls.size(); ++i)
      batches.emplace_back(countOf(calls[i], "<_2289"), countOf(calls[i], "<_2286"));
    std::sort(batches.begin(), batches.end());
    EXPECT_EQ(batches, c.batches);
  }
  // Everything is synchronised now: nothing more is sent. A request leaves the slave's
  // transport before updateSlaves returns, though the node may log it later.
  const std::size_t before = slave_->sent();
  ASSERT_EQ(pusher.updateSlaves(), 0);
  EXPECT_EQ(slave_->sent(), before);
}

TEST_F(PolicyPushTest, OneSlavesFailureLeavesTheOthersTheirs) {
  KXBTempFolder nowhere{"kxbpolicynone"};
  KXBNodeDirectory::instance().addSlave(kOtherSlave, new KXBUnixNodeTransport(nowhere.file("none.sock")));
  makeObjectAs(kOtherSlave.toGUID(), 1);
  const KXBGUID lost = pendingBelow(kOtherSlave, 1, 2);
  const KXBGUID reached = pendingBelow(kSlave, 1, 2);
  ASSERT_EQ(pusher.updateSlaves(), 0) << getErrorMessage();
  EXPECT_TRUE(waitForCounters({reached}, -1));
  EXPECT_TRUE(waitForCounters({lost}, 1));  // one failed attempt; pending still
  EXPECT_EQ(node_.calls().size(), 1u);
}

TEST_F(PolicyPushTest, APushThatBreaksOffOnOneSlaveStillReachesTheSlavesAfterIt) {
  // The first slave of the group's order: a database failure while its batch goes out.
  const KXBEID failing{0x5A, 0x0};
  boost::intrusive_ptr<PolicyCountingTransport> broken{
      new PolicyCountingTransport(new KXBUnixNodeTransport(node_.socketPath()))};
  broken->beforeSend = [] {
    KXBRdbmsTran tran;
    tran->Execute("SELECT 1 FROM NoSuchTable");
  };
  KXBNodeDirectory::instance().addSlave(failing, broken);
  makeObjectAs(failing.toGUID(), 1);
  const KXBGUID stuck = pendingBelow(failing, 1, 2);
  const KXBGUID reached = pendingBelow(kSlave, 1, 2);
  EXPECT_EQ(pusher.updateSlaves(), PolicyCode::kInternal);  // the first failure's code
  EXPECT_EQ(broken->sent(), 1u);
  EXPECT_EQ(slave_->sent(), 1u);
  EXPECT_TRUE(waitForCounters({reached}, -1));
  EXPECT_EQ(stored(stuck).second, 0);  // still pending: the next push sends it again
}

TEST_F(PolicyPushTest, ErrorAnswersCountAttempts) {
  node_.script("policysl", "set_effective_policies",
               {KXBScriptedNode::Behaviour::Answer, "<answer><error><code>1</code><text>busy</text></error></answer>", {}});
  const KXBGUID object = pendingBelow(kSlave, 1, 1);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_EQ(pusher.updateSlaves(), 0);
    EXPECT_TRUE(waitForCounters({object}, attempt));
  }
}

TEST_F(PolicyPushTest, TheSlavesAgentReadsAnEffectivePolicy) {
  node_.script("policysl", "get_effective_policy",
               {KXBScriptedNode::Behaviour::Answer,
                "<answer><_2286><_2287>a</_2287><_2288>1</_2288></_2286><_2286><_2287>b</_2287><_2288></_2288></_2286>"
                "</answer>",
                {}});
  KXBPolicySlAgent agent(kSlave, access_);
  std::map<std::string, std::string> rules;
  EXPECT_EQ(agent.getEffectivePolicy(&rules, KXBGUID(3, 4)), 0);
  EXPECT_EQ(rules, (Rules{{"a", "1"}, {"b", ""}}));
  ASSERT_EQ(node_.calls().size(), 1u);
  EXPECT_NE(node_.calls().front().find(KXBGUID(3, 4).toString()), std::string::npos);
}

TEST(PolicySyncCounter, CounterTable) {
  KXBTestDatabase db;
  const KXBGUID object(0x77, 1);
  {
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(object);
    row.type = 2;
    tran->Insert(row);
    tran.commit();
  }
  const auto save = [&] {
    KXBRdbmsTran tran;
    const KXBGUID id = KXBPolicyCommon::saveEffectivePolicy(tran, object, {});
    tran.commit();
    return id;
  };
  const auto counter = [&] {
    KXBRdbmsTran tran;
    EffectivePolicyAssignment row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.object) == guidToRDBMSGuid(object));
    return cursor.Fetch() ? row.syncCount.Get() : -99;
  };
  const KXBGUID id = save();
  const struct Step {
    int failed;
    int result;
    int counter;
  } steps[] = {{1, 0, 1}, {1, 0, 2}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}};
  for (const Step& s : steps) {
    EXPECT_EQ(PolicySaveDataHandler({id}).saveSyncCount(s.failed), s.result);
    EXPECT_EQ(counter(), s.counter);
  }
  // A newer version is not the older one's: neither answer reaches it.
  const KXBGUID newer = save();
  EXPECT_EQ(PolicySaveDataHandler({id}).saveSyncCount(0), 0);
  EXPECT_EQ(counter(), 0);
  // An error answer for a vanished row fails the whole batch: the newer one keeps its count.
  EXPECT_NE(PolicySaveDataHandler({id, newer}).saveSyncCount(1), 0);
  EXPECT_EQ(counter(), 0);
}

}  // namespace
}  // namespace KXB::testing
