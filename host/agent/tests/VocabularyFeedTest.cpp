// The node vocabulary files feeding the host's list of vocabularies: read in the
// configuration's order at the first poll, a file read again only when it changes, and a
// file that is missing or broken keeps what it last gave.
#include "kxb/KXBVocabularyFeed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {
namespace {

// A vocabulary whose category "qos" holds one parameter, named name.
std::string vocabulary(const std::string& name) {
  return "<vocabulary><category id=\"qos\"><parameter id=\"" + name + "\"><basic>1:1</basic></parameter></category></vocabulary>";
}

class VocabularyFeedTest : public ::testing::Test {
 protected:
  // Writes a file with a modification time of its own, so a change is seen whatever the
  // file system's time granularity.
  void write(const std::string& path, const std::string& text, long second) {
    std::ofstream(path, std::ios::trunc) << text;
    const timespec times[2] = {{second, 0}, {second, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  }
  // The QoS name each listed vocabulary holds, in list order.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const auto& [node, voc] : cache.getList()) {
      const std::unique_ptr<KXBVocIterator> qos = voc->readCategory("qos");
      std::string id;
      names.push_back(qos && qos->getID(id) == 0 ? id : "?");
    }
    return names;
  }

  KXBTempFolder folder{"kxbvocfeed"};
  const std::string first = folder.file("first.xml"), second = folder.file("second.xml");
  KXBVocCacheLocal cache;
  KXBVocabularyFeed feed{{first, second}, cache};
};

TEST_F(VocabularyFeedTest, FilesAreListedInTheirOrderAndReadAgainWhenTheyChange) {
  write(second, vocabulary("b"), 1000);
  write(first, vocabulary("a"), 1000);
  EXPECT_EQ(feed.poll(), 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(feed.poll(), 0) << "unchanged files are not read again";

  // A node's own vocabulary follows the files'.
  ASSERT_EQ(cache.setNodeVocabulary(KXBEID(1, 2), vocabulary("node")), 0);
  write(second, vocabulary("b2"), 1001);
  EXPECT_EQ(feed.poll(), 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b2", "node"}));
}

TEST_F(VocabularyFeedTest, AMissingOrBrokenFileKeepsWhatItLastGave) {
  write(first, vocabulary("a"), 1000);
  EXPECT_EQ(feed.poll(), -1) << "the second file is missing";
  EXPECT_NE(std::string(getErrorMessage()).find(second), std::string::npos) << getErrorMessage();
  EXPECT_EQ(listed(), (std::vector<std::string>{"a"}));

  write(second, vocabulary("b"), 1000);
  write(first, "<vocabulary><category/></vocabulary>", 1001);
  EXPECT_EQ(feed.poll(), -1);
  EXPECT_NE(std::string(getErrorMessage()).find(first), std::string::npos) << getErrorMessage();
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b"})) << "the broken edit keeps the last good vocabulary";
  EXPECT_EQ(feed.poll(), 0) << "a broken file is read again only once it changes";

  write(first, vocabulary("a2"), 1002);
  EXPECT_EQ(feed.poll(), 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"a2", "b"}));
}

}  // namespace
}  // namespace KXB
