// The operations that start from environments of the host's cache: which stored
// templates suit a set of environments, and the reinstall of a machine, refused here
// whenever it can't be sent a real template.
#include "kxb/KXNSampleMAgent.h"
#include "SampleStoreTest.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"

namespace KXB::sample_test {
namespace {

// Runs the sample manager against environments the fixture places in the host's cache under one
// node id. A test first stores templates through the base fixture, then adds environments whose
// type, architecture and base template id decide the answer, and passes their ids to
// getCompatSamples or reinstall. The node id has nothing behind it until a test registers a
// transport for it, which is what separates the refused reinstalls from the one that is sent.
// Whatever was added to the cache and the node directory is taken out again when the fixture is
// destroyed.
class SampleEnvironmentsTest : public SampleStoreTest {
 protected:
  // The cache and the directory are shared by the whole test program, so entries left here would
  // be seen by later tests.
  ~SampleEnvironmentsTest() override {
    for (const KXBEID& eid : m_added) envCache()->removeEnv(eid);
    KXBNodeDirectory::instance().shutdown();
  }
  // An environment of the cache below node, with that configuration.
  KXBEID addEnv(const KXBEnvTypeName& type, const KXBVEnvConfig& config) {
    KXBEID eid;
    eid.generate();
    envCache()->putEnv(KXBEnv(type, eid, m_node, KXBEnvStatus(), config));
    m_added.push_back(eid);
    return eid;
  }
  // Copies a machine sample's configuration and changes only the copy. Without base no base sample
  // id is set, which the reinstall test needs for its "made from no template" case.
  KXBVEnvConfig machine(const std::string& arch, std::optional<KXBGUID> base = std::nullopt) {
    KXBVEnvConfig c(*vmSample("m").config);
    c.setArchitecture(arch);
    if (base) c.setBaseSampleId(*base);
    return c;
  }

  const KXBEID m_node{0x51, 0x52};  // the machines' node

 private:
  std::vector<KXBEID> m_added;
};

TEST_F(SampleEnvironmentsTest, CompatibleTemplatesSuitEveryEnvironment) {
  KXBEnvSample x86 = vmSample("x86"), arm = vmSample("arm"), ct = containerSample("ct");
  arm.config->setArchitecture(std::string("arm64"));
  store({x86, arm, ct});
  // The spelling of a's architecture differs from b's only in case, yet one template must suit
  // both.
  const KXBEID a = addEnv(KXN::KXNEnv::type, machine("X86_64")), b = addEnv(KXN::KXNEnv::type, machine("x86_64")),
               c = addEnv(KXN::KXNEnv::type, machine("arm64"));

  KXBEnvSampleList out;
  // An empty set of environments succeeds with no templates, rather than matching all of them.
  EXPECT_EQ(samples.getCompatSamples({}, &out), 0);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(samples.getCompatSamples({a, b}, &out), 0) << getErrorMessage();
  EXPECT_EQ(namesOf(out), std::vector<std::string>{"x86"});
  ASSERT_EQ(samples.getCompatSamples({c}, &out), 0);  // appended to
  EXPECT_EQ(namesOf(out), (std::vector<std::string>{"arm", "x86"}));
  out.clear();
  // Here a needs x86_64 and c needs arm64, so no single template suits both; that is success with
  // an empty list, not an error.
  ASSERT_EQ(samples.getCompatSamples({a, c}, &out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(samples.getCompatSamples({KXBEID(0, 77)}, &out), -1);
  EXPECT_STREQ(getErrorMessage(), "Failed to find specified Virtual Environment");
}

TEST_F(SampleEnvironmentsTest, ReinstallNeedsAMachineAndItsStoredTemplate) {
  KXBGUID gone;
  gone.generate();
  const KXBEnvSample base = vmSample("base");
  store({base});
  const KXBVEnvConfig container(*containerSample("c").config);

  struct Case {
    const char* what;
    KXBEID vm;
    const char* text;
  };
  // The rows follow the order of the checks: each environment meets the conditions the rows above
  // it fail on, so its text can only come from its own check.
  const Case cases[] = {
      {"not in the cache", KXBEID(0, 99), "The specified Virtual Machine doesn't exist"},
      {"a container", addEnv(KXG::KXGEnv::type, container),
       "KXBSampleManager supports only Hemiradix Virtual Machine reinstallation"},
      {"made from no template", addEnv(KXN::KXNEnv::type, machine("x86_64")),
       "Base sample ID is not specified"},
      {"its template is gone", addEnv(KXN::KXNEnv::type, machine("x86_64", gone)),
       "The template of the specified Virtual Machine doesn't exist"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samples.reinstall(c.vm), -1) << c.what;
    EXPECT_STREQ(getErrorMessage(), c.text) << c.what;
  }
  // With its template stored the machine's node is asked; here nobody serves it.
  setErrorMessage("none");
  EXPECT_NE(samples.reinstall(addEnv(KXN::KXNEnv::type, machine("x86_64", base.guid))), 0);
}

TEST_F(SampleEnvironmentsTest, ReinstallSendsTheMachineAndItsTemplateToItsNode) {
  KXBTempFolder folder;
  // Declared after folder, so the node is destroyed before the folder that holds its socket.
  KXBScriptedNode node(folder.file("node.sock"));
  KXBNodeDirectory::instance().addSlave(m_node, new KXBUnixNodeTransport(node.socketPath()));
  const KXBEnvSample base = vmSample("base");
  store({base});
  const KXBEID vm = addEnv(KXN::KXNEnv::type, machine("x86_64", base.guid));

  ASSERT_EQ(samples.reinstall(vm), 0) << getErrorMessage();
  const std::vector<std::string> calls = node.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(KXN::KXNSampleMAgent::kReinstallCommand), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find(vm.toString()), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find(base.guid.toString()), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find("base"), std::string::npos) << calls[0];

  // The node's refusal is the result.
  node.script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kReinstallCommand,
              {KXBScriptedNode::Behaviour::Answer, "<answer><error><code>4242</code><text>no</text></error></answer>", {}});
  // The code in the node's answer comes back unchanged, unlike the -1 of a refusal made before
  // anything is sent.
  EXPECT_EQ(samples.reinstall(vm), 4242);
}

}  // namespace
}  // namespace KXB::sample_test
