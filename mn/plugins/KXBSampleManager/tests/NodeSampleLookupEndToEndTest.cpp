// clone_sample and move_sample through the real kxbagent and kxbctl when the node cannot say
// whether it holds the sample: the answer (10504) names what the transport saw, and "Can't
// find template with specified ID" stays the answer of a node that was asked and has none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace node_lookup_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kSelf = "0a1b2c3d-0000-4000-8000-000000000001";
const std::string kNode = "0a1b2c3d-0000-4000-8000-000000000002";
const std::string kDeadNode = "0a1b2c3d-0000-4000-8000-000000000003";
const std::string kStranger = "0a1b2c3d-0000-4000-8000-000000000004";
const std::string kSample = "0a1b2c3d-0000-4000-8000-000000000040";
const std::string kNotFound = "Can not import: Can't find template with specified ID";

class NodeSampleLookupEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The group: the scripted node, and a node whose socket nobody listens on.
    host_.start(KXB::EndToEnd::agentConfig(
        database_.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
        "<group><eid>" + kSelf + "</eid><slave><eid>" + kNode + "</eid><socket>" + node_.socketPath() +
            "</socket></slave><slave><eid>" + kDeadNode + "</eid><socket>" + folder_.file("dead.sock") +
            "</socket></slave></group>"));
  }

  KXB::KXBProgramRun copy(const std::string& command, const std::string& node) const {
    return host_.ctl("sample_manager", command,
                     "<body><_1068>" + node + "</_1068><_1010>" + kSample + "</_1010></body>");
  }

  // The sample managers' calls the scripted node got ("kxnsamplem", "kxgsamplem").
  std::vector<std::string> managersAsked() const {
    std::vector<std::string> asked;
    for (const std::string& call : node_.calls())
      for (const char* manager : {"kxnsamplem", "kxgsamplem"})
        if (call.find(std::string("\"") + manager + "\"") != std::string::npos) asked.emplace_back(manager);
    return asked;
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxblookup"};
  KXB::KXBScriptedNode node_{folder_.file("node.sock")};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(NodeSampleLookupEndToEndTest, ANodeThatCannotBeAskedIsAnsweredWithWhatTheTransportSaw) {
  const std::string refused =
      "Can not import: refused: nobody accepts on the node's socket, its peer is not trusted, or the node is not "
      "in the group";
  const struct {
    const char* what;
    std::string node;
    std::string text;
  } cases[] = {
      {"a node whose socket nobody listens on", kDeadNode, refused},
      {"a node not in the group", kStranger, refused},
      // The own host runs no sample manager of a node: it says so, not that the sample is gone.
      {"the own node", kSelf, "Can not import: Unknown operator 'kxnsamplem'; Unknown operator 'kxgsamplem'"},
  };
  for (const auto& c : cases)
    for (const char* command : {"clone_sample", "move_sample"}) {
      SCOPED_TRACE(std::string(command) + " of " + c.what);
      const KXB::KXBProgramRun run = copy(command, c.node);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_THAT(run.out, HasSubstr("<code>10504</code>")) << run.out;
      EXPECT_THAT(run.out, HasSubstr(c.text)) << run.out;
      EXPECT_THAT(run.out, Not(HasSubstr("Can't find"))) << run.out;
    }
  EXPECT_THAT(managersAsked(), IsEmpty());
}

TEST_F(NodeSampleLookupEndToEndTest, ANodeThatAnswersItHasNoSuchSampleKeepsTheNotFoundText) {
  // Each manager answers without the sample, in either way a node may say so.
  node_.script("kxnsamplem", "get", {KXB::KXBScriptedNode::Behaviour::Answer, "<answer></answer>", {}});
  node_.script("kxgsamplem", "get",
               {KXB::KXBScriptedNode::Behaviour::Answer,
                "<answer><error><code>2</code><text>no such sample</text></error></answer>", {}});
  for (const char* command : {"clone_sample", "move_sample"}) {
    SCOPED_TRACE(command);
    const KXB::KXBProgramRun run = copy(command, kNode);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("<code>10504</code>")) << run.out;
    EXPECT_THAT(run.out, HasSubstr(kNotFound)) << run.out;
  }
  EXPECT_EQ(managersAsked(), (std::vector<std::string>{"kxnsamplem", "kxgsamplem", "kxnsamplem", "kxgsamplem"}));
}

TEST_F(NodeSampleLookupEndToEndTest, ANodeThatNeverAnswersCostsOneTimeOutAndIsNamedAsTimedOut) {
  // Asking the node's other sample manager after its first one timed out would keep the
  // client waiting a second time-out, for a node known not to answer.
  node_.script("kxnsamplem", "get", {KXB::KXBScriptedNode::Behaviour::Silent, "", {}});
  node_.script("kxgsamplem", "get", {KXB::KXBScriptedNode::Behaviour::Silent, "", {}});
  const KXB::KXBProgramRun run = copy("clone_sample", kNode);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("<code>10504</code>")) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Can not import: timed out")) << run.out;
  EXPECT_EQ(managersAsked(), std::vector<std::string>{"kxnsamplem"});
}

}  // namespace
}  // namespace node_lookup_e2e
