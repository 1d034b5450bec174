// "export" and "validate" of the "sample_manager" operator as the host runs them: a
// template handed to a scripted node with its folder on the Library Template Storage and
// the storage's credentials, and a configuration's QoS values judged by the vocabulary of
// Linux nodes of its architecture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SampleMPlugInTest.h"
#include "kxb/Base64.h"
#include "kxb/KXBVocCacheLocal.h"
#include "kxb/KXNSampleMAgent.h"

namespace KXB::sample_op_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using sample_test::storedDisk;
using Kind = KXBAnswerStatus::Kind;

class SampleExportOperator : public SampleMPlugInTest {
 protected:
  const KXBEID target{0x81, 0x82};
};

TEST_F(SampleExportOperator, ExportHandsTheNodeTheTemplatesFolderAndTheStoragesCredentials) {
  KXBScriptedNode& scripted = node(target);
  addStorage("\\\\nas\\lts", "keeper", "s3cret");
  // A disk on the storage: the loaded template carries the storage's credentials for it.
  const KXBEnvSample web = vmSample("web", {storedDisk("\\\\nas\\lts\\web\\disk.hdd")});
  store({web});
  const Outcome out = call("export", element(1866, target.toString()) + element(1010, web.guid.toString()));
  ASSERT_EQ(out.status.kind, Kind::Result) << out.text;
  // Only the opening tag is counted, without its closing bracket, so attributes don't matter and
  // the end tag "</_2291>" is not counted as a second sample.
  EXPECT_EQ(count(out.text, "<_2291"), 1u);
  EXPECT_THAT(out.text, HasSubstr("disk.hdd"));
  // The password goes to the node in both forms, plain in the disk's share settings and Base64 in
  // the element of its own, so the client's answer is searched for both.
  for (const std::string& secret : {std::string("s3cret"), Base64::encode("s3cret")})
    EXPECT_THAT(out.text, Not(HasSubstr(secret))) << "the client got the storage's password";
  // This must stop the test on a mismatch, as the next line reads the first call without a check
  // of its own.
  ASSERT_EQ(scripted.calls().size(), 1u);
  const std::string sent = scripted.calls()[0];
  EXPECT_THAT(sent, HasSubstr(KXN::KXNSampleMAgent::kExportCommand));
  EXPECT_THAT(sent, HasSubstr(web.guid.toString()));
  // The folder the storage keeps the template in, by its name, as the copy made it.
  EXPECT_THAT(sent, HasSubstr(element(1156, Base64::encode("\\\\nas\\lts\\web"))));
  // User and password travel Base64 encoded in these elements, unlike the plain text in the disk's
  // share settings checked below.
  EXPECT_THAT(sent, HasSubstr(element(2247, Base64::encode("keeper"))));
  EXPECT_THAT(sent, HasSubstr(element(1032, Base64::encode("s3cret"))));
  // The node reaches the disk's image with the credentials the template was loaded with.
  EXPECT_THAT(sent, HasSubstr("<ShareUser>keeper</ShareUser><SharePassword>s3cret</SharePassword>"));
}

TEST_F(SampleExportOperator, ExportFailuresAnswerOneErrorAndNoSample) {
  const KXBEnvSample web = vmSample("web");
  store({web});
  KXBGUID unknown;
  // A fresh id that is never stored, so that the request is well formed and only the library's
  // lookup can fail.
  unknown.generate();
  const std::string to = element(1866, target.toString()), id = element(1010, web.guid.toString());
  struct Case {
    const char* what;
    std::string body;
    int storageStatus;  // -1: no storage yet
    int code;
    const char* text;
  };
  // The order matters: a storage once added stays for the later rows, so those that need none come
  // first. A row with -1 placed further down would run with whatever status the row before it
  // left.
  const Case cases[] = {
      {"no node", id, -1, 400, "Invalid request: eid is absent"},
      {"no template id", to, -1, 400, "Invalid request: sample id is absent"},
      {"no storage", to + id, -1, 10505, "Can not export: Library Template Storage is not configured"},
      {"storage not writable", to + id, FileShareNotWritable, 10505,
       "Can not export: Library Template Storage is not writable"},
      {"unknown template", to + element(1010, unknown.toString()), FileShareOnline, 10505, "Can not export"},
      {"the node refuses", to + id, FileShareOnline, 10505, "Can not export: no room"},
  };
  KXBScriptedNode& scripted = node(target);
  // The refusal is scripted once for the whole table, but its text is expected in the last row
  // alone. There the node's code 77 is replaced by 10505, while its text "no room" is kept behind
  // "Can not export: ".
  scripted.script(KXN::KXNSampleMAgent::kOperatorId, KXN::KXNSampleMAgent::kExportCommand,
                  {KXBScriptedNode::Behaviour::Answer,
                   "<answer><error><code>77</code><text>no room</text></error></answer>", {}});
  // Invalid until the first row that wants a storage. That row adds it and later ones only change
  // its status, so the table runs against one storage: not writable at first, online from "unknown
  // template" on.
  KXBGUID storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.storageStatus >= 0) {
      if (!storage.isValid()) storage = addStorage("\\\\nas\\lts", "", "", c.storageStatus);
      KXBDiskImageLibraryLocal shares{KXBAccessProviderSP()};
      ASSERT_EQ(shares.setFileShareStatus(storage, c.storageStatus), 0);
    }
    const Outcome out = call("export", c.body);
    EXPECT_EQ(out.status.kind, Kind::Error) << out.text;
    EXPECT_EQ(out.status.code, c.code);
    EXPECT_THAT(out.status.text, HasSubstr(c.text));
    // A failure must not carry the template along with the error, not even when it was loaded
    // before the node refused.
    EXPECT_EQ(count(out.text, "<_2291"), 0u) << out.text;
  }
}

class SampleValidateOperator : public SampleMPlugInTest {
 protected:
  // The vocabulary sits in a cache that outlives the test, so it is removed here, where a failed
  // assertion in the test body can't skip it.
  ~SampleValidateOperator() override { vocCacheLocal()->removeNodeVocabulary(linuxNode); }

  // With withQoS false the configuration's QoS set is never assigned, which is not the same as
  // assigning an empty one. The values pass through a std::set, so the order in which a test lists
  // them has no effect on the request.
  static std::string config(std::initializer_list<std::pair<const char*, const char*>> qoses, bool withQoS = true) {
    auto c = std::make_shared<KXG::KXGEnvConfig>();
    c->setType(KXG::KXGEnv::type);
    if (withQoS) {
      std::set<KXBQoS> set;
      for (const auto& [name, value] : qoses) {
        KXBQoS q(name);
        // An EXPECT, because gtest's ASSERT macros return without a value and so can't be used in
        // a function that returns a string.
        EXPECT_EQ(q.fromString(value), 0);
        set.insert(q);
      }
      c->setQoSes(KXBVEnvConfig::QoSSet(set));
    }
    return configXml(1872, c);
  }
  static std::string arch(const std::string& a) { return element(1276, a); }

  const KXBEID linuxNode{0x91, 0x92};
};

// The vocabulary limits cpu to 1 to 8, names memory without limits and leaves disk out. So cpu 9
// gets code 2, disk gets 1 as unknown, and memory 4096 gets 0, since nothing bounds it.
TEST_F(SampleValidateOperator, EachQoSGetsTheVocabularysVerdict) {
  ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(
                linuxNode,
                "<vocabulary><parameter id=\"hardware_node_info\"><platform>LINUX</platform>"
                "<architecture>x86_64</architecture></parameter>"
                "<category id=\"qos\"><parameter id=\"cpu\"><min>1</min><max>8</max></parameter>"
                "<parameter id=\"memory\"></parameter></category></vocabulary>"),
            0);
  const Outcome out = call("validate", config({{"cpu", "9"}, {"disk", "1"}, {"memory", "4096"}}) + arch("x86_64"));
  ASSERT_EQ(out.status.kind, Kind::Result) << out.text;
  // Each QoS has an entry of its own, the valid one included; a verdict against a value is part of
  // a normal result, not an error of the request.
  EXPECT_EQ(count(out.text, "<_1601"), 3u) << out.text;
  EXPECT_EQ(count(out.text, "<ok/>"), 0u);
  // In name order: cpu out of range, disk unknown, memory valid.
  const std::size_t cpu = out.text.find("<name>cpu</name><code>2</code>"),
                    disk = out.text.find("<name>disk</name><code>1</code>"),
                    memory = out.text.find("<name>memory</name><code>0</code>");
  // Presence is checked apart from order: npos is the largest size_t, so a missing memory entry
  // would still pass the "less than" comparison below.
  EXPECT_NE(cpu, std::string::npos) << out.text;
  EXPECT_NE(disk, std::string::npos) << out.text;
  EXPECT_NE(memory, std::string::npos) << out.text;
  EXPECT_LT(cpu, disk);
  EXPECT_LT(disk, memory);

  // The upper limit itself is still in range: 8 of at most 8 gets code 0, where 9 got 2.
  const Outcome inRange = call("validate", config({{"cpu", "8"}}) + arch("x86_64"));
  EXPECT_THAT(inRange.text, HasSubstr("<name>cpu</name><code>0</code>"));
  // A configuration without QoS values is accepted and answered with no verdicts at all.
  const Outcome none = call("validate", config({}, false) + arch("x86_64"));
  EXPECT_EQ(none.status.kind, Kind::Result) << none.text;
  EXPECT_EQ(count(none.text, "<_1601"), 0u) << none.text;
}

TEST_F(SampleValidateOperator, RequestsWithoutAFittingVocabularyAreRefused) {
  // A vocabulary for x86_64 is present throughout, so the rows naming that architecture are
  // refused for their configuration and not for want of a vocabulary. "X86_64" and "arm64" find
  // none, as the architecture must match exactly.
  ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(
                linuxNode, "<vocabulary><parameter id=\"hardware_node_info\"><platform>Linux</platform>"
                           "<architecture>x86_64</architecture></parameter></vocabulary>"),
            0);
  const struct {
    std::string body;
    int code;
    const char* text;
  } cases[] = {
      {arch("x86_64"), 400, "Invalid request: invalid config"},
      {config({{"cpu", "1"}}), 400, "Invalid request: architecture is absent"},
      {config({{"cpu", "1"}}) + arch("X86_64"), 10509, "Can not validate: Failed to find vocabulary"},
      {config({{"cpu", "1"}}) + arch("arm64"), 10509, "Can not validate: Failed to find vocabulary"},
      // Malformed: a configuration given as plain text, one whose QoS values don't read, an
      // architecture given as an element or as nothing.
      {element(1872, "1234") + arch("x86_64"), 400, "Invalid request: invalid config"},
      {"<_1872><QoSes><Item><Name>cpu</Name><Value>many</Value></Item></QoSes></_1872>" + arch("x86_64"), 400,
       "Invalid request: invalid config"},
      {config({{"cpu", "1"}}) + "<_1276><name>x86_64</name></_1276>", 400, "Invalid request: architecture is absent"},
      {config({{"cpu", "1"}}) + arch(""), 400, "Invalid request: architecture is absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Outcome out = call("validate", c.body);
    EXPECT_EQ(out.status.code, c.code) << out.text;
    // The whole text is compared here, not a part of it, so any detail added behind these messages
    // would fail the row.
    EXPECT_EQ(out.status.text, c.text);
    // A refused request must end without having sent a single progress report.
    EXPECT_TRUE(out.reports.empty());
  }
}

}  // namespace
}  // namespace KXB::sample_op_test
