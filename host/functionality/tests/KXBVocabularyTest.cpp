// Vocabularies: reading categories and repeated parameters, what a missing one gives, the
// refusal of malformed texts and files, node vocabularies, and that a handed-out map (and
// its iterators) outlive the cache's later changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBVocCacheLocal.h"
#include "kxb/KXBVocMap.h"

namespace {

using KXB::KXBVocCacheLocal;
using KXB::KXBVocMap;

// The tests rely on the details of this text: parameter 9 has no child 1026, category "empty" has
// no parameters, and "hardware_node_info" occurs twice with "other" between. Only its first entry
// has an architecture and only its second has a complex value.
const char* const kVocabulary = R"(<vocabulary>
  <category id="states">
    <parameter id="3"><_1026>down</_1026></parameter>
    <parameter id="6"><_1026>running</_1026></parameter>
    <parameter id="9"/>
  </category>
  <category id="empty"/>
  <parameter id="hardware_node_info"><platform>Linux</platform><architecture>x86_64</architecture></parameter>
  <parameter id="other"><platform>none</platform></parameter>
  <parameter id="hardware_node_info"><platform>Windows</platform><complex>2</complex></parameter>
</vocabulary>)";

// Every (id, value of child 1026 or "-") of an iterator from its first parameter on.
std::vector<std::pair<std::string, std::string>> walk(KXB::KXBVocIterator& it) {
  std::vector<std::pair<std::string, std::string>> seen;
  // Starting with firstParameter makes the walk independent of where the cursor stood, so an
  // iterator that was already used can be walked again from the beginning.
  for (int rc = it.firstParameter(); rc == 0; rc = it.nextParameter()) {
    std::string id, name = "-";
    EXPECT_EQ(0, it.getID(id));
    // The result is ignored on purpose of the "-" default: a failed read leaves name as it was, so
    // parameter 9 comes out as ("9", "-").
    it.getValue(name, 1026);
    seen.emplace_back(id, name);
  }
  return seen;
}

TEST(KXBVocMapTest, ReadsACategoryInOrderAndTheEntriesOfARepeatedParameter) {
  auto map = KXBVocMap::fromText(kVocabulary);
  ASSERT_TRUE(map) << KXB::getErrorMessage();

  auto states = map->readCategory("states");
  ASSERT_TRUE(states);
  std::string id;
  ASSERT_EQ(0, states->getID(id)) << "positioned on the first parameter when handed out";
  EXPECT_EQ("3", id);
  const std::vector<std::pair<std::string, std::string>> expected{{"3", "down"}, {"6", "running"}, {"9", "-"}};
  EXPECT_EQ(expected, walk(*states));
  // The walk has already run past the last parameter; another move must fail again and not wrap
  // round to the first.
  EXPECT_NE(0, states->nextParameter()) << "the end stays the end";
  EXPECT_EQ(0, states->getID(id));
  EXPECT_EQ("9", id) << "a failed move leaves the cursor on the last parameter";

  auto info = map->readParameter("hardware_node_info");
  ASSERT_TRUE(info);
  std::vector<std::string> platforms;
  std::int32_t complex = 0;
  // Starts with rc at 0 and no call to firstParameter, because the iterator is handed out already
  // standing on the first entry.
  for (int rc = 0; rc == 0; rc = info->nextParameter()) {
    std::string platform;
    ASSERT_EQ(0, info->getValue(platform, "platform"));
    platforms.push_back(platform);
  }
  EXPECT_EQ((std::vector<std::string>{"Linux", "Windows"}), platforms) << "the parameter \"other\" between is skipped";
  // The failed move that ended the loop left the cursor on the Windows entry. So complex reads 2,
  // while architecture, which only the Linux entry has, is not found.
  EXPECT_EQ(0, info->getValueInt(complex, "complex"));
  EXPECT_EQ(2, complex);
  std::string architecture;
  EXPECT_NE(0, info->getValue(architecture, "architecture"));
}

TEST(KXBVocMapTest, AMissingCategoryOrParameterIsNullAndAnEmptyCategoryHasNoFirstParameter) {
  auto map = KXBVocMap::fromText(kVocabulary);
  ASSERT_TRUE(map);
  // Categories and top-level parameters are looked up separately, so a name that exists as one
  // kind still gives null when asked for as the other.
  EXPECT_FALSE(map->readCategory("qos"));
  EXPECT_FALSE(map->readCategory("hardware_node_info")) << "a parameter is no category";
  EXPECT_FALSE(map->readParameter("states")) << "a category is no parameter";
  EXPECT_FALSE(map->readParameter("missing"));
  EXPECT_FALSE(map->readParameter(""));

  auto empty = map->readCategory("empty");
  // An empty category is found and gives an iterator, unlike a missing one, which gives null.
  // Callers therefore have to check the result of firstParameter as well as the pointer.
  ASSERT_TRUE(empty);
  std::string id, value;
  EXPECT_NE(0, empty->firstParameter());
  EXPECT_NE(0, empty->nextParameter());
  EXPECT_NE(0, empty->getID(id));
  EXPECT_NE(0, empty->getValue(value, 1026)) << "no parameter: nothing is read from the category itself";
}

TEST(KXBVocMapTest, MalformedTextsAreRefusedSayingWhy) {
  // Each text is paired with a part of the error it must cause. The first is cut off and fails as
  // XML; the others are well formed but break a rule on ids, which must be present, not empty and,
  // for categories, unique.
  const std::map<std::string, std::string> cases{
      {"<vocabulary><category id=\"states\">", "vocabulary: "},
      {"<vocabulary><category><parameter id=\"1\"/></category></vocabulary>", "a category without id"},
      {"<vocabulary><category id=\"\"/></vocabulary>", "a category without id"},
      {"<vocabulary><category id=\"a\"/><category id=\"a\"/></vocabulary>", "category \"a\" is given twice"},
      {"<vocabulary><category id=\"a\"><parameter/></category></vocabulary>", "parameter without id in category \"a\""},
      {"<vocabulary><parameter><x>1</x></parameter></vocabulary>", "parameter without id at the top"},
  };
  for (const auto& [text, why] : cases) {
    // The old text is replaced before each case, so a match below can come only from this refusal
    // and not from the case before it.
    KXB::setErrorMessage("stale");
    EXPECT_FALSE(KXBVocMap::fromText(text)) << text;
    EXPECT_NE(std::string::npos, std::string(KXB::getErrorMessage()).find(why)) << text << ": " << KXB::getErrorMessage();
  }
  EXPECT_TRUE(KXBVocMap::fromText("<vocabulary/>")) << "an empty vocabulary is a vocabulary";
}

// A file under /tmp with the given text that is deleted with the object, so the object has to live
// as long as the path is in use.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/kxbvocXXXXXX";
    const int fd = ::mkstemp(name);
    // mkstemp overwrites the X characters in name with the ones it chose, so the path can be
    // copied only after the call.
    path_ = name;
    if (fd >= 0) {
      EXPECT_EQ(static_cast<ssize_t>(text.size()), ::write(fd, text.data(), text.size()));
      ::close(fd);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(KXBVocCacheLocalTest, LoadsAFileAndKeepsTheOldVocabularyWhenALaterFileIsMalformedOrMissing) {
  KXBVocCacheLocal cache;
  EXPECT_FALSE(cache.getVocabulary()) << "nothing before a load";
  const TempFile good(kVocabulary);
  ASSERT_EQ(0, cache.loadFile(good.path())) << KXB::getErrorMessage();
  auto first = cache.getVocabulary();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->readCategory("states"));

  const TempFile bad("<vocabulary><category/></vocabulary>");
  // Both kinds of failure return -1 and report an error: a malformed file is named by its path,
  // and a missing one is said to be unreadable.
  EXPECT_EQ(-1, cache.loadFile(bad.path()));
  EXPECT_NE(std::string::npos, std::string(KXB::getErrorMessage()).find(bad.path()));
  EXPECT_EQ(-1, cache.loadFile("/nonexistent/kxbvocabulary.xml"));
  EXPECT_NE(std::string::npos, std::string(KXB::getErrorMessage()).find("cannot read vocabulary"));
  // Still the vocabulary handed out before the two failed loads, because a file replaces the
  // current one only after it has been read successfully.
  EXPECT_EQ(first, cache.getVocabulary());
}

TEST(KXBVocCacheLocalTest, AHandedOutMapAndItsIteratorOutliveAReplacement) {
  KXBVocCacheLocal cache;
  ASSERT_EQ(0, cache.setVocabularyText(kVocabulary));
  auto held = cache.getVocabulary();
  auto states = held->readCategory("states");
  // With this handle gone and the cache's vocabulary replaced and then cleared, the iterator alone
  // has to keep the old vocabulary alive.
  held.reset();
  ASSERT_EQ(0, cache.setVocabularyText("<vocabulary/>"));
  cache.setVocabulary(nullptr);
  EXPECT_FALSE(cache.getVocabulary());
  ASSERT_TRUE(states);
  EXPECT_EQ(3u, walk(*states).size()) << "the iterator still reads the vocabulary it came from";
}

TEST(KXBVocCacheLocalTest, NodeVocabulariesAreKeptPerNodeInTheOrderTheyCame) {
  KXBVocCacheLocal cache;
  const KXB::KXBEID one(KXB::KXBGUIDBase(0, 1)), two(KXB::KXBGUIDBase(0, 2));
  // Node two is entered before node one, so the list order checked below can come only from
  // arrival and not from sorting by id.
  ASSERT_EQ(0, cache.setNodeVocabulary(two, "<vocabulary><category id=\"qos\"/></vocabulary>"));
  ASSERT_EQ(0, cache.setNodeVocabulary(one, kVocabulary));
  EXPECT_EQ(-1, cache.setNodeVocabulary(one, "<vocabulary><category/></vocabulary>"));
  auto ofOne = cache.getNodeVocabulary(one);
  ASSERT_TRUE(ofOne);
  EXPECT_TRUE(ofOne->readCategory("states")) << "a refused text keeps what the node had";
  EXPECT_FALSE(cache.getVocabulary()) << "node vocabularies are not the host's";

  ASSERT_EQ(0, cache.setNodeVocabulary(two, kVocabulary));
  // The list is a snapshot holding its own handles. It still has both nodes after two is removed
  // below, while a list fetched anew has one.
  auto all = cache.getList();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(two, all[0].first) << "replacing keeps the node's place";
  EXPECT_TRUE(all[0].second->readCategory("states"));
  EXPECT_EQ(one, all[1].first);

  cache.removeNodeVocabulary(two);
  EXPECT_FALSE(cache.getNodeVocabulary(two));
  EXPECT_TRUE(all[0].second->readCategory("states")) << "a removed node's snapshot stays readable";
  EXPECT_EQ(1u, cache.getList().size());
}

TEST(KXBVocCacheLocalTest, TheShippedVocabularyNamesTheStates) {
  KXBVocCacheLocal cache;
  ASSERT_EQ(0, cache.loadFile(KXB_EXAMPLE_VOCABULARY)) << KXB::getErrorMessage();
  auto states = cache.getVocabulary()->readCategory("states");
  ASSERT_TRUE(states);
  std::map<std::string, std::string> names;
  for (const auto& [id, name] : walk(*states)) names[id] = name;
  // operator[] gives an empty string for a missing id, so a vocabulary without state 6 fails this
  // comparison and does not throw.
  EXPECT_EQ("running", names["6"]);
}

}  // namespace
