// The "policym" operator as the host runs it: requests through the router, ticks of its
// timer on the host's loop under a stepped clock, environment-status events from the own
// node's event bus, a fresh database per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "KXBPolicyMOperatorPrototype.h"
#include "kxb/Clock.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventData.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBOperatorRegistry.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestCall.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/LogSink.h"
#include "kxb/PolicyCountingTransport.h"
#include "kxb/PolicyTestFixture.h"

namespace KXB::testing {
namespace {

using Kind = KXBAnswerStatus::Kind;

const KXBEID kSlave{0x5B, 0x1};

using Outcome = KXBTestOutcome;

class PolicyOperatorTest : public PolicyTestFixture {
 protected:
  PolicyOperatorTest() { Clock::setOverride(Clock::clock::from_time_t(1800000000)); }
  ~PolicyOperatorTest() override {
    drainRequests();
    shutdownOperators();
    hostEventLoop().runDue();
    KXBNodeDirectory::instance().shutdown();
    Clock::clearOverride();
  }

  static Outcome call(const std::string& command, const std::string& body, uid_t uid = ::geteuid()) {
    return callOperator("policym", command, body, KXBClientIdentity{uid, ::getegid(), ::getpid()});
  }
  // Starts the operator with this configuration (its timer armed at the clock's now).
  static KXBPolicyMOperatorPrototype& start(const std::string& configuration = "<kxbagent><data/></kxbagent>") {
    KXBMessage message;
    EXPECT_EQ(message.fromText(configuration), 0);
    configureOperators(message);
    auto* op = dynamic_cast<KXBPolicyMOperatorPrototype*>(KXBOperatorRegistry::instance().runningOperator("policym").get());
    EXPECT_NE(op, nullptr);
    return *op;
  }
  static std::string first(const std::string& answer, int id) { return firstElementValue(answer, id); }
  static void tick() {
    Clock::advance(std::chrono::seconds(KXBPolicyMOperatorPrototype::kTickSeconds));
    hostEventLoop().runDue();
  }

  // Slave kSlave with one container whose effective policy is stored; the slave answers
  // every push with an error, which keeps the policy pending, so every push sends it.
  struct BusySlave {
    KXBTempFolder folder{"kxbpolicyop"};
    KXBScriptedNode node{folder.file("slave.sock")};
    boost::intrusive_ptr<PolicyCountingTransport> transport;
    KXBGUID container;
  };
  std::unique_ptr<BusySlave> busySlave() {
    auto busy = std::make_unique<BusySlave>();
    busy->node.script("policysl", "set_effective_policies",
                      {KXBScriptedNode::Behaviour::Answer,
                       "<answer><error><code>1</code><text>busy</text></error></answer>", {}});
    busy->transport = new PolicyCountingTransport(new KXBUnixNodeTransport(busy->node.socketPath()));
    KXBNodeDirectory::instance().addSlave(kSlave, busy->transport);
    makeObjectAs(kSlave.toGUID(), 1);
    busy->container = makeObject(2, kSlave.toGUID());
    EXPECT_EQ(local.generateEffectivePolicy(busy->container), 0);
    return busy;
  }
};

TEST_F(PolicyOperatorTest, AddGetAndAssignThroughTheOperator) {
  const KXBGUID object = makeObject();
  const Outcome added = call("add_policy", "<_1197><_1011>p</_1011><_2284><_2286><_2287>a</_2287><_2288>1</_2288>"
                                           "</_2286></_2284></_1197>");
  ASSERT_EQ(added.status.kind, Kind::Result) << added.text;
  const std::string id = first(added.text, 1010);
  ASSERT_FALSE(id.empty()) << added.text;
  EXPECT_EQ(added.text.find("<ok"), std::string::npos);

  const Outcome read = call("get_policy", "<_1010>" + id + "</_1010>");
  EXPECT_EQ(first(read.text, 1011), "p") << read.text;

  EXPECT_EQ(call("set_policy_assignment", "<_1010>" + object.toString() + "</_1010><_2278><_1010>" + id +
                                              "</_1010><_2281>0</_2281></_2278>")
                .status.kind,
            Kind::Ok);
  const Outcome assigned = call("get_policy_assignment", "<_2285>" + object.toString() + "</_2285>");
  EXPECT_EQ(first(assigned.text, 1010), id) << assigned.text;
  const Outcome effective = call("get_effective_policy", "<_2285>" + object.toString() + "</_2285>");
  EXPECT_NE(effective.text.find("<_2287>a</_2287><_2288>1</_2288>"), std::string::npos) << effective.text;

  // No 2278 clears; an object without assignments answers neither 2278 nor ok.
  EXPECT_EQ(call("set_policy_assignment", "<_1010>" + object.toString() + "</_1010>").status.kind, Kind::Ok);
  const Outcome none = call("get_policy_assignment", "<_2285>" + object.toString() + "</_2285>");
  EXPECT_EQ(none.status.kind, Kind::Result);
  EXPECT_EQ(none.text.find("_2278"), std::string::npos) << none.text;
  EXPECT_EQ(none.text.find("<ok"), std::string::npos) << none.text;
}

TEST_F(PolicyOperatorTest, ReadFailureTable) {
  const struct Case {
    const char* command;
    const char* body;
    const char* text;
  } cases[] = {
      {"add_policy", "", "can't read policy"},
      {"add_policy", "<_1197><_1010>x</_1010></_1197>", "can't read policy"},
      {"remove_policy", "", "can't read policy id list"},
      {"get_policy", "<_1010>x</_1010>", "can't read policy id"},
      {"set_policy", "", "can't read policy"},
      {"get_policy_assignment", "", "object_id not specified or invalid"},
      {"set_policy_assignment", "<_2278/>", "id not specified or invalid"},
      {"set_policy_assignment", "<_1010>00000000-0000-0000-0000-000000000001</_1010><_2278><_2281>1</_2281></_2278>",
       "assignment_policy not specified or invalid"},
      {"get_effective_policy", "<_2285>x</_2285>", "object_id not specified or invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const Outcome outcome = call(c.command, c.body);
    EXPECT_EQ(outcome.status.kind, Kind::Error);
    EXPECT_EQ(outcome.status.code, 400);
    EXPECT_NE(outcome.status.text.find(c.text), std::string::npos) << outcome.status.text;
  }
}

TEST_F(PolicyOperatorTest, ARefusalAnswersTheTablesTextAloneAndStillArmsThePush) {
  KXBPolicyMOperatorPrototype& op = start();
  tick();  // the first tick pushes and restarts the countdown
  EXPECT_GT(op.countdown(), 1);
  const Outcome failed = call("get_policy", "<_1010>00000000-0000-0000-0000-000000000001</_1010>");
  EXPECT_EQ(failed.status.code, 10401);
  const Outcome refused = call("add_policy", "<_1197/>", 4242424);
  EXPECT_EQ(refused.status.code, 414);
  const Outcome generic = call("remove_policy", "<_1010>00000000-0000-0000-0000-000000000001</_1010>", 4242424);
  EXPECT_EQ(refused.status.text, generic.status.text);
  EXPECT_EQ(refused.status.text.find("00000000"), std::string::npos) << refused.status.text;
  EXPECT_EQ(op.countdown(), 0);  // a failing modification still brings the push forward
}

TEST_F(PolicyOperatorTest, DisconnectTakesTheTimerOffTheLoop) {
  const std::size_t before = hostEventLoop().handlerCount();
  KXBPolicyMOperatorPrototype& op = start();
  EXPECT_EQ(hostEventLoop().handlerCount(), before + 1);
  tick();
  EXPECT_EQ(op.countdown(), 60);  // armed: the first tick came one tick after init
  drainRequests();
  shutdownOperators();
  EXPECT_EQ(hostEventLoop().handlerCount(), before);
  tick();  // nothing left to call into the operator that is gone
}

// Creation events are noted and computed together at the next tick, from the place of
// each environment in the tree; an environment removed before the tick, or one whose row
// is not there, costs nothing and logs no error.
TEST_F(PolicyOperatorTest, CreationEventsAreComputedTogetherAtTheNextTick) {
  std::vector<std::string> errors;
  LogSink::setCaptureHook([&](const LogRecord& record) {
    if (record.level <= 1) errors.emplace_back(record.message);
  });
  const auto publish = [](const KXBGUID& object, int now, int before) {
    KXBEnvStatusEvent event;
    event.eid = KXBEID(object);
    event.newStatus = KXBEnvStatus(now);
    event.oldStatus = KXBEnvStatus(before);
    KXBMessage message("events");
    ASSERT_EQ(KXBEnvStatusEvent::writeMessage(message, event), 0);
    KXBEventBus::local().publish(KXBEnvStatusEvent::subscriptionName, message);
    hostEventLoop().runDue();
  };
  KXBPolicyMOperatorPrototype& op = start();
  const KXBGUID node = makeObject(1);
  assign(node, {{makePolicy({{"a", "1"}}), 0}});
  const KXBGUID first = makeObject(2, node), second = makeObject(2, node), already = makeObject(2, node),
                removed = makeObject(2, node), missing(0x99, 0x99);
  publish(already, 5, 3);  // existed before: nothing
  publish(first, 3, 2);
  publish(second, 6, 0);
  publish(removed, 6, 0);
  publish(removed, 0, 6);
  publish(missing, 6, 0);
  EXPECT_FALSE(stored(first).first.isValid()) << "computed at the tick, not per event";
  EXPECT_EQ(op.pending().size(), 3u);

  tick();
  EXPECT_EQ(effective(first), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(effective(second), (Effective{{"a", {"1", 0}}}));
  EXPECT_FALSE(stored(already).first.isValid());
  EXPECT_FALSE(stored(removed).first.isValid());
  EXPECT_EQ(op.pending(), (std::map<KXBEID, unsigned>{{KXBEID(missing), 59}}));
  publish(missing, 0, 6);  // its removal
  EXPECT_TRUE(op.pending().empty());
  LogSink::setCaptureHook(nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Disconnected, the operator hears no more events.
  drainRequests();
  shutdownOperators();
  const KXBGUID late = makeObject(2, node);
  publish(late, 3, 0);
  tick();
  EXPECT_FALSE(stored(late).first.isValid());
}

// The report is read before the operator listens, and the host may be down while
// environments come and move: its start computes, in one pass, every effective policy
// that is missing or no longer what the tree gives, and leaves the right ones alone.
TEST_F(PolicyOperatorTest, TheStartComputesMissingAndStaleEffectivePolicies) {
  const KXBGUID node = makeObject(1, getGlobalScope());
  assign(node, {{makePolicy({{"a", "1"}}), 0}});
  const KXBGUID right = makeObject(2, node);
  ASSERT_EQ(local.generateEffectivePolicy(right), 0);
  const KXBGUID unset = makeObject(2, node), stale = makeObject(2, node);
  {
    KXBRdbmsTran tran;
    KXBPolicyCommon::saveEffectivePolicy(tran, stale, {{"a", {"from its old node", 0}}});
    tran.commit();
  }
  const KXBGUID rightId = stored(right).first;

  start();
  EXPECT_EQ(effective(unset), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(effective(stale), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(stored(right).first, rightId) << "an effective policy that is right is not written again";
}

TEST_F(PolicyOperatorTest, ARequestInTheMiddleOfAPushKeepsTheNextTicksPush) {
  const std::unique_ptr<BusySlave> busy = busySlave();
  const boost::intrusive_ptr<PolicyCountingTransport>& slave = busy->transport;
  const KXBGUID below = busy->container;
  KXBPolicyMOperatorPrototype& op = start();

  // The first tick's push: a modifying request is answered on the worker while it sends.
  bool requested = false;
  slave->beforeSend = [&] {
    if (std::exchange(requested, true)) return;
    EXPECT_EQ(call("set_policy_assignment", "<_1010>" + below.toString() + "</_1010>").status.kind, Kind::Ok);
  };
  tick();
  ASSERT_TRUE(requested);
  EXPECT_EQ(slave->sent(), 1u);
  EXPECT_EQ(op.countdown(), 0);  // the request's push is still due
  tick();
  EXPECT_EQ(slave->sent(), 2u);
  EXPECT_EQ(op.countdown(), 60);
}

TEST(PolicyOperatorEvents, EventFilterTable) {
  const struct Case {
    int now, before;
    bool creation;
  } cases[] = {{3, 2, true}, {5, 0, true}, {3, 3, false}, {2, 1, false}, {0, 5, false}, {7, 4, false}, {-1, 2, false}};
  for (const Case& c : cases) {
    KXBEnvStatusEvent event;
    event.newStatus = KXBEnvStatus(c.now);
    event.oldStatus = KXBEnvStatus(c.before);
    EXPECT_EQ(KXBPolicyMOperatorPrototype::isCreation(event), c.creation) << c.now << " from " << c.before;
  }
}

TEST_F(PolicyOperatorTest, PendingMapLifecycle) {
  KXBPolicyMOperatorPrototype& op = start();
  const KXBGUID made = makeObject();
  const KXBEID existing(made), missing(KXBGUID(0x99, 0x99)), forgotten(KXBGUID(0x97, 0x97));
  op.handleStartup(existing);
  op.handleStartup(missing);
  op.handleStartup(forgotten);
  op.handleRemoval(forgotten);
  EXPECT_EQ(op.pending(), (std::map<KXBEID, unsigned>{{existing, 60}, {missing, 60}}));

  op.handleTimeout();  // existing: computed and gone; missing: one try less
  EXPECT_TRUE(stored(made).first.isValid());
  EXPECT_EQ(op.pending(), (std::map<KXBEID, unsigned>{{missing, 59}}));
  op.handleStartup(missing);  // noted again: its full count
  EXPECT_EQ(op.pending().at(missing), 60u);
  makeObjectAs(missing.toGUID(), 2);
  op.handleTimeout();  // there now: computed and gone
  EXPECT_TRUE(op.pending().empty());
  EXPECT_TRUE(stored(missing.toGUID()).first.isValid());
  op.handleStartup(KXBEID(0x98, 0x98));
  for (int i = 0; i < 59; ++i) op.handleTimeout();
  EXPECT_EQ(op.pending().size(), 1u);
  op.handleTimeout();
  EXPECT_TRUE(op.pending().empty());  // looked for 60 ticks, then dropped
}

TEST_F(PolicyOperatorTest, PushScheduleTable) {
  const std::unique_ptr<BusySlave> busy = busySlave();
  KXBScriptedNode& node = busy->node;
  const boost::intrusive_ptr<PolicyCountingTransport>& slave = busy->transport;
  const KXBGUID below = busy->container;

  const struct Case {
    const char* what;
    const char* configuration;
    std::vector<int> countdowns;  // after each tick
  } cases[] = {
      {"default: the first tick, then every 60th",
       "<kxbagent><data/></kxbagent>", {60, 59, 58}},
      {"7 seconds: every tick", "<kxbagent><data><policym><configuration><replication_timeout>7"
                                "</replication_timeout></configuration></policym></data></kxbagent>", {1, 1, 1}},
      {"no readable key: every tick", "<kxbagent><data><policym><configuration/></policym></data></kxbagent>",
       {0, 0, 0}},
      {"20 seconds", "<kxbagent><data><policym><configuration><replication_timeout>20"
                     "</replication_timeout></configuration></policym></data></kxbagent>", {4, 3, 2, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drainRequests();
    shutdownOperators();
    KXBPolicyMOperatorPrototype& op = start(c.configuration);
    std::vector<int> seen;
    for (std::size_t i = 0; i < c.countdowns.size(); ++i) {
      tick();
      seen.push_back(op.countdown());
    }
    EXPECT_EQ(seen, c.countdowns);
  }
  // A modifying request brings the push to the next tick.
  drainRequests();
  shutdownOperators();
  KXBPolicyMOperatorPrototype& op = start();
  tick();
  EXPECT_EQ(op.countdown(), 60);
  // The cases above pushed too: only a request counted from here is this push's.
  const std::size_t before = slave->sent();
  call("set_policy_assignment", "<_1010>" + below.toString() + "</_1010>");
  EXPECT_EQ(op.countdown(), 0);
  tick();
  EXPECT_EQ(op.countdown(), 60);
  EXPECT_EQ(slave->sent(), before + 1);
  EXPECT_TRUE(node.waitForCalls(before + 1));
}

}  // namespace
}  // namespace KXB::testing
