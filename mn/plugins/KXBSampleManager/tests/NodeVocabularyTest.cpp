// findNodeVocabulary: which vocabulary describes Linux nodes of an architecture, and the
// map it hands out staying whole after the cache moved on.
#include <gtest/gtest.h>

#include "NodeVocabulary.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB {
namespace {

// The mark becomes the id of an empty category, so a test can tell which vocabulary it was handed
// without comparing whole texts.
std::string vocabulary(const std::string& platform, const std::string& architecture, const std::string& mark) {
  return "<vocabulary><parameter id=\"hardware_node_info\"><platform>" + platform + "</platform><architecture>" +
         architecture + "</architecture></parameter><category id=\"" + mark + "\"/></vocabulary>";
}

class NodeVocabularyTest : public ::testing::Test {
 protected:
  // The cache outlives the fixture, so both the nodes' entries and the host's own vocabulary are
  // taken out; left in, they could answer the next test's lookups.
  ~NodeVocabularyTest() override {
    for (const KXBEID& n : nodes) vocCacheLocal()->removeNodeVocabulary(n);
    vocCacheLocal()->setVocabulary(nullptr);
  }
  // The id is recorded before the cache is asked to take the text, so the destructor removes it
  // even when the assertion fails.
  void give(int node, const std::string& text) {
    nodes.emplace_back(0x33, node);
    ASSERT_EQ(vocCacheLocal()->setNodeVocabulary(nodes.back(), text), 0);
  }
  static std::string markOf(const std::shared_ptr<const KXBVocMap>& map) {
    if (!map) return "<none>";
    for (const char* mark : {"a", "b", "c", "d"})
      if (map->readCategory(mark)) return mark;
    return "?";
  }
  std::vector<KXBEID> nodes;
};

TEST_F(NodeVocabularyTest, TheFirstVocabularyForLinuxNodesOfExactlyThatArchitectureFits) {
  give(1, vocabulary("Windows", "x86_64", "a"));
  give(2, vocabulary("linux", "arm64", "b"));
  give(3, vocabulary("LINUX", "x86_64", "c"));
  give(4, vocabulary("Linux", "x86_64", "d"));
  // The platform is matched without regard to case, the architecture exactly. For "x86_64", node 1
  // is passed over as Windows and node 3 ("LINUX") comes before node 4, giving "c"; "X86_64" fits
  // none.
  const struct {
    const char* architecture;
    const char* mark;
  } cases[] = {{"x86_64", "c"}, {"arm64", "b"}, {"X86_64", "<none>"}, {"x86", "<none>"}, {"", "<none>"}};
  for (const auto& c : cases) EXPECT_EQ(markOf(findNodeVocabulary(c.architecture)), c.mark) << c.architecture;

  // The host's own vocabulary is asked first.
  ASSERT_EQ(vocCacheLocal()->setVocabularyText(vocabulary("Linux", "x86_64", "a")), 0);
  // Node 1 carries the mark "a" too, but the lookup above already passed it over, so "a" here can
  // only be the host's.
  EXPECT_EQ(markOf(findNodeVocabulary("x86_64")), "a");
}

TEST_F(NodeVocabularyTest, TheMapHandedOutOutlivesTheCachesEntry) {
  give(1, vocabulary("Linux", "x86_64", "a"));
  const std::shared_ptr<const KXBVocMap> held = findNodeVocabulary("x86_64");
  vocCacheLocal()->removeNodeVocabulary(nodes[0]);
  // The new entry changes the cache again while the old map is held; being for arm64, it leaves
  // the last lookup for x86_64 with nothing.
  give(2, vocabulary("Linux", "arm64", "b"));
  ASSERT_TRUE(held);
  EXPECT_EQ(markOf(held), "a");
  EXPECT_TRUE(held->readParameter("hardware_node_info"));
  EXPECT_FALSE(findNodeVocabulary("x86_64"));
}

}  // namespace
}  // namespace KXB
