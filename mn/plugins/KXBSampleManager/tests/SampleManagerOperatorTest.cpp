// The "sample_manager" operator's own commands as the host runs them (SampleMPlugInTest):
// what a request must carry, what each command answers, the operator's codes with the
// library's texts, and reinstall reaching the machine's node only for a machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SampleMPlugInTest.h"
#include "kxb/KXNSampleMAgent.h"

namespace KXB::sample_op_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = KXBAnswerStatus::Kind;

// The fixture adds nothing to its base. Each test seeds the store or the environments, sends
// request bodies through call() and reads the Outcome: status for kind, code and text, text for
// the whole answer, reports for the progress lines.
class SampleManagerOperator : public SampleMPlugInTest {};

// Each row leaves out or spoils one argument its command needs. The expected text names the
// argument and the element path where reading stopped, so a nested fault shows as _2291/_1010 and
// a missing sample as _2291 alone.
TEST_F(SampleManagerOperator, AMissingOrUnreadableArgumentAnswers400BeforeAnyReport) {
  const KXBEnvSample kept = vmSample("kept");
  store({kept});
  // A stored template's id, so a row that sends it can fail only on its other argument. The "del"
  // row with this id and a bad second one shows that one unreadable id refuses the whole request,
  // the good id included.
  const std::string id = element(1010, kept.guid.toString());
  // A value the store can't hold (too large for its column) is a malformed sample too.
  std::string tooLarge = sampleXml(vmSample("big"));
  // The value is above 4294967295, the most that 32 bits can hold. If the name element were not
  // found, insert at npos would throw, so a change in sampleXml can't quietly turn this into a
  // valid sample.
  tooLarge.insert(tooLarge.find("<Name>big</Name>"), "<MemorySize>99999999999</MemorySize>");
  std::string badVeid = sampleXml(containerSample("ct"));
  // This value is wrong by type instead of by size, and it gets the same wording as the number
  // that is too large.
  badVeid.insert(badVeid.find("<Name>ct</Name>"), "<Veid>x</Veid>");
  const struct {
    const char* command;
    std::string body;
    const char* text;
  } cases[] = {
      {"add", tooLarge, "The template's MemorySize holds a value that can't be stored"},
      {"set", id + tooLarge, "The template's MemorySize holds a value that can't be stored"},
      {"add", badVeid, "The template's Veid holds a value that can't be stored"},
      {"add", "", "sample is absent (element _2291 is missing)"},
      {"add", "<_2291><_1010>x</_1010></_2291>", "sample is absent (element _2291/_1010 holds 'x')"},
      {"del", "", "id is absent (element _1010 is missing)"},
      {"del", id + element(1010, "x"), "id is absent (element _1010 holds 'x')"},
      {"set", sampleXml(kept), "id is absent (element _1010 is missing)"},
      {"set", id, "sample is absent (element _2291 is missing)"},
      {"get", id + element(1010, "x"), "id is absent (element _1010 holds 'x')"},
      {"clone", "", "id is absent (element _1010 is missing)"},
      {"get_compat", "", "eid is absent (element _1866 is missing)"},
      {"get_compat", element(1866, "x"), "eid is absent (element _1866 holds 'x')"},
      {"reinstall", "", "vm eid is absent (element _1866 is missing)"},
      {"clone_sample", id, "host is absent (element _1068 is missing)"},
      {"move_sample", element(1068, KXBEID(1, 2).toString()), "sample id is absent (element _1010 is missing)"},
      {"clone_vm", element(1152, ""), "vm eid is absent (element _1866 is missing)"},
      {"convert_vm", element(1866, "x"), "vm eid is absent (element _1866 holds 'x')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const Outcome out = call(c.command, c.body);
    EXPECT_EQ(out.status.kind, Kind::Error) << out.text;
    EXPECT_EQ(out.status.code, 400);
    // The text is compared whole, not by substring: the element path is part of what the client is
    // promised.
    EXPECT_EQ(out.status.text, std::string("Invalid request: ") + c.text);
    // The streamed front() is evaluated only when the expectation fails, that is when there is at
    // least one report, so it never touches an empty list.
    EXPECT_TRUE(out.reports.empty()) << out.reports.front();
  }
  // One count covers all rows: an "add" that got through would make it 2, and the "del" row with
  // the good id would make it 0.
  ASSERT_EQ(stored().size(), 1u) << "no request reached the library";
}

// These requests are well formed, so they pass the argument checks and fail in the work itself. No
// storage is registered in this test, which is what "add" of a machine template and "clone_vm" run
// into.
TEST_F(SampleManagerOperator, ALocalFailureAnswersTheOperatorsCodeWithTheLibrarysText) {
  // A freshly generated id matches nothing stored. It serves both as an unknown template id and,
  // in element 1866, as an unknown environment id.
  KXBGUID unknown;
  unknown.generate();
  const std::string id = element(1010, unknown.toString());
  // The "clone_vm" row registers its machine while the table is being built, so the environment
  // exists before the first call and only the storage is lacking.
  const struct {
    const char* command;
    std::string body;
    int code;
    const char* text;
  } cases[] = {
      {"add", sampleXml(vmSample("x")), 10500, "Can not add template: Library Template Storage is not configured"},
      {"set", id + sampleXml(vmSample("x")), 10512, "Can not set"},
      {"clone", id, 10506, "Can not clone"},
      {"get_compat", element(1866, unknown.toString()), 10507,
       "Can not get list of compatible samples: Failed to find specified Virtual Environment"},
      {"reinstall", element(1866, unknown.toString()), 10510,
       "Can not reinstall: The specified Virtual Machine doesn't exist"},
      {"convert", sampleXml(vmSample("x")), 10503, "Can not convert: Not supported"},
      {"clone_vm", element(1866, addEnv(KXN::KXNEnv::type, KXBEID(1, 2), KXBVEnvConfig(*vmSample("m").config)).toString()),
       10504,
       "Can not import: Library Template Storage is not configured, is not accessible or is not writable: no file "
       "share is registered with flag 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const Outcome out = call(c.command, c.body);
    EXPECT_EQ(out.status.kind, Kind::Error) << out.text;
    EXPECT_EQ(out.status.code, c.code);
    // Some rows give only the opening of the text, such as "Can not set", so a substring is
    // matched here while the code must be exact.
    EXPECT_THAT(out.status.text, HasSubstr(c.text));
    EXPECT_EQ(count(out.text, "<_2291"), 0u) << "an error answer holds no result";
  }
}

// The failures are made in the database itself: each row breaks the tables, runs one command and
// mends them again, so the rows don't depend on each other's damage.
TEST_F(SampleManagerOperator, AStoreThatFailsAnswersEachCommandsOwnCode) {
  store({vmSample("kept")});
  // Runs the statements in a transaction of its own and commits it, so the command called next
  // meets the changed tables.
  auto execute = [](const std::vector<std::string>& statements) {
    KXBRdbmsTran tran;
    for (const std::string& sql : statements) tran->Execute(sql);
    tran.commit();
  };
  // The table is renamed, not dropped, so its rows survive: the "del" row and the final count need
  // the kept template back after the first two rows.
  const std::vector<std::string> objectsAway{"RENAME TABLE BaseObject TO BaseObject_away"},
      objectsBack{"RENAME TABLE BaseObject_away TO BaseObject"};
  // The stored()[0] in the "del" row is read while the table is built, before the first row moves
  // BaseObject away.
  const struct {
    const char* command;
    std::string body;
    std::vector<std::string> breakStore, mendStore;
    int code;
    const char* text;
  } cases[] = {
      {"get", "", objectsAway, objectsBack, 10501, "Can not get templates: Can't read the list of templates"},
      {"update", "", objectsAway, objectsBack, 10511,
       "Can not update templates status: Can't read the list of templates"},
      // Another table still refers to the template: its object can't go.
      {"del", element(1010, stored()[0].guid.toString()),
       {"CREATE TABLE TestHolder (id BINARY(16) NOT NULL, FOREIGN KEY (id) REFERENCES BaseObject (id))",
        "INSERT INTO TestHolder (id) SELECT id FROM BaseObject WHERE type = 10"},
       {"DROP TABLE TestHolder"}, 10502, "Can not delete template: kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    execute(c.breakStore);
    const Outcome out = call(c.command, c.body);
    // Mended straight after the call and before any check, so the database is whole again for the
    // next row and for stored() below.
    execute(c.mendStore);
    EXPECT_EQ(out.status.kind, Kind::Error) << out.text;
    EXPECT_EQ(out.status.code, c.code);
    EXPECT_THAT(out.status.text, HasSubstr(c.text));
    EXPECT_EQ(count(out.text, "<_2291"), 0u) << out.text;
  }
  // Still one: the refused deletion left the template in place, although the command had found it
  // and named it in its error.
  ASSERT_EQ(stored().size(), 1u);

  // A storage that can't be reached fails the rebuild from it.
  addStorage("\\\\127.0.0.1\\no_such_share", "", "");
  // The kept template was stored before this storage was registered. A sync that took an
  // unreadable storage for an empty one would remove it.
  const Outcome sync = call("sync");
  EXPECT_EQ(sync.status.code, 10508) << sync.text;
  EXPECT_THAT(sync.status.text, HasSubstr("Can not set file share: "));
  EXPECT_EQ(stored().size(), 1u) << "nothing is removed on a storage that was not read";
}

// One template's life through the commands: the id answered by "add" is the argument of every
// later step, so the order of the steps matters.
TEST_F(SampleManagerOperator, AddAnswersANewIdAndTheStoreServesIt) {
  // Container templates: no storage is needed for them.
  const KXBEnvSample sent = containerSample("web");
  const Outcome added = call("add", sampleXml(sent));
  ASSERT_EQ(added.status.kind, Kind::Result) << added.text;
  const std::vector<std::string> ids = values(added.text, 1010);
  // An ASSERT, because ids[0] is used throughout the rest of the test.
  ASSERT_EQ(ids.size(), 1u) << added.text;
  EXPECT_NE(ids[0], sent.guid.toString()) << "the client's id is never taken";
  // The library's progress reaches the client between the operator's start and finish.
  EXPECT_THAT(added.reports, ElementsAre("start: add", HasSubstr("progress: "), "finish"));
  KXBGUID id;
  // The id is parsed back so the store can be asked directly, without going through "get", which
  // is itself tested below.
  ASSERT_TRUE(id.fromString(ids[0]));
  const KXBEnvSampleList back = stored({id});
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(nameOf(back[0]), "web");

  // get: the named template, or every one without ids; no reports.
  store({vmSample("vm")});
  const Outcome one = call("get", element(1010, ids[0]));
  EXPECT_EQ(count(one.text, "<_2291"), 1u) << one.text;
  EXPECT_THAT(one.text, HasSubstr(ids[0]));
  EXPECT_TRUE(one.reports.empty());
  // Two: "web" added by the command and "vm" written straight to the store. An empty request means
  // all templates, unlike "del", where a missing id is an error.
  EXPECT_EQ(count(call("get").text, "<_2291"), 2u);

  // clone answers the copy's id; set answers the sample read back; del takes both.
  const Outcome cloned = call("clone", element(1010, ids[0]));
  ASSERT_EQ(values(cloned.text, 1010).size(), 1u) << cloned.text;
  const std::string copy = values(cloned.text, 1010)[0];
  EXPECT_NE(copy, ids[0]);
  // "web", "vm" and the copy make three.
  EXPECT_EQ(stored().size(), 3u);
  const Outcome changed = call("set", element(1010, ids[0]) + sampleXml(containerSample("renamed")));
  ASSERT_EQ(changed.status.kind, Kind::Result) << changed.text;
  EXPECT_THAT(changed.text, HasSubstr("renamed"));
  // Read back under the first id: the id element of the request says which template changes, and
  // the template keeps that id when its name is replaced.
  EXPECT_EQ(nameOf(stored({id})[0]), "renamed");
  // Repeated id elements are taken together in one request. Nothing is left to describe, so the
  // kind is Ok and not Result.
  const Outcome gone = call("del", element(1010, ids[0]) + element(1010, copy));
  EXPECT_EQ(gone.status.kind, Kind::Ok) << gone.text;
  // Three less the two deleted leaves "vm", which the request did not name.
  EXPECT_EQ(stored().size(), 1u);
}

// The two templates are told apart by architecture: first a machine that fits one of them, then a
// machine that fits neither.
TEST_F(SampleManagerOperator, GetCompatAnswersTheTemplatesThatFitEveryEnvironment) {
  const KXBEID host{0x61, 0x62};
  KXBEnvSample x86 = vmSample("x86"), arm = vmSample("arm");
  arm.config->setArchitecture(std::string("arm64"));
  store({x86, arm});
  // The machine takes the x86 template's configuration whole, so that template fits by
  // construction and only "arm" should drop out.
  const KXBEID vm = addEnv(KXN::KXNEnv::type, host, KXBVEnvConfig(*x86.config));
  const Outcome fits = call("get_compat", element(1866, vm.toString()));
  EXPECT_EQ(fits.status.kind, Kind::Result) << fits.text;
  EXPECT_EQ(count(fits.text, "<_2291"), 1u) << fits.text;
  EXPECT_THAT(fits.text, HasSubstr(x86.guid.toString()));

  KXBVEnvConfig other(*x86.config);
  other.setArchitecture(std::string("sparc"));
  // No match is still a Result, with an empty list. An error is kept for an environment that can't
  // be found.
  const Outcome none = call("get_compat", element(1866, addEnv(KXN::KXNEnv::type, host, other).toString()));
  EXPECT_EQ(none.status.kind, Kind::Result) << none.text;
  EXPECT_EQ(count(none.text, "<_2291"), 0u) << none.text;
}

// The node's call list is the evidence here: it must stay empty for the container and hold exactly
// one request for the machine.
TEST_F(SampleManagerOperator, ReinstallReachesTheNodeOnlyForAMachineMadeFromAStoredTemplate) {
  const KXBEID host{0x71, 0x72};
  KXBScriptedNode& scripted = node(host);
  const KXBEnvSample base = vmSample("base");
  store({base});
  const KXBEID container = addEnv(KXG::KXGEnv::type, host, KXBVEnvConfig(*containerSample("c").config));
  const Outcome refused = call("reinstall", element(1866, container.toString()));
  EXPECT_EQ(refused.status.code, 10510) << refused.text;
  EXPECT_EQ(refused.status.text,
            "Can not reinstall: KXBSampleManager supports only Hemiradix Virtual Machine reinstallation");
  EXPECT_TRUE(scripted.calls().empty());

  KXBVEnvConfig machine(*base.config);
  // This link to the stored template is what makes the machine reinstallable. Without it the
  // command stops with "Base sample ID is not specified", as the next test shows.
  machine.setBaseSampleId(base.guid);
  const KXBEID vm = addEnv(KXN::KXNEnv::type, host, machine);
  const Outcome done = call("reinstall", element(1866, vm.toString()));
  EXPECT_EQ(done.status.kind, Kind::Ok) << done.text;
  ASSERT_EQ(scripted.calls().size(), 1u);
  // The one request carries both ids: which machine to rebuild and which template to rebuild it
  // from.
  EXPECT_THAT(scripted.calls()[0], HasSubstr(vm.toString()));
  EXPECT_THAT(scripted.calls()[0], HasSubstr(base.guid.toString()));
}

// Whatever form the node's failure takes, the client sees code 10510. The node's own code 9
// appears only inside the text, and only when the node gave no text of its own.
TEST_F(SampleManagerOperator, AFailedReinstallAnswersAsOtherCommandsDoWhenTheNodeFails) {
  const KXBEID host{0x73, 0x74};
  KXBScriptedNode& scripted = node(host);
  const KXBEnvSample base = vmSample("base");
  store({base});
  KXBVEnvConfig made(*base.config);
  made.setBaseSampleId(base.guid);
  const KXBEID vm = addEnv(KXN::KXNEnv::type, host, made);
  const struct {
    const char* what;
    std::string answer;
    const char* text;
  } cases[] = {
      {"an error without text", "<answer><error><code>9</code><text></text></error></answer>",
       "Can not reinstall: The node did not carry out the request (9)"},
      {"an answer that is no message", "<answer><ok/>", "Can not reinstall: closed or unreadable: "},
      {"an error with its text", "<answer><error><code>9</code><text>disk full</text></error></answer>",
       "Can not reinstall: disk full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer is scripted anew before each call, so the same machine can be asked again with a
    // different failure.
    scripted.script(KXN::KXNSampleMAgent::kOperatorId, "reinstall", {KXBScriptedNode::Behaviour::Answer, c.answer, {}});
    const Outcome out = call("reinstall", element(1866, vm.toString()));
    EXPECT_EQ(out.status.code, 10510) << out.text;
    EXPECT_THAT(out.status.text, HasSubstr(c.text));
  }

  // A machine made from no template names what is missing; its node is not asked.
  const std::size_t asked = scripted.calls().size();
  const Outcome none = call("reinstall", element(1866, addEnv(KXN::KXNEnv::type, host, KXBVEnvConfig(*base.config)).toString()));
  EXPECT_EQ(none.status.code, 10510) << none.text;
  EXPECT_EQ(none.status.text, "Can not reinstall: Base sample ID is not specified");
  EXPECT_EQ(scripted.calls().size(), asked);
}

}  // namespace
}  // namespace KXB::sample_op_test
