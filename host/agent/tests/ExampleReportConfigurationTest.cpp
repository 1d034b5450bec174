// The shipped configuration with the shipped environment report (kxbagent-report.xml and
// envs.xml beside it), as a newcomer starts it: every library, a private MariaDB, the
// management node, one hardware node and its container. What README shows of them holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kNodeOne = "00000000-0000-0000-0000-000000000101";
const std::string kReportedContainer = "00000000-0000-0000-0000-000000000201";
const std::string kObjectsRoot = "8c3e7755-d5d1-2b4f-ba73-e73f13c140d6";
const std::string kPhysicalRoot = "1d5e6f7a-8b9c-0d1e-9a8b-7c6d5e4f3021";

KXBProgramRun ctl(const KXBAgentProcess& host, const std::string& op, const std::string& command,
                  const std::string& body) {
  return runProgram(KXB_CTL_BINARY, {"--socket", host.socketPath(), op, command, "-"}, body);
}

// The entries of one summary, as "type=key:count" in the answer's order.
std::string entriesOf(const std::string& answer, const std::string& summary) {
  const auto begin = answer.find("<" + summary + ">");
  const auto end = answer.find("</" + summary + ">");
  if (begin == std::string::npos || end == std::string::npos) return "none in " + answer;
  const std::string part = answer.substr(begin, end - begin);
  std::string entries = "count=" + EndToEnd::valueIn(part, "_1040");
  for (auto at = part.find("<_1029 type=\""); at != std::string::npos; at = part.find("<_1029 type=\"", at + 1)) {
    const std::string entry = part.substr(at, part.find("</_1029>", at) - at);
    const auto typeEnd = entry.find('"', 13);
    entries += " " + entry.substr(13, typeEnd - 13) + "=" + EndToEnd::valueIn(entry, "_1026") + ":" +
               EndToEnd::valueIn(entry, "_1259");
  }
  return entries;
}

TEST(ExampleReportConfigurationTest, TheSummaryAndPolicyExamplesAnswerAsShownWithNoErrorLogged) {
  KXBTempFolder folder("kxbexamplereport");
  KXBAgentProcess host(KXB_AGENT_BINARY, KXB_EXAMPLE_REPORT_CONFIG, folder.file("state"));

  // Node one and its container; the management node is never counted. Every object above
  // node one sees the same.
  for (const std::string& object : {kNodeOne, kPhysicalRoot, kObjectsRoot}) {
    const KXBProgramRun summary = ctl(host, "summarym", "get_summary", "<body><_1010>" + object + "</_1010></body>");
    ASSERT_EQ(summary.exitCode, 0) << object << summary.out << summary.err << host.diagnostics();
    EXPECT_EQ(entriesOf(summary.out, "hn_summary"),
              "count=1 env_status_type=running:1 env_vt_type=kx.hn.vt:1 env_platform_type=linux:1")
        << object;
    EXPECT_EQ(entriesOf(summary.out, "ct_summary"),
              "count=1 env_status_type=running:1 env_vt_type=taluvenco:1 env_platform_type=linux:1")
        << object;
  }

  const KXBProgramRun policy =
      ctl(host, "policym", "add_policy",
          "<body><_1197><_1011>backups</_1011><_2284><_2286><_2287>backup.time</_2287><_2288>02:00</_2288>"
          "</_2286></_2284></_1197></body>");
  const std::string policyId = EndToEnd::valueIn(policy.out, "_1010");
  ASSERT_FALSE(policyId.empty()) << policy.out << policy.err;
  const KXBProgramRun assigned =
      ctl(host, "policym", "set_policy_assignment",
          "<body><_1010>" + kReportedContainer + "</_1010><_2278><_1010>" + policyId + "</_1010><_2281>0</_2281></_2278></body>");
  ASSERT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err;
  const KXBProgramRun effective =
      ctl(host, "policym", "get_effective_policy", "<body><_2285>" + kReportedContainer + "</_2285></body>");
  EXPECT_THAT(effective.out, HasSubstr("<_2288>02:00</_2288>")) << effective.err;

  EXPECT_EQ(host.stop(), 0) << host.diagnostics();
  EXPECT_THAT(host.errorLogLines(), IsEmpty());
}

}  // namespace
}  // namespace KXB
