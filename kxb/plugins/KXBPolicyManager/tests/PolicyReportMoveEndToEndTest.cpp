// Policies of containers that move to another node in the environment report, through the
// real kxbagent (MNRelay mirrors the report, KXBPolicyManager keeps the policies) and the
// real kxbctl: a moved container keeps what was assigned to it, and its effective policy
// follows its new node at once, also when the node it left goes in the same report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using KXB::EndToEnd::eventually;
using KXB::EndToEnd::valueIn;

const std::string kNodeOne = "00000000-0000-0000-0000-000000000101";
const std::string kNodeTwo = "00000000-0000-0000-0000-000000000102";
const std::string kNodeThree = "00000000-0000-0000-0000-000000000103";
const std::string kOwn = "00000000-0000-0000-0000-000000000202";        // has a policy of its own
const std::string kInheriting = "00000000-0000-0000-0000-000000000203"; // has none
const std::string kOrphaned = "00000000-0000-0000-0000-000000000204";   // its node leaves the report

std::string node(const std::string& eid) {
  return "<environment><type>hwnode</type><eid>" + eid + "</eid><status>6</status><configuration><Name>n" + eid +
         "</Name></configuration></environment>";
}

std::string container(const std::string& eid, const std::string& parent) {
  return "<environment><type>taluvenco</type><eid>" + eid + "</eid><parent>" + parent +
         "</parent><status>6</status><configuration><Name>ct" + eid.substr(33) +
         "</Name></configuration></environment>";
}

std::string policy(const std::string& name, const std::string& rule, const std::string& value) {
  return "<body><_1197><_1011>" + name + "</_1011><_2284><_2286><_2287>" + rule + "</_2287><_2288>" + value +
         "</_2288></_2286></_2284></_1197></body>";
}

class PolicyReportMoveEndToEndTest : public ::testing::Test {
 protected:
  void writeReport(const std::string& environments) {
    KXB::EndToEnd::replaceFile(folder_.file("envs.xml"), "<environments>" + environments + "</environments>");
  }
  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("policym", command, body);
  }
  std::string addPolicy(const std::string& name, const std::string& rule, const std::string& value) {
    const KXB::KXBProgramRun added = ctl("add_policy", policy(name, rule, value));
    EXPECT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
    return valueIn(added.out, "_1010");
  }
  void assign(const std::string& object, const std::string& policyId) {
    const KXB::KXBProgramRun assigned =
        ctl("set_policy_assignment", "<body><_1010>" + object + "</_1010><_2278><_1010>" + policyId +
                                         "</_1010><_2281>0</_2281></_2278></body>");
    EXPECT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err << host_->diagnostics();
  }
  std::string effective(const std::string& object) {
    return ctl("get_effective_policy", "<body><_2285>" + object + "</_2285></body>").out;
  }
  std::string assignments(const std::string& object) {
    return ctl("get_policy_assignment", "<body><_2285>" + object + "</_2285></body>").out;
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbpolicymove"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(PolicyReportMoveEndToEndTest, AMovedContainerKeepsItsPoliciesAndTakesItsNewNodesAtOnce) {
  // The containers are there from the start: no computation of their coming into
  // existence is still due when they move, which could hide a move that goes unnoticed.
  writeReport(node(kNodeOne) + node(kNodeTwo) + node(kNodeThree) + container(kOwn, kNodeOne) +
              container(kInheriting, kNodeOne) + container(kOrphaned, kNodeThree));
  using namespace KXB::EndToEnd;
  host_.start(agentConfig(database_.settings(), {"MNRelay", "KXBPolicyManager"},
                          reportSection("envs.xml") +
                              "<group><eid>0a1b2c3d-0000-4000-8000-000000000001</eid></group>"));
  const std::string one = addPolicy("one", "zone", "first");
  const std::string two = addPolicy("two", "zone", "second");
  const std::string own = addPolicy("own", "backup.time", "02:00");
  // Each assignment computes the object and everything below it.
  assign(kNodeOne, one);
  assign(kNodeTwo, two);
  assign(kNodeThree, one);
  assign(kOwn, own);
  assign(kOrphaned, own);
  ASSERT_THAT(effective(kInheriting), HasSubstr("first")) << host_->diagnostics();
  ASSERT_THAT(effective(kOwn), HasSubstr("02:00"));

  // All three move to node two; node three leaves the report at the same time.
  writeReport(node(kNodeOne) + node(kNodeTwo) + container(kOwn, kNodeTwo) + container(kInheriting, kNodeTwo) +
              container(kOrphaned, kNodeTwo));
  EXPECT_TRUE(eventually([&] { return effective(kInheriting).find("second") != std::string::npos; }))
      << effective(kInheriting) << host_->diagnostics();
  for (const std::string& moved : {kOwn, kOrphaned}) {
    SCOPED_TRACE(moved);
    EXPECT_THAT(assignments(moved), HasSubstr(own));
    EXPECT_TRUE(eventually([&] { return effective(moved).find("second") != std::string::npos; }))
        << effective(moved);
    const std::string rules = effective(moved);
    EXPECT_THAT(rules, HasSubstr("<_2288>02:00</_2288>"));
    EXPECT_THAT(rules, Not(HasSubstr("first")));
  }
  EXPECT_THAT(effective(kInheriting), Not(HasSubstr("first")));
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
