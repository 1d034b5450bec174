// "kxbpkgmonitor" as the host runs it: the real MNRelay.so, the host's event loop stepped
// by the test on a set clock, slaves as scripted nodes on Unix sockets, the catalogue in a
// fresh database per test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "MirrorTestRows.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEvent.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGPackageKXTemplateReader.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/KX_TemplateTechnology.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "sqbind/ASCursor.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB {
namespace {

using namespace std::chrono_literals;
using B = KXBScriptedNode::Behaviour;

const KXBEID kManagementNode{0x4D4E, 1};
const KXBEID kSlave{0x5A, 1};        // runs containers
const KXBEID kVmSlave{0x5A, 2};      // runs virtual machines only
const KXBEID kLateSlave{0x5A, 3};    // runs containers, not in the group at start

KXBEnv node(const KXBEID& eid, const char* kind) {
  auto config = std::make_unique<KXBMessage>("configuration");
  std::unique_ptr<KXBMessageIterator> it(config->getIterator());
  it->putValue(kind, KXBEnvConfig::kChildTypesElement);
  return KXBEnv(KXBEnv::type, eid, EID_INVALID, KXBEnvStatus(6), KXBVEnvConfig(KXBEnvConfig(std::move(config))));
}

KXG::KXGPackageKXTemplate templatePackage(const std::string& name, bool osTemplate) {
  KXG::KXGPackageKXTemplate p;
  p.name = name;
  p.version = "1.0";
  p.os = KXBOS("Linux", osTemplate ? nullptr : "centos-7", nullptr, nullptr);
  p.arch = "x86_64";
  p.osTemplate = osTemplate;
  return p;
}

std::string package(const KXG::KXGPackageKXTemplate& p) {
  KXBMessage holder("holder");
  std::unique_ptr<KXBMessageIterator> it(holder.getIterator());
  KXG::writePackageKXTemplate(*it, 1295, p);
  const std::string text = holder.toText();
  return text.substr(std::string("<holder>").size(), text.size() - std::string("<holder></holder>").size());
}

std::string package(const std::string& name, bool osTemplate) { return package(templatePackage(name, osTemplate)); }

// A package of another kind than a container template, as a node may list it.
const std::string kForeignPackage = "<_1295 type=\"rpm_package\"><name>bash</name><version>5</version></_1295>";

// The catalogue's rows of every table but the deployments.
int catalogueRows() {
  using namespace mirror_test;
  return count<KX_Template>() + count<KX_OSTemplate>() + count<KX_ApplicationTemplate>() +
         count<KX_TemplateVersion>() + count<KX_TemplateTechnology>();
}

// The two forms of the answer's list: typed items under 1915, or items holding a package.
std::string typedAnswer(const std::string& items) { return "<answer><_1412><_1915>" + items + "</_1915></_1412></answer>"; }
std::string wrappedAnswer(const std::string& item) { return "<answer><_1412><_1295>" + item + "</_1295></_1412></answer>"; }
std::string errorAnswer(int code) {
  return "<answer><error><code>" + std::to_string(code) + "</code><text>no</text></error></answer>";
}

int deploymentsOf(const KXBEID& eid) {
  KXBRdbmsTran tran;
  KX_TemplateDeployment row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.node) == guidToRDBMSGuid(eid.toGUID()));
  int n = 0;
  while (cursor.Fetch()) ++n;
  return n;
}

class PackageListMonitor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so"); }
  static void TearDownTestSuite() { delete plugIn_; }

  PackageListMonitor() {
    Clock::setOverride(Clock::time_point(std::chrono::seconds(1'800'000'000)));
    KXBNodeDirectory::instance().setLocalEID(kManagementNode);
    for (const auto& [eid, kind] : {std::pair{kManagementNode, "taluvenco"}, std::pair{kSlave, "taluvenco"},
                                    std::pair{kVmSlave, "hemiradix"}, std::pair{kLateSlave, "taluvenco"}})
      envCache()->putEnv(node(eid, kind));
    enterGroup(false);
  }
  ~PackageListMonitor() override {
    stop();
    KXBNodeDirectory::instance().shutdown();
    hostEventLoop().runDue();
    Clock::clearOverride();
  }

  void enterGroup(bool withLateSlave) {
    transports_.clear();
    const auto add = [&](const KXBEID& eid, const KXBScriptedNode& node) {
      transports_.emplace_back(new KXBUnixNodeTransport(node.socketPath()));
      KXBNodeDirectory::instance().addSlave(eid, transports_.back());
    };
    add(kSlave, slave_);
    add(kVmSlave, vmSlave_);
    if (withLateSlave) add(kLateSlave, lateSlave_);
  }
  void start() {
    // The performance collector of the same plug-in asks the slaves too; not within a test.
    KXBMessage configuration;
    configuration.fromText(
        "<kxbagent><data><kxbmasterhistoryperfslavecollector><configuration><tick_period>86400</tick_period>"
        "</configuration></kxbmasterhistoryperfslavecollector></data></kxbagent>");
    configureOperators(configuration);
    hostEventLoop().runDue();  // the first pass is due at once
  }
  void stop() {
    drainRequests();
    shutdownOperators();
  }
  // Lets every request in flight end (answered, or cancelled when the node is silent) and
  // its outcome run, then puts the group back.
  void settle(bool withLateSlave = false) {
    for (const auto& transport : transports_) transport->waitForIdle(silent_ ? 200ms : 10s);
    KXBNodeDirectory::instance().shutdown();
    hostEventLoop().runDue();
    enterGroup(withLateSlave);
  }
  // The next 15-second pass with its outcomes.
  void nextPass(bool withLateSlave = false) {
    Clock::advance(15s);
    hostEventLoop().runDue();
    settle(withLateSlave);
  }
  static void publishStatus(const KXBEID& eid, int state, int detail, const KXBEID& parent = EID_INVALID) {
    KXBEnvStatusEvent event;
    event.eid = eid;
    event.parent = parent;
    event.newStatus = KXBEnvStatus(state, detail);
    KXBMessage message("events");
    ASSERT_EQ(KXBEnvStatusEvent::writeMessage(message, event), 0);
    KXBEventBus::local().publish(KXBEnvStatusEvent::subscriptionName, message);
    hostEventLoop().runDue();
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbpkgmon"};
  KXBScriptedNode slave_{folder_.file("slave.sock")};
  KXBScriptedNode vmSlave_{folder_.file("vmslave.sock")};
  KXBScriptedNode lateSlave_{folder_.file("late.sock")};
  std::vector<boost::intrusive_ptr<KXBUnixNodeTransport>> transports_;
  bool silent_ = false;  // a node keeps its answer: settle cancels instead of waiting long
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* PackageListMonitor::plugIn_ = nullptr;

TEST_F(PackageListMonitor, ASlaveIsAskedUntilItAnswersWellOrSays312) {
  const std::string list = package("centos-7", true) + package("mysql", false);
  const struct Case {
    const char* what;
    KXBScriptedNode::Script script;
    bool askedAgain;
    int deployments;  // the node's rows after the answer; only a list that reads replaces them
  } cases[] = {
      {"the list, typed items", {B::Answer, typedAnswer(list), {}}, false, 2},
      {"the list, wrapped items", {B::Answer, wrappedAnswer(package("centos-7", true)), {}}, false, 1},
      {"a foreign package adds nothing", {B::Answer, typedAnswer(kForeignPackage + package("centos-7", true)), {}},
       false, 1},
      {"a foreign package in the wrapped form", {B::Answer, wrappedAnswer(kForeignPackage), {}}, false, 0},
      {"the list again", {B::Answer, typedAnswer(package("centos-7", true)), {}}, false, 1},
      {"312 ends the attempts", {B::Answer, errorAnswer(312), {}}, false, 1},
      {"another error", {B::Answer, errorAnswer(500), {}}, true, 1},
      {"no list in the answer", {B::Answer, "<answer><ok/></answer>", {}}, true, 1},
      {"a package that does not read", {B::Answer, typedAnswer("<_1295><version>1</version></_1295>"), {}}, true, 1},
      {"an item without its package", {B::Answer, wrappedAnswer("<name>x</name>"), {}}, true, 1},
      {"garbage (-5)", {B::Garbage, "", {}}, true, 1},
      {"closed mid-answer (-5)", {B::CloseMidAnswer, "", {}}, true, 1},
      {"no answer until cancelled (-3)", {B::Silent, "", {}}, true, 1},
      {"an empty list deletes the node's rows", {B::Answer, "<answer><_1412/></answer>", {}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slave_.script("kxgpkgmonitor", "synchronize_slave", c.script);
    silent_ = c.script.behaviour == B::Silent;
    const std::size_t before = slave_.calls().size();
    start();
    ASSERT_TRUE(slave_.waitForCalls(before + 1));  // received before a silent node's request is cancelled
    settle();
    ASSERT_EQ(slave_.calls().size(), before + 1);
    EXPECT_EQ(slave_.calls().back(), "<synchronize_slave operator=\"kxgpkgmonitor\"/>");
    EXPECT_EQ(deploymentsOf(kSlave), c.deployments);
    slave_.script("kxgpkgmonitor", "synchronize_slave", {B::Answer, errorAnswer(500), {}});
    silent_ = false;
    nextPass();
    nextPass();
    EXPECT_EQ(slave_.calls().size(), before + 1 + (c.askedAgain ? 2 : 0));
    stop();
  }
  // Two templates and their versions, nothing of the foreign package.
  EXPECT_EQ(catalogueRows(), 6);
  // Neither the management node (its list comes as events) nor a slave without containers
  // was ever asked.
  EXPECT_TRUE(vmSlave_.calls().empty());
}

TEST_F(PackageListMonitor, ANodeThatCannotBeReachedStaysMarked) {
  KXBTempFolder nobody{"kxbnobody"};
  KXBNodeDirectory::instance().addSlave(kSlave, new KXBUnixNodeTransport(nobody.file("none.sock")));
  start();
  hostEventLoop().runDue();
  enterGroup(false);  // reachable from now on
  slave_.script("kxgpkgmonitor", "synchronize_slave", {B::Answer, typedAnswer(package("centos-7", true)), {}});
  nextPass();
  EXPECT_EQ(slave_.calls().size(), 1u);
  EXPECT_EQ(deploymentsOf(kSlave), 1);
}

TEST_F(PackageListMonitor, ADatabaseFailureWhileApplyingTheAnswerKeepsTheNodeMarked) {
  const auto renameDeployments = [](const char* sql) {
    KXBRdbmsTran tran;
    tran->Execute(sql);
    tran.commit();
  };
  slave_.script("kxgpkgmonitor", "synchronize_slave", {B::Answer, typedAnswer(package("centos-7", true)), {}});
  renameDeployments("RENAME TABLE KX_TemplateDeployment TO KX_TemplateDeployment_away");
  start();
  settle();
  renameDeployments("RENAME TABLE KX_TemplateDeployment_away TO KX_TemplateDeployment");
  EXPECT_EQ(deploymentsOf(kSlave), 0);
  nextPass();  // asked again, and now the list is applied
  EXPECT_EQ(slave_.calls().size(), 2u);
  EXPECT_EQ(deploymentsOf(kSlave), 1);
}

TEST_F(PackageListMonitor, StatusEventsAddAndRemoveNodes) {
  // Every answer fails, so a node in the table is asked at every pass.
  for (KXBScriptedNode* node : {&slave_, &lateSlave_})
    node->script("kxgpkgmonitor", "synchronize_slave", {B::Answer, errorAnswer(500), {}});
  start();
  settle(true);
  ASSERT_EQ(slave_.calls().size(), 1u);
  const struct Case {
    const char* what;
    KXBEID eid;
    int state;
    int detail;
    KXBEID parent;
    bool slaveAsked;  // at the next pass
    bool lateAsked;
  } cases[] = {
      {"a container's stop (it has a parent)", kSlave, 0, 0, kManagementNode, true, false},
      {"state 1 with a second value", kSlave, 1, 3, EID_INVALID, true, false},
      {"a running node that runs containers joins", kLateSlave, 6, 0, EID_INVALID, true, true},
      {"running again changes nothing", kLateSlave, 6, 0, EID_INVALID, true, true},
      {"state 1 without a second value removes", kSlave, 1, 0, EID_INVALID, false, true},
      {"a node without containers never joins", kVmSlave, 6, 0, EID_INVALID, false, true},
      {"state 8 removes", kLateSlave, 8, 0, EID_INVALID, false, false},
      {"the node comes back running", kSlave, 6, 0, EID_INVALID, true, false},
      {"state 0 removes", kSlave, 0, 0, EID_INVALID, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t slaveBefore = slave_.calls().size();
    const std::size_t lateBefore = lateSlave_.calls().size();
    publishStatus(c.eid, c.state, c.detail, c.parent);
    nextPass(true);
    EXPECT_EQ(slave_.calls().size(), slaveBefore + (c.slaveAsked ? 1 : 0));
    EXPECT_EQ(lateSlave_.calls().size(), lateBefore + (c.lateAsked ? 1 : 0));
  }
  EXPECT_TRUE(vmSlave_.calls().empty());
}

TEST_F(PackageListMonitor, TheManagementNodesOwnChangesAreAppliedAsTheyCome) {
  start();
  const auto publish = [](int action, const std::string& items) {
    KXBMessage message;
    ASSERT_EQ(message.fromText("<events><_1307><package_list_modification type=\"package_list_modification\">"
                               "<_1317>" + std::to_string(action) + "</_1317><_1311>" + kManagementNode.toString() +
                               "</_1311>" + items + "</package_list_modification></_1307></events>"), 0);
    KXBEventBus::local().publish(KXBPackageListModificationData::subscriptionName, message);
    hostEventLoop().runDue();
  };
  const auto deployment = [] {
    const std::vector<KX_TemplateDeployment> rows = mirror_test::rows<KX_TemplateDeployment>();
    return rows.size() != 1 ? std::string("rows: ") + std::to_string(rows.size())
                            : std::to_string(rows[0].flag3.Get()) + " " + std::to_string(rows[0].flag4.Get()) + " " +
                                  rows[0].text5.Get();
  };
  publish(0, "");
  EXPECT_EQ(deploymentsOf(kManagementNode), 0);

  // The package's second and third flags and its fifth text land in the deployment row;
  // an update changes the flags.
  KXG::KXGPackageKXTemplate centos = templatePackage("centos-7", true);
  centos.secondFlag = true;
  centos.fifthText = "from the node";
  publish(KXBPackageListModificationData::Add, package(centos));
  EXPECT_EQ(deploymentsOf(kManagementNode), 1);
  EXPECT_EQ(deployment(), "1 0 from the node");
  centos.secondFlag = false;
  centos.thirdFlag = true;
  publish(KXBPackageListModificationData::Update, package(centos));
  EXPECT_EQ(deployment(), "0 1 from the node");

  // A package of another kind changes no table, whatever the action.
  const int catalogue = catalogueRows();
  for (int action : {KXBPackageListModificationData::Add, KXBPackageListModificationData::Update,
                     KXBPackageListModificationData::Remove}) {
    publish(action, kForeignPackage);
    EXPECT_EQ(catalogueRows(), catalogue) << action;
    EXPECT_EQ(deployment(), "0 1 from the node") << action;
  }
}

TEST_F(PackageListMonitor, AfterDisconnectNothingReachesTheMonitor) {
  slave_.script("kxgpkgmonitor", "synchronize_slave", {B::Silent, "", {}});
  silent_ = true;
  start();
  ASSERT_TRUE(slave_.waitForCalls(1));
  stop();  // a request still in flight
  settle(true);  // its outcome arrives after disconnect and finds nothing to do
  publishStatus(kLateSlave, 6, 0);
  Clock::advance(60s);
  hostEventLoop().runDue();
  settle(true);
  EXPECT_EQ(slave_.calls().size(), 1u);
  EXPECT_TRUE(lateSlave_.calls().empty());
  EXPECT_EQ(hostEventLoop().handlerCount(), 0u);
}

}  // namespace
}  // namespace KXB
