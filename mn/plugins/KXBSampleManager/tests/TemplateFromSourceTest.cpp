// "clone_sample", "move_sample", "clone_vm" and "convert_vm" as the host runs them, with
// the Library Template Storage on the run's smbd and the machines' node scripted: which
// calls reach the node in which order, and what the one answer holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "kxb/KXNSampleMAgent.h"
#include "SampleMPlugInTest.h"
#include "kxb/Base64.h"
#include "kxb/KXBTestShares.h"
#include "kxb/KXGSampleMAgent.h"
#include "kxb/KXNEnvMAgent.h"

namespace KXB::sample_op_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = KXBAnswerStatus::Kind;
using Behaviour = KXBScriptedNode::Behaviour;

// The node's refusal used throughout. Its text reaches the client inside the operator's message,
// while the code 9 is replaced by the operator's own.
const std::string kRefusal = "<answer><error><code>9</code><text>node says no</text></error></answer>";

// Gives each test a working storage and a node that accepts copies, so a test scripts only what
// differs. Calls to the node are checked through newCalls() or scripted.calls(), and the outcome
// through the answer and the store.
class TemplateFromSource : public SampleMPlugInTest {
 protected:
  // The node is bound in the initializer list, which reads host, so host must be declared before
  // scripted. The port is configured before any command needs the share.
  TemplateFromSource() : scripted(node(host)) {
    // The operator reads the share client's port where the disk image library's does.
    KXBMessage configuration;
    EXPECT_EQ(configuration.fromText("<kxbagent><data><disk_image_library><configuration><smb_port>" +
                                     std::to_string(shares.clientSettings().port) +
                                     "</smb_port></configuration></disk_image_library></data></kxbagent>"),
              0);
    configureOperators(configuration);
    addStorage(shares.userPath(), shares.user(), shares.password());
    answerCopy("web");
  }

  // The node's copy is described as a machine sample of that name.
  void answerCopy(const std::string& name) {
    // Scripts the answer to the copy command alone. The name given here is only what the node
    // calls its copy; the stored template takes its folder's name instead.
    scripted.script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand,
                    {Behaviour::Answer, "<answer>" + sampleXml(vmSample(name)) + "</answer>", {}});
  }
  void script(const char* op, const char* command, const std::string& answer) {
    scripted.script(op, command, {Behaviour::Answer, answer, {}});
  }
  // "operator/command" of each call the node got since the last look.
  std::vector<std::string> newCalls() {
    // Takes the full list and starts at seen, so each look reports only what came after the
    // previous one.
    const std::vector<std::string> all = scripted.calls();
    std::vector<std::string> names;
    for (std::size_t i = seen; i < all.size(); ++i) {
      // A call that matches no known pair stays "?" and so still breaks the comparison, instead of
      // dropping out unnoticed. A match needs the quoted operator id and the command as a whole
      // tag: "kxnenvm" with <stop>, <stop/> or <stop followed by a space gives kxnenvm/stop.
      std::string name = "?";
      for (const char* op : {KXN::KXNSampleMAgent::kOperatorId, KXG::KXGSampleMAgent::kOperatorId,
                             KXN::KXNEnvMAgent::kOperatorId})
        for (const char* command : {"get", "del", "copy_to_library", "start", "stop", "export"})
          if (all[i].find(std::string("\"") + op + "\"") != std::string::npos &&
              (all[i].find(std::string("<") + command + ">") != std::string::npos ||
               all[i].find(std::string("<") + command + " ") != std::string::npos ||
               all[i].find(std::string("<") + command + "/>") != std::string::npos))
            name = std::string(op) + "/" + command;
      names.push_back(name);
    }
    // Moving the mark forward is what lets a table of cases compare each row's calls alone. A row
    // that skipped newCalls() would leave its calls to the next row.
    seen = all.size();
    return names;
  }
  // Registers a new machine at the scripted host on each call and returns its id. When it is not
  // running, the status keeps its default state.
  KXBEID machine(bool running, const std::string& name = "web") {
    KXBEnvStatus status;
    if (running) status.state = KXBEnvStatus::Running;
    return addEnv(KXN::KXNEnv::type, host, KXBVEnvConfig(*vmSample(name).config), status);
  }
  // The copy's destination as the node is asked for it.
  std::string destination(const std::string& folder) {
    // The path travels in Base64, so the expected value is encoded too and a plain folder name
    // would not be found. Looking for the whole element also keeps "web" from matching a call for
    // "web_2".
    return element(1156, Base64::encode(shares.userPath() + "\\" + folder));
  }
  // The stored name of the template an answer holds; empty when it holds none.
  std::string storedName(const Outcome& out) {
    // No id, several ids, an unreadable id or one the store doesn't have all give an empty name,
    // so the caller's comparison fails cleanly instead of indexing into nothing.
    KXBGUID id;
    const std::vector<std::string> ids = values(out.text, 1010);
    if (ids.size() != 1 || !id.fromString(ids[0])) return std::string();
    const KXBEnvSampleList found = stored({id});
    return found.size() == 1 ? nameOf(found[0]) : std::string();
  }

  // Must stay ahead of scripted: members are initialized in the order of declaration, and
  // node(host) reads this value.
  const KXBEID host{0xa1, 0xa2};
  KXBTestShares shares;
  KXBScriptedNode& scripted;
  // How many of the node's calls newCalls() has already reported.
  std::size_t seen = 0;
};

// Each row gives the machine's state, what the request allows and which step fails, then the exact
// calls in order. A stop is undone by a start unless the machine is to be deleted, and a convert
// whose copy failed deletes nothing.
TEST_F(TemplateFromSource, MachinesAreStoppedCopiedRestartedAndDeletedAsTheCommandSays) {
  const std::string stop = "kxnenvm/stop", start = "kxnenvm/start", del = "kxnenvm/del",
                    copy = "kxnsamplem/copy_to_library";
  // The calls are compared as a full ordered list, so an extra call fails as surely as a missing
  // one. The text is looked at only when code is not 0.
  struct Case {
    const char* what;
    const char* command;
    bool running;
    bool mayStop;
    bool copyFails;
    bool startFails;
    bool delFails;
    std::vector<std::string> calls;
    int code;  // 0: the new template is the answer
    const char* text;
  };
  const Case cases[] = {
      {"clone of a stopped machine", "clone_vm", false, false, false, false, false, {copy}, 0, ""},
      {"clone of a running machine not to be stopped", "clone_vm", true, false, false, false, false, {}, 10504,
       "Can not import: Virtual Environment must be stopped before it can be converted(cloned) to template"},
      {"clone of a running machine", "clone_vm", true, true, false, false, false, {stop, copy, start}, 0, ""},
      {"convert of a running machine", "convert_vm", true, true, false, false, false, {stop, copy, del}, 0, ""},
      {"a failed convert starts the machine again", "convert_vm", true, true, true, false, false,
       {stop, copy, start}, 10504, "Can not import: node says no"},
      {"a failed restart is the one error", "clone_vm", true, true, false, true, false, {stop, copy, start}, 1,
       "could not be started again: node says no"},
      {"a failed deletion is the one error", "convert_vm", false, false, false, false, true, {copy, del}, 10504,
       "its source could not be deleted: node says no"},
  };
  // The expected number of templates, carried from row to row. It hides the fixture's method of
  // the same name, hence this->stored() below.
  int stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.copyFails)
      script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand, kRefusal);
    else
      answerCopy("web_" + std::to_string(stored));
    // Start and deletion are scripted in every row, so a refusal set for one row doesn't linger
    // into the next.
    script(KXN::KXNEnvMAgent::kOperatorId, KXN::KXNEnvMAgent::kStartCommand,
           c.startFails ? kRefusal : "<answer><ok/></answer>");
    script(KXN::KXNEnvMAgent::kOperatorId, KXN::KXNEnvMAgent::kDelCommand,
           c.delFails ? kRefusal : "<answer><ok/></answer>");
    const KXBEID vm = machine(c.running);
    const Outcome out =
        call(c.command, element(1866, vm.toString()) + (c.mayStop ? element(1152, "") : std::string()));
    // Checked in every row, the refused one included: a running machine that may not be stopped
    // must cause no call at all.
    EXPECT_THAT(newCalls(), ElementsAreArray(c.calls));
    if (c.code == 0) {
      EXPECT_EQ(out.status.kind, Kind::Result) << out.text;
      EXPECT_EQ(count(out.text, "<_2291"), 1u) << out.text;
    } else {
      EXPECT_EQ(out.status.code, c.code) << out.text;
      EXPECT_THAT(out.status.text, HasSubstr(c.text));
      EXPECT_EQ(count(out.text, "<_2291"), 0u) << "never a result beside an error: " << out.text;
    }
    // A template counts whenever its copy was made, even if the answer is an error: a failed
    // restart or deletion comes after storing and does not take the template back. Over the seven
    // rows the count runs 1, 1, 2, 3, 3, 4, 5.
    if (!c.copyFails && !c.calls.empty()) ++stored;
    EXPECT_EQ(static_cast<int>(this->stored().size()), stored);
  }
}

// The machine manager is asked first and the container manager only when the first has no such
// sample. A move then deletes at the manager that answered.
TEST_F(TemplateFromSource, SamplesAreTakenFromTheManagerThatHoldsThemAndDeletedThere) {
  KXBEnvSample ct = containerSample("ct");
  const std::string vmGet = "kxnsamplem/get", ctGet = "kxgsamplem/get", copy = "kxnsamplem/copy_to_library";
  const KXBEnvSample nodeVm = vmSample("src");
  KXBGUID unknown;
  unknown.generate();
  // vmAnswer and ctAnswer are what the two managers say to "get"; delFails applies to the
  // container manager's deletion only.
  struct Case {
    const char* what;
    const char* command;
    KXBGUID id;
    std::string vmAnswer, ctAnswer;
    bool delFails;
    std::vector<std::string> calls;
    int code;
    const char* text;
  };
  // A well-formed answer that holds no sample. It means "not here" and sends the search on to the
  // other manager; it is not a failure.
  const std::string none = "<answer/>";
  // A container sample has no copy step: the description from "get" is enough to store it, so its
  // deletion follows directly. In the failed deletion row the client gets the error alone, without
  // the new template.
  const Case cases[] = {
      {"a machine sample is copied", "clone_sample", nodeVm.guid, "<answer>" + sampleXml(nodeVm) + "</answer>", none,
       false, {vmGet, copy}, 0, ""},
      {"a moved machine sample is deleted by the machine manager", "move_sample", nodeVm.guid,
       "<answer>" + sampleXml(nodeVm) + "</answer>", none, false, {vmGet, copy, "kxnsamplem/del"}, 0, ""},
      {"a moved container sample is deleted by the container manager", "move_sample", ct.guid, none,
       "<answer>" + sampleXml(ct) + "</answer>", false, {vmGet, ctGet, "kxgsamplem/del"}, 0, ""},
      {"a failed deletion is the one error", "move_sample", ct.guid, none, "<answer>" + sampleXml(ct) + "</answer>",
       true, {vmGet, ctGet, "kxgsamplem/del"}, 10504, "its source could not be deleted: node says no"},
      {"an unknown sample", "clone_sample", unknown, none, none, false, {vmGet, ctGet}, 10504,
       "Can not import: Can't find template with specified ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script(KXN::KXNSampleMAgent::kOperatorId, "get", c.vmAnswer);
    script(KXG::KXGSampleMAgent::kOperatorId, "get", c.ctAnswer);
    script(KXG::KXGSampleMAgent::kOperatorId, "del", c.delFails ? kRefusal : "<answer><ok/></answer>");
    // Here the source is named by host and sample id, not by an environment id as for "clone_vm".
    const Outcome out = call(c.command, element(1068, host.toString()) + element(1010, c.id.toString()));
    EXPECT_THAT(newCalls(), ElementsAreArray(c.calls));
    if (c.code == 0) {
      EXPECT_EQ(count(out.text, "<_2291"), 1u) << out.text;
    } else {
      EXPECT_EQ(out.status.code, c.code) << out.text;
      EXPECT_THAT(out.status.text, HasSubstr(c.text));
      EXPECT_EQ(count(out.text, "<_2291"), 0u) << out.text;
    }
  }
}

// The folder name is the machine's name, or the request's when it brings a configuration, made
// unique among stored templates. The request to the node, the answer and the store must all agree
// on it.
TEST_F(TemplateFromSource, TheCopyGoesToAFolderNamedByTheTemplatesUniqueName) {
  // For an empty name the property is unset altogether, so the configuration has no name instead
  // of an empty one.
  auto named = [](const std::string& name) {
    auto config = std::make_shared<KXN::KXNEnvConfig>(KXBVEnvConfig(*vmSample(name).config));
    if (name.empty()) config->setName(KXBOptionalProperty<std::string>());
    return config;
  };
  // These two names are taken beforehand, which forces the "_2" in the rows below.
  store({containerSample("Anonymous_template"), containerSample("web")});
  struct Case {
    const char* what;
    std::string machineName;
    std::string request;  // besides the machine
    std::string folder;
  };
  // "WEB" collides with the stored "web", so names are compared without regard to case, but the
  // result WEB_2 keeps the machine's own spelling. In the last row "db" is already taken by the
  // first; if the request's configuration were ignored, the folder would be db_2 and not "other".
  const Case cases[] = {
      {"the machine's name", "db", "", "db"},
      {"a name taken by a stored template", "WEB", "", "WEB_2"},
      {"no name", "", "", "Anonymous_template_2"},
      {"the request's configuration", "db", configXml(1872, named("other")), "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KXBEID vm = addEnv(KXN::KXNEnv::type, host, KXBVEnvConfig(*named(c.machineName)), KXBEnvStatus());
    // The node deliberately answers with a name unlike the folder's, so a template that took the
    // node's name would be noticed.
    answerCopy("copy_" + c.folder);
    const Outcome out = call("clone_vm", element(1866, vm.toString()) + c.request);
    EXPECT_EQ(count(out.text, "<_2291"), 1u) << out.text;
    const std::vector<std::string> all = scripted.calls();
    ASSERT_FALSE(all.empty());
    // The machines are stopped and only cloned, so the copy is the last call the node got.
    EXPECT_THAT(all.back(), HasSubstr(destination(c.folder)));
    if (!c.request.empty()) {
      // The request's configuration goes to the node with the copy; it is not used merely to pick
      // the folder.
      EXPECT_THAT(all.back(), HasSubstr("<Name>other</Name>"));
    }
    // The template bears its folder's name, whatever the node called the copy: del and
    // export find the folder by it.
    EXPECT_THAT(out.text, HasSubstr("<Name>" + c.folder + "</Name>"));
    KXBGUID id;
    ASSERT_EQ(values(out.text, 1010).size(), 1u) << out.text;
    ASSERT_TRUE(id.fromString(values(out.text, 1010)[0]));
    ASSERT_EQ(stored({id}).size(), 1u);
    // The store is read as well as the answer, since the two could differ if the name were changed
    // only in what is sent back.
    EXPECT_EQ(nameOf(stored({id})[0]), c.folder);
  }

  // A name that can't be a folder of the share (here one leaving it) never reaches the node.
  const std::size_t before = scripted.calls().size();
  const KXBEID escaping = addEnv(KXN::KXNEnv::type, host, KXBVEnvConfig(*named("..\\elsewhere")), KXBEnvStatus());
  const Outcome refused = call("clone_vm", element(1866, escaping.toString()));
  EXPECT_EQ(refused.status.code, 10504) << refused.text;
  EXPECT_THAT(refused.status.text, HasSubstr("can't name a folder of the Library Template Storage"));
  EXPECT_EQ(scripted.calls().size(), before);
}

// A storage registered without a sync stays unprobed: the refusal says so and how to mend it.
TEST_F(TemplateFromSource, AStorageThatIsNotOnlineIsNamedInTheRefusal) {
  // This local library object hides the fixture's shares. It opens the storage list directly, to
  // change a status without going through an operator command.
  KXBDiskImageLibraryLocal shares{KXBAccessProviderSP()};
  KXBFileShareIDList ids;
  ASSERT_EQ(shares.listFileShares(&ids), 0) << getErrorMessage();
  // Only the storage the fixture registered, so *ids.begin() below is that one.
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(shares.setFileShareStatus(*ids.begin(), FileShareUnavailable), 0) << getErrorMessage();
  // Taken after the setup and before the command, so the later comparison covers this command
  // alone.
  const std::size_t before = scripted.calls().size();
  const Outcome out = call("clone_vm", element(1866, machine(false).toString()));
  EXPECT_EQ(out.status.code, 10504) << out.text;
  EXPECT_THAT(out.status.text, HasSubstr("is not online (probe it with update_file_share_status"));
  EXPECT_EQ(scripted.calls().size(), before) << "the node is not asked";
}

// The copy command succeeds at the node and storing fails afterwards, so the operator has to clean
// up files it did not write itself.
TEST_F(TemplateFromSource, ACopyThatCanNotBeStoredIsRemovedFromItsFolder) {
  // The node made its copy in the folder named by the template's name; the description it
  // gives can't be stored (it has no configuration), so exactly that folder goes.
  shares.put(shares.userPath(), shares.user(), shares.password(), "web\\disk.img", "bits");
  // A neighbour that must survive: it would show a cleanup that reached beyond the one folder.
  shares.put(shares.userPath(), shares.user(), shares.password(), "kept\\disk.img", "bits");
  script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand,
         "<answer>" + sampleXml(KXBEnvSample()) + "</answer>");
  const Outcome out = call("clone_vm", element(1866, machine(false).toString()));
  EXPECT_EQ(out.status.code, 10504) << out.text;
  // A connection of the test's own, so the share itself is looked at and not the operator's
  // account of it.
  KXBShareConnection share(shares.clientSettings());
  ASSERT_EQ(share.connect(shares.userPath(), shares.user(), shares.password()), 0);
  bool there = true;
  // A missing folder may show as an error from checkExistence or as success with there set to
  // false; either passes. Only a successful check that finds the folder fails.
  EXPECT_NE(share.checkExistence(&there, "web") == 0 && there, true) << "the copy's folder is gone";
  EXPECT_EQ(share.checkExistence(&there, "kept"), 0);
  EXPECT_TRUE(there);
}

TEST_F(TemplateFromSource, MakingsInFlightAtOnceCopyIntoFoldersOfTheirOwn) {
  // The first copy is held at the node until the second making, of a machine named alike
  // but for letter case, has asked for its own.
  const KXBEID first = machine(false, "web"), second = machine(false, "WEB");
  // Set before the thread starts, so the first copy can't slip through. It holds one call; the
  // second making's copy passes while the first is still waiting.
  scripted.holdNext(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand);
  Outcome held;
  // The thread writes held and the test reads it only after join(), so the two never touch it at
  // once.
  std::thread making([&] { held = call("clone_vm", element(1866, first.toString())); });
  // Waiting for the first copy to arrive fixes the order: calls[0] belongs to "web" and calls[1]
  // to "WEB".
  const bool arrived = scripted.waitForCalls(1);
  const Outcome other = arrived ? call("clone_vm", element(1866, second.toString())) : Outcome{};
  // Release and join come before the ASSERT on purpose: an early return with the thread still
  // joinable would end the whole process through std::terminate.
  scripted.release();
  making.join();
  ASSERT_TRUE(arrived);
  const std::vector<std::string> calls = scripted.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[0], HasSubstr(destination("web")));
  // Nothing was stored when the second making chose its name, so "web" had to count as taken from
  // the moment the first making claimed it, and in any letter case.
  EXPECT_THAT(calls[1], HasSubstr(destination("WEB_2")));
  // Each template is stored under the name of the folder its copy went to.
  EXPECT_EQ(storedName(held), "web") << held.text;
  EXPECT_EQ(storedName(other), "WEB_2") << other.text;
}

// A making claims its name before the copy, and this claim must end when the making fails. Each
// row fails once and then repeats with a machine of the same name.
TEST_F(TemplateFromSource, AFailedMakingLeavesItsNameFree) {
  struct Case {
    const char* what;
    std::string name;
    std::string copyAnswer;
  };
  const Case cases[] = {
      {"the node refuses the copy", "refused", kRefusal},
      {"the copy can't be stored", "unstored", "<answer>" + sampleXml(KXBEnvSample()) + "</answer>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand, c.copyAnswer);
    // The two rows fail at different points, one at the node's refusal and one when the
    // description is stored, and both must give the name back.
    const Outcome failed = call("clone_vm", element(1866, machine(false, c.name).toString()));
    EXPECT_EQ(failed.status.code, 10504) << failed.text;
    answerCopy(c.name);
    const Outcome out = call("clone_vm", element(1866, machine(false, c.name).toString()));
    const std::vector<std::string> calls = scripted.calls();
    ASSERT_FALSE(calls.empty());
    // A claim left behind would send the second copy to "refused_2" or "unstored_2" instead.
    EXPECT_THAT(calls.back(), HasSubstr(destination(c.name)));
    EXPECT_EQ(storedName(out), c.name) << out.text;
  }
}

TEST_F(TemplateFromSource, NoMakingAnswersTheStoragesCredentials) {
  // A node that reaches the storage describes its copy's disk with the storage's user and
  // password; the client gets the template without them, whichever making it asked for.
  KXN::KXNVMDeviceSP disk = sample_test::storedDisk(shares.userPath() + "\\web\\disk.hdd");
  // The credentials are put into the node's description of the disk, so the operator has to remove
  // them before it answers.
  disk->shareUser = shares.user();
  disk->sharePassword = shares.password();
  const KXBEnvSample copy = vmSample("web", {disk});
  const KXBEnvSample nodeSample = vmSample("src");
  // Replaces the plain copy answer scripted by the constructor. The same description comes back
  // for each of the four commands.
  script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kCopyCommand,
         "<answer>" + sampleXml(copy) + "</answer>");
  script(KXN::KXNSampleMAgent::kOperatorId, "get", "<answer>" + sampleXml(nodeSample) + "</answer>");
  script(KXN::KXNSampleMAgent::kOperatorId, "del", "<answer><ok/></answer>");
  script(KXN::KXNEnvMAgent::kOperatorId, KXN::KXNEnvMAgent::kDelCommand, "<answer><ok/></answer>");
  const std::string fromNode = element(1068, host.toString()) + element(1010, nodeSample.guid.toString());
  const struct {
    const char* command;
    // Chooses the form of the request: an environment id for the machine commands, a host with a
    // sample id for the other two.
    bool ofMachine;
  } makings[] = {{"clone_vm", true}, {"convert_vm", true}, {"clone_sample", false}, {"move_sample", false}};
  for (const auto& m : makings) {
    SCOPED_TRACE(m.command);
    // Each machine command gets a machine of its own, since "convert_vm" asks the node to delete
    // the one it was given.
    const Outcome out = call(m.command, m.ofMachine ? element(1866, machine(false).toString()) : fromNode);
    ASSERT_EQ(count(out.text, "<_2291"), 1u) << out.text;
    // The disk must still be in the answer; otherwise the checks below would pass simply because
    // it had been left out.
    EXPECT_THAT(out.text, HasSubstr("disk.hdd"));
    EXPECT_THAT(out.text, Not(HasSubstr(shares.password())));
    // The elements must be absent too, not just emptied: the check on the password's value alone
    // would miss an encoded one.
    EXPECT_THAT(out.text, Not(HasSubstr("<SharePassword>")));
    EXPECT_THAT(out.text, Not(HasSubstr("<ShareUser>")));
  }
}

// A container's template is made from the configuration already registered for it, so there is no
// copy, no folder and no call to its node.
TEST_F(TemplateFromSource, AContainerBecomesATemplateWithoutItsNode) {
  const KXBEID ct = addEnv(KXG::KXGEnv::type, host, KXBVEnvConfig(*containerSample("box").config));
  const Outcome out = call("clone_vm", element(1866, ct.toString()));
  ASSERT_EQ(count(out.text, "<_2291"), 1u) << out.text;
  EXPECT_THAT(out.text, HasSubstr("box"));
  // newCalls() counts from the start of the test here, so this covers the whole making.
  EXPECT_TRUE(newCalls().empty());
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(nameOf(stored()[0]), "box");
  // An id nobody knows gets one text, whichever command.
  for (const char* command : {"clone_vm", "convert_vm"}) {
    const Outcome unknown = call(command, element(1866, KXBEID(1, 2).toString()));
    // The lookup fails before the kind of environment is known, so the code is 1 and not the 10504
    // of a failed import, and the text speaks of a Container for both commands.
    EXPECT_EQ(unknown.status.code, 1) << command;
    EXPECT_EQ(unknown.status.text, "The operation failed: The specified Container doesn't exist") << command;
  }
}

}  // namespace
}  // namespace KXB::sample_op_test
