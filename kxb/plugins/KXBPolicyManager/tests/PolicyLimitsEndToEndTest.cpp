// The limits of what the policy manager stores and sends, through the real kxbagent and
// kxbctl with a scripted policy slave: texts its columns cannot hold are the client's
// mistake, rule names are exact to the last blank, and no effective policy or push grows
// beyond what one message carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/PolicyTestFixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using KXB::EndToEnd::valueIn;

const KXB::KXBGUID kSlave(0x0a1b2c3d00004000ULL, 0x8000000000000002ULL);
const KXB::KXBGUID kContainer(0x0a1b2c3d00004000ULL, 0x8000000000000010ULL);
const KXB::KXBGUID kOtherContainer(0x0a1b2c3d00004000ULL, 0x8000000000000011ULL);
const std::string kGlobalScope = "8c3e7755-d5d1-2b4f-ba73-e73f13c140d6";  // the objects tree's root

std::string rule(const std::string& name, const std::string& value) {
  return "<_2286><_2287>" + name + "</_2287><_2288>" + value + "</_2288></_2286>";
}

std::string policyBody(const std::string& inner) { return "<body><_1197>" + inner + "</_1197></body>"; }

// kxbctl's answer without the indentation it prints between elements.
std::string compact(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    text += out[i];
    if (out[i] != '>') continue;
    const std::size_t next = out.find_first_not_of(" \n", i + 1);
    if (next != std::string::npos && next > i + 1 && out[next] == '<') i = next - 1;
  }
  return text;
}

class PolicyLimitsEndToEndTest : public KXB::testing::PolicyTestFixture {
 protected:
  void SetUp() override {
    makeObjectAs(kSlave, 1);
    makeObjectAs(kContainer, 2, kSlave);
    makeObjectAs(kOtherContainer, 2, kSlave);
  }

  void start() {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(
        db.settings(), {"KXBPolicyManager"},
        groupSection("0a1b2c3d-0000-4000-8000-000000000001", kSlave.toString(), slave_.socketPath()) + "<data/>"));
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("policym", command, body);
  }

  // The id add_policy answers; fails the test when it answers none.
  std::string add(const std::string& inner) {
    const KXB::KXBProgramRun added = ctl("add_policy", policyBody(inner));
    EXPECT_EQ(added.exitCode, 0) << added.out << added.err;
    return valueIn(added.out, "_1010");
  }

  KXB::KXBProgramRun assign(const std::string& object, const std::vector<std::string>& policies) {
    std::string body = "<body><_1010>" + object + "</_1010>";
    for (const std::string& policy : policies) body += "<_2278><_1010>" + policy + "</_1010><_2281>0</_2281></_2278>";
    return ctl("set_policy_assignment", body + "</body>");
  }

  // The object's effective policy as kxbctl prints it, compacted.
  std::string effective(const KXB::KXBGUID& object) {
    const KXB::KXBProgramRun read = ctl("get_effective_policy", "<body><_2285>" + object.toString() + "</_2285></body>");
    EXPECT_EQ(read.exitCode, 0) << read.out << read.err;
    return compact(read.out);
  }

  KXB::KXBTempFolder folder_{"kxbpolicylimits"};
  KXB::KXBScriptedNode slave_{folder_.file("slave.sock")};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(PolicyLimitsEndToEndTest, TextsTheStoreCannotHoldAreRefusedNamingTheFieldAndItsLimit) {
  start();
  const std::string kept = add("<_1011>kept</_1011>" + std::string("<_2284>") + rule("r", "1") + "</_2284>");
  ASSERT_FALSE(kept.empty());
  struct Case {
    const char* what;
    std::string command;
    std::string inner;
    std::string text;
  };
  const std::string keptId = "<_1010>" + kept + "</_1010>";
  const Case cases[] = {
      {"name", "add_policy", "<_1011>" + std::string(256, 'n') + "</_1011>",
       "Invalid request: the policy's name is longer than 255 characters"},
      {"description", "add_policy", "<_1011>d</_1011><_1012>" + std::string(65536, 'd') + "</_1012>",
       "Invalid request: the policy's description is longer than 65535 bytes"},
      {"rule name", "add_policy", "<_2284>" + rule(std::string(256, 'r'), "1") + "</_2284>",
       "Invalid request: a rule's name is longer than 255 characters"},
      {"rule value", "add_policy", "<_2284>" + rule("r", std::string(65536, 'v')) + "</_2284>",
       "Invalid request: the value of rule r is longer than 65535 bytes"},
      {"changed name", "set_policy", keptId + "<_1011>" + std::string(256, 'n') + "</_1011>",
       "Invalid request: the policy's name is longer than 255 characters"},
      {"changed rule value", "set_policy", keptId + "<_2284>" + rule("r", std::string(65536, 'v')) + "</_2284>",
       "Invalid request: the value of rule r is longer than 65535 bytes"},
  };
  for (const Case& c : cases) {
    const KXB::KXBProgramRun refused = ctl(c.command, policyBody(c.inner));
    EXPECT_EQ(refused.exitCode, 1) << c.what << ": " << refused.out << refused.err;
    EXPECT_THAT(refused.out, HasSubstr("<code>400</code>")) << c.what;
    EXPECT_THAT(refused.out, HasSubstr(c.text)) << c.what;
  }
  // At the limit, in characters that take more than a byte, a name is stored.
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  EXPECT_FALSE(add("<_1011>" + accented + "</_1011>" + "<_2284>" + rule(accented, std::string(65535, 'v')) + "</_2284>")
                   .empty());

  const std::string read = compact(ctl("get_policy", "<body>" + keptId + "</body>").out);
  EXPECT_THAT(read, HasSubstr("<_1011>kept</_1011>"));
  EXPECT_THAT(read, HasSubstr("<_2284>" + rule("r", "1") + "</_2284>"));
  // A client's mistake is no error of the host.
  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
}

TEST_F(PolicyLimitsEndToEndTest, RuleNamesThatDifferOnlyInTrailingBlanksAreTwoRulesAllTheWayUp) {
  start();
  const std::string plain = add("<_1011>P1</_1011><_2284>" + rule("a", "1") + "</_2284>");
  const std::string blank = add("<_1011>P2</_1011><_2284>" + rule("a ", "2") + "</_2284>");
  const std::string above = add("<_1011>P3</_1011><_2284>" + rule("a", "3") + rule("a  ", "4") + "</_2284>");
  ASSERT_FALSE(plain.empty() || blank.empty() || above.empty());

  const KXB::KXBProgramRun both = assign(kContainer.toString(), {plain, blank});
  ASSERT_EQ(both.exitCode, 0) << both.out << both.err << host_->diagnostics();
  // Above it, a policy with the plain name (and one more blank) may go anywhere.
  for (const std::string& object : {kSlave.toString(), kGlobalScope}) {
    const KXB::KXBProgramRun higher = assign(object, {above});
    EXPECT_EQ(higher.exitCode, 0) << object << ": " << higher.out << higher.err;
  }

  const std::string read = effective(kContainer);
  EXPECT_THAT(read, HasSubstr(rule("a", "1")));
  EXPECT_THAT(read, HasSubstr(rule("a ", "2")));
  EXPECT_THAT(read, HasSubstr(rule("a  ", "4")));
  EXPECT_THAT(effective(kSlave), HasSubstr(rule("a", "3")));
  EXPECT_THAT(effective(kSlave), Not(HasSubstr(rule("a ", "2"))));
  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
}

// 88 rules of 65,000 bytes each: 5.7 MB, a request kxbctl may send; three of them are above
// the 16 MiB of a frame.
std::string largeRules(char fill) {
  std::string rules;
  for (int i = 0; i < 88; ++i) rules += rule(fill + std::to_string(i), std::string(65000, fill));
  return "<_2284>" + rules + "</_2284>";
}

TEST_F(PolicyLimitsEndToEndTest, AChangeThatMakesAnEffectivePolicyTooLargeForOneMessageIsRefused) {
  start();
  std::vector<std::string> policies;
  for (const char fill : {'a', 'b', 'c'}) policies.push_back(add("<_1011>large</_1011>" + largeRules(fill)));

  const KXB::KXBProgramRun refused = assign(kContainer.toString(), policies);
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_THAT(refused.out, HasSubstr("<code>10404</code>"));
  EXPECT_THAT(refused.out, HasSubstr("the effective policy of " + kContainer.toString() + " would take "));
  EXPECT_THAT(refused.out, HasSubstr("one message can carry"));
  const KXB::KXBProgramRun none =
      ctl("get_policy_assignment", "<body><_2285>" + kContainer.toString() + "</_2285></body>");
  EXPECT_THAT(none.out, Not(HasSubstr("_2278"))) << none.out;

  // Two fit, and the container's effective policy is theirs.
  policies.pop_back();
  const KXB::KXBProgramRun two = assign(kContainer.toString(), policies);
  ASSERT_EQ(two.exitCode, 0) << two.out << two.err;
  const std::string read = effective(kContainer);
  EXPECT_THAT(read, HasSubstr("<_2287>b87</_2287>"));
  EXPECT_THAT(read, Not(HasSubstr("<_2287>c0</_2287>")));

  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
}

// An effective policy too large for any message, stored before such changes were refused,
// goes to the slave alone: the slave cannot read it, and the small effective policy of
// another container, pending at the same time, still arrives.
TEST_F(PolicyLimitsEndToEndTest, APushBatchNeverHoldsMoreThanOneMessageCarries) {
  const auto store = [](const KXB::KXBGUID& object, int rules, std::size_t bytes) {
    KXB::testing::Effective map;
    for (int i = 0; i < rules; ++i) map["r" + std::to_string(i)] = {std::string(bytes, 'v'), 0};
    KXB::KXBRdbmsTran tran;
    KXB::KXBPolicyCommon::saveEffectivePolicy(tran, object, map);
    tran.commit();
  };
  store(kContainer, 270, 65000);  // 17.5 MB: above the 16 MiB of a frame
  store(kOtherContainer, 1, 10);
  const auto syncCount = [](const KXB::KXBGUID& object) { return stored(object).second; };
  start();  // its first tick pushes what is pending

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (syncCount(kOtherContainer) != -1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(syncCount(kOtherContainer), -1) << host_->diagnostics();
  EXPECT_NE(syncCount(kContainer), -1);
  bool pushed = false;
  for (const std::string& call : slave_.calls())
    pushed |= call.find("set_effective_policies") != std::string::npos && call.find(kOtherContainer.toString()) != std::string::npos;
  EXPECT_TRUE(pushed);
}

}  // namespace
