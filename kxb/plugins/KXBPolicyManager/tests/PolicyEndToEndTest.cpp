// Policies through the real kxbagent (with KXBPolicyManager) and the real kxbctl, with a
// scripted policy slave in the group: define a policy, assign it to a container below the
// slave, read the effective policy, and see it pushed to the slave at the next tick; the
// steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;

const KXB::KXBGUID kSlave(0x0a1b2c3d00004000ULL, 0x8000000000000002ULL);
const KXB::KXBGUID kContainer(0x0a1b2c3d00004000ULL, 0x8000000000000010ULL);

class PolicyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    insert(kSlave, 1, KXB::KXBGUID());
    insert(kContainer, 2, kSlave);
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(
        database_.settings(), {"KXBPolicyManager"},
        groupSection("0a1b2c3d-0000-4000-8000-000000000001", kSlave.toString(), slave_.socketPath()) + "<data/>"));
  }

  static void insert(const KXB::KXBGUID& id, int type, const KXB::KXBGUID& parent) {
    KXB::KXBRdbmsTran tran;
    BaseObject row;
    row.id = KXB::guidToRDBMSGuid(id);
    row.type = type;
    if (parent.isValid()) row.parent = KXB::guidToRDBMSGuid(parent);
    tran->Insert(row);
    tran.commit();
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("policym", command, body);
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbpolicy"};
  KXB::KXBScriptedNode slave_{folder_.file("slave.sock")};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(PolicyEndToEndTest, DefineAssignReadAndPushAPolicy) {
  const KXB::KXBProgramRun added =
      ctl("add_policy", "<body><_1197><_1011>backups</_1011><_2284><_2286><_2287>backup.time</_2287>"
                        "<_2288>02:00</_2288></_2286></_2284></_1197></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
  const std::string id = valueIn(added.out, "_1010");
  ASSERT_FALSE(id.empty()) << added.out;

  const KXB::KXBProgramRun assigned =
      ctl("set_policy_assignment", "<body><_1010>" + kContainer.toString() + "</_1010><_2278><_1010>" + id +
                                       "</_1010><_2281>0</_2281></_2278></body>");
  ASSERT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err;

  const KXB::KXBProgramRun effective =
      ctl("get_effective_policy", "<body><_2285>" + kContainer.toString() + "</_2285></body>");
  ASSERT_EQ(effective.exitCode, 0) << effective.out << effective.err;
  EXPECT_THAT(effective.out, HasSubstr("<_2287>backup.time</_2287>"));
  EXPECT_THAT(effective.out, HasSubstr("<_2288>02:00</_2288>"));

  // The change brought the push to the next tick (every 5 seconds). The host also opens
  // the slave's event stream, so the push is one of the calls.
  std::string pushed;
  for (std::size_t calls = 1; pushed.empty() && calls <= 4; ++calls) {
    ASSERT_TRUE(slave_.waitForCalls(calls, std::chrono::seconds(30))) << host_->diagnostics();
    for (const std::string& call : slave_.calls())
      if (call.find("set_effective_policies") != std::string::npos) pushed = call;
  }
  EXPECT_THAT(pushed, HasSubstr("set_effective_policies"));
  EXPECT_THAT(pushed, HasSubstr(kContainer.toString()));
  EXPECT_THAT(pushed, HasSubstr("02:00"));

  const KXB::KXBProgramRun refused = ctl("get_policy", "<body><_1010>" + kContainer.toString() + "</_1010></body>");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.out + refused.err, HasSubstr("Policy does not exists: " + kContainer.toString()));
}

// A host without slaves, its environments from a report file (mirrored by MNRelay): a
// container that the report adds gets its effective policy as it comes into existence,
// from the policy its node was assigned.
TEST(PolicyReportEndToEndTest, AContainerAddedToTheReportGetsItsEffectivePolicyAtOnce) {
  const std::string node = "<environment><type>hwnode</type><eid>" + kSlave.toString() +
                           "</eid><status>6</status><configuration><Name>node</Name></configuration></environment>";
  const std::string container = "<environment><type>taluvenco</type><eid>" + kContainer.toString() + "</eid><parent>" +
                                kSlave.toString() +
                                "</parent><status>6</status><configuration><Name>ct</Name></configuration></environment>";
  KXB::KXBTestDatabase database;
  KXB::KXBTempFolder folder{"kxbpolicyreport"};
  const auto writeReport = [&folder](const std::string& environments) {
    std::ofstream(folder.file("envs.xml.new")) << "<environments>" << environments << "</environments>";
    std::rename(folder.file("envs.xml.new").c_str(), folder.file("envs.xml").c_str());
  };
  writeReport(node);
  KXB::KXBEndToEndHost host{folder, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  using namespace KXB::EndToEnd;
  host.start(agentConfig(database.settings(), {"MNRelay", "KXBPolicyManager"},
                         reportSection("envs.xml") + "<group><eid>0a1b2c3d-0000-4000-8000-000000000001</eid></group>"));

  const KXB::KXBProgramRun added =
      host.ctl("policym", "add_policy",
               "<body><_1197><_1011>backups</_1011><_2284><_2286><_2287>backup.time</_2287>"
               "<_2288>02:00</_2288></_2286></_2284></_1197></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host->diagnostics();
  const KXB::KXBProgramRun assigned = host.ctl(
      "policym", "set_policy_assignment",
      "<body><_1010>" + kSlave.toString() + "</_1010><_2278><_1010>" + valueIn(added.out, "_1010") +
          "</_1010><_2281>0</_2281></_2278></body>");
  ASSERT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err;

  writeReport(node + container);
  // The report is read about once a second: wait for the outcome, not for a time.
  const std::string request = "<body><_2285>" + kContainer.toString() + "</_2285></body>";
  KXB::KXBProgramRun effective = host.ctl("policym", "get_effective_policy", request);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (effective.out.find("02:00") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    effective = host.ctl("policym", "get_effective_policy", request);
  }
  EXPECT_THAT(effective.out, HasSubstr("<_2287>backup.time</_2287>")) << effective.err << host->diagnostics();
  EXPECT_THAT(effective.out, HasSubstr("<_2288>02:00</_2288>"));
}

}  // namespace
