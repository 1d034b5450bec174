// Policies through the real kxbagent (with KXBPolicyManager) and the real kxbctl, with a
// scripted policy slave in the group: define a policy, assign it to a container below the
// slave, read the effective policy, and see it pushed to the slave at the next tick; the
// steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PolicyObjectRows.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;

const KXB::KXBGUID kSlave(0x0a1b2c3d00004000ULL, 0x8000000000000002ULL);
const KXB::KXBGUID kContainer(0x0a1b2c3d00004000ULL, 0x8000000000000010ULL);

class PolicyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXB::testing::insertObjectRow(kSlave, 1);
    KXB::testing::insertObjectRow(kContainer, 2, kSlave);
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(
        database_.settings(), {"KXBPolicyManager"},
        groupSection("0a1b2c3d-0000-4000-8000-000000000001", kSlave.toString(), slave_.socketPath()) + "<data/>"));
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

// A host without slaves, its environments from a report file (mirrored by MNRelay), and a
// policy assigned to the report's node.
class PolicyReportEndToEndTest : public ::testing::Test {
 protected:
  const std::string node_ = "<environment><type>hwnode</type><eid>" + kSlave.toString() +
                            "</eid><status>6</status><configuration><Name>node</Name></configuration></environment>";
  const std::string container_ = "<environment><type>taluvenco</type><eid>" + kContainer.toString() + "</eid><parent>" +
                                 kSlave.toString() +
                                 "</parent><status>6</status><configuration><Name>ct</Name></configuration></environment>";

  void writeReport(const std::string& environments) {
    std::ofstream(folder_.file("envs.xml.new")) << "<environments>" << environments << "</environments>";
    std::rename(folder_.file("envs.xml.new").c_str(), folder_.file("envs.xml").c_str());
  }
  // Starts (or restarts) the host on the report as it is.
  void startHost() {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(database_.settings(), {"MNRelay", "KXBPolicyManager"},
                            reportSection("envs.xml") +
                                "<group><eid>0a1b2c3d-0000-4000-8000-000000000001</eid></group>"));
  }
  void assignPolicyToTheNode() {
    const KXB::KXBProgramRun added =
        host_.ctl("policym", "add_policy",
                  "<body><_1197><_1011>backups</_1011><_2284><_2286><_2287>backup.time</_2287>"
                  "<_2288>02:00</_2288></_2286></_2284></_1197></body>");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
    const KXB::KXBProgramRun assigned = host_.ctl(
        "policym", "set_policy_assignment",
        "<body><_1010>" + kSlave.toString() + "</_1010><_2278><_1010>" + valueIn(added.out, "_1010") +
            "</_1010><_2281>0</_2281></_2278></body>");
    ASSERT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err;
  }
  KXB::KXBProgramRun containersEffectivePolicy() {
    return host_.ctl("policym", "get_effective_policy", "<body><_2285>" + kContainer.toString() + "</_2285></body>");
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbpolicyreport"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

// A container that the report adds gets its effective policy as it comes into existence,
// from the policy its node was assigned.
TEST_F(PolicyReportEndToEndTest, AContainerAddedToTheReportGetsItsEffectivePolicy) {
  writeReport(node_);
  startHost();
  ASSERT_NO_FATAL_FAILURE(assignPolicyToTheNode());

  writeReport(node_ + container_);
  // The report is read about once a second, the new container computed at the next tick
  // (every 5 seconds): wait for the outcome, not for a time.
  KXB::KXBProgramRun effective = containersEffectivePolicy();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (effective.out.find("02:00") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    effective = containersEffectivePolicy();
  }
  EXPECT_THAT(effective.out, HasSubstr("<_2287>backup.time</_2287>")) << effective.err << host_->diagnostics();
  EXPECT_THAT(effective.out, HasSubstr("<_2288>02:00</_2288>"));
}

// A container added to the report while the host was down is read before the operators
// listen: the host's start gives it its effective policy before it serves.
TEST_F(PolicyReportEndToEndTest, AContainerAddedWhileTheHostWasDownHasItsEffectivePolicyOnceTheHostServes) {
  writeReport(node_);
  startHost();
  ASSERT_NO_FATAL_FAILURE(assignPolicyToTheNode());
  ASSERT_EQ(host_->stop(), 0);

  writeReport(node_ + container_);
  startHost();
  const KXB::KXBProgramRun effective = containersEffectivePolicy();
  EXPECT_THAT(effective.out, HasSubstr("<_2287>backup.time</_2287>")) << effective.err << host_->diagnostics();
  EXPECT_THAT(effective.out, HasSubstr("<_2288>02:00</_2288>"));
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->errorLogLines().front();
}

// Clients assign policies to the node and to its containers while the report is
// rewritten, each time with another half of the containers: the mirror deletes containers
// in the middle of the computations. Every answer is ok, or says that the client's own
// object does not exist (10404); none is the database's failure.
TEST_F(PolicyReportEndToEndTest, AssignmentsBesideAChangingReportAnswerOkOrTheirOwnError) {
  constexpr int kPerHalf = 300;
  std::vector<std::string> halves[2];
  std::vector<std::string> ids[2];
  for (int half = 0; half < 2; ++half)
    for (int c = 0; c < kPerHalf; ++c) {
      const std::string id =
          KXB::KXBGUID(0x0a1b2c3d00004000ULL, 0x9000000000000000ULL + static_cast<unsigned>(half * kPerHalf + c))
              .toString();
      ids[half].push_back(id);
      halves[half].push_back("<environment><type>taluvenco</type><eid>" + id + "</eid><parent>" + kSlave.toString() +
                             "</parent><status>6</status><configuration><Name>ct</Name></configuration></environment>");
    }
  const auto reportOf = [&](int half) {
    std::string text = node_;
    for (const std::string& container : halves[half]) text += container;
    return text;
  };
  writeReport(reportOf(0));
  startHost();
  const KXB::KXBProgramRun added = host_.ctl(
      "policym", "add_policy",
      "<body><_1197><_1011>p</_1011><_2284><_2286><_2287>r</_2287><_2288>v</_2288></_2286></_2284></_1197></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
  const std::string policy = valueIn(added.out, "_1010");

  std::atomic<bool> done{false};
  std::thread rewriter([&] {
    for (int round = 1; !done.load(); ++round) {
      writeReport(reportOf(round % 2));
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
  });
  std::vector<std::string> failures;
  int answers = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
    const std::string& object = i % 2 == 0 ? kSlave.toString() : ids[(i / 2) % 2][static_cast<std::size_t>(i % kPerHalf)];
    const KXB::KXBProgramRun assigned =
        host_.ctl("policym", "set_policy_assignment",
                  "<body><_1010>" + object + "</_1010><_2278><_1010>" + policy + "</_1010><_2281>" +
                      std::to_string(i % 2) + "</_2281></_2278></body>");
    ++answers;
    if (assigned.exitCode != 0 && assigned.out.find("<code>10404</code>") == std::string::npos)
      failures.push_back(object + ": " + assigned.out + assigned.err);
  }
  done.store(true);
  rewriter.join();
  EXPECT_GT(answers, 20);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << answers << ", first: " << failures.front();
  // The policy operator's own work (its ticks' computations) failed nowhere either. (A
  // write of the mirror's may still lose a deadlock to the policy manager's: retrying it
  // is the mirror's affair.)
  for (const std::string& line : host_->errorLogLines())
    EXPECT_EQ(line.find("policym"), std::string::npos) << line;
}

}  // namespace
