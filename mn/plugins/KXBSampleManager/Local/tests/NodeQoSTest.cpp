// Default QoS values from the nodes' vocabularies: which vocabularies apply to a platform
// and architecture, which entries are taken, and which vocabulary wins a name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SampleLoaders.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB::SampleLoaders {
namespace {

// An empty argument leaves its element out, so ("Linux", "") gives an entry with a platform and no
// architecture, which is not the same as a vocabulary without such an entry.
std::string hardwareNodeInfo(const std::string& platform, const std::string& architecture) {
  std::string entry = "<parameter id=\"hardware_node_info\">";
  if (!platform.empty()) entry += "<platform>" + platform + "</platform>";
  if (!architecture.empty()) entry += "<architecture>" + architecture + "</architecture>";
  return entry + "</parameter>";
}

// A null complex leaves the element out altogether, as for a parameter that has only a basic
// value.
std::string qos(const std::string& name, const std::string& basic, const char* complex = nullptr) {
  std::string parameter = "<parameter id=\"" + name + "\"><basic>" + basic + "</basic>";
  if (complex != nullptr) parameter += std::string("<complex>") + complex + "</complex>";
  return parameter + "</parameter>";
}

// The vocabulary cache outlives a test, so the destructor takes out each node added here; one left
// behind would add its names to the sets that later tests compare exactly.
class NodeQoSTest : public ::testing::Test {
 protected:
  ~NodeQoSTest() override {
    for (const KXBEID& node : nodes_) vocCacheLocal()->removeNodeVocabulary(node);
  }
  // A node vocabulary of the given entries and "qos" parameters, after those added before.
  void addVocabulary(const std::string& entries, const std::string& qoses) {
    // The second part of the id counts up from 1, so the order of the ids and the order of adding
    // agree when two vocabularies offer the same name.
    const KXBEID node(0x90, nodes_.size() + 1);
    ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(
                  node, "<vocabulary>" + entries + "<category id=\"qos\">" + qoses + "</category></vocabulary>"),
              0);
    // Reached only when the cache took the vocabulary: a failed ASSERT_EQ returns from this
    // method, though the calling test goes on.
    nodes_.push_back(node);
  }
  static std::set<std::string> names(const std::set<KXBQoS>& qoses) {
    std::set<std::string> out;
    for (const KXBQoS& q : qoses) out.insert(q.name);
    return out;
  }

 private:
  std::vector<KXBEID> nodes_;
};

TEST_F(NodeQoSTest, VocabulariesApplyByTheirHardwareNodeInfo) {
  // One matching entry is enough: Linux/aarch64 gets "linux" through the second entry alone.
  addVocabulary(hardwareNodeInfo("Linux", "x86_64") + hardwareNodeInfo("Linux", "aarch64"), qos("linux", ":1"));
  addVocabulary(hardwareNodeInfo("Windows", "x86_64"), qos("windows", ":2"));
  addVocabulary("", qos("everywhere", ":3"));
  addVocabulary(hardwareNodeInfo("Linux", ""), qos("no-architecture", ":4"));  // never applies

  struct Case {
    const char* platform;
    const char* architecture;
    std::set<std::string> expected;
  };
  // An empty platform or architecture in the request matches whatever an entry names, so ""/x86_64
  // yields both "linux" and "windows".
  const Case cases[] = {
      {"", "", {"linux", "windows", "everywhere"}},
      {"Linux", "", {"linux", "everywhere"}},
      {"Linux", "aarch64", {"linux", "everywhere"}},
      {"", "x86_64", {"linux", "windows", "everywhere"}},
      {"linux", "x86_64", {"everywhere"}},  // exact, case counts
      {"Solaris", "sparc", {"everywhere"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + "/" + c.architecture);
    // The stale element must be gone afterwards: the call replaces the set's content and does not
    // add to it.
    std::set<KXBQoS> qoses{KXBQoS("stale")};
    readNodeQoS(qoses, c.platform, c.architecture);
    EXPECT_EQ(names(qoses), c.expected);
  }
}

TEST_F(NodeQoSTest, EntriesThatParseAreTakenAndTheEarlierVocabularyWinsAName) {
  // "many" does not parse, so "broken" is dropped while its neighbours stay.
  addVocabulary("", qos("diskspace", "100:200", "2") + qos("cpuunits", ":1000") + qos("broken", "many") +
                        qos("numproc", ":50", "1"));
  // This "diskspace" of 1:2 loses to the 100:200 above, but "later" from the same vocabulary is
  // still taken.
  addVocabulary("", qos("diskspace", "1:2", "2") + qos("later", ":7"));

  std::set<KXBQoS> qoses;
  readNodeQoS(qoses, "", "");
  EXPECT_EQ(names(qoses), (std::set<std::string>{"diskspace", "cpuunits", "numproc", "later"}));
  for (const KXBQoS& q : qoses) {
    SCOPED_TRACE(q.name);
    if (q.name == "diskspace") {
      EXPECT_TRUE(q.value.isSpecified());
      EXPECT_EQ(q.value.get(), 100);
      EXPECT_EQ(q.plain.get(), 200);
    } else {
      EXPECT_FALSE(q.value.isSpecified());  // no "complex" 2: no limit
    }
  }
}

// Passes only if the cache holds no node vocabulary, so it also relies on the fixture's clean-up
// after earlier tests.
TEST_F(NodeQoSTest, WithoutVocabulariesTheSetIsEmpty) {
  std::set<KXBQoS> qoses{KXBQoS("stale")};
  readNodeQoS(qoses, "Linux", "x86_64");
  EXPECT_TRUE(qoses.empty());
}

}  // namespace
}  // namespace KXB::SampleLoaders
