// The typed agents of a node's computer and file managers against a scripted node: what
// each sends, what it reads from the answer, and that an answer it cannot read, an error
// answer or an unreachable node leaves the out-argument alone and returns nonzero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxb/KXBComputerMAgent.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBFilerAgent.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBNodeTransport.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"

namespace KXB {
namespace {

// Only kNode is entered in the node directory; kNobody stays unknown to it and serves as the
// unreachable node.
const KXBEID kNode{0x51, 0xD15C};
const KXBEID kNobody{0x51, 0xBAD};

class NodeManagerAgentsTest : public ::testing::Test {
 protected:
  NodeManagerAgentsTest() : node_(folder_.file("node.sock")), access_(new KXBLocalAccess(loop_)) {
    // The directory is one object for the whole process, so the entry made here outlives the
    // fixture unless the destructor shuts the directory down.
    KXBNodeDirectory::instance().addSlave(kNode, new KXBUnixNodeTransport(node_.socketPath()));
    loop_.start();
  }
  ~NodeManagerAgentsTest() override {
    // Taken down from the user to the used: first the directory with its transports, then the
    // access object, and last the loop that the access object was built on.
    KXBNodeDirectory::instance().shutdown();
    access_->close();
    loop_.stop();
  }

  void answer(const char* operatorId, const char* command, const std::string& text) {
    // The empty last field means that no progress messages are sent before the answer. Scripting
    // the same command again replaces the earlier answer, which the loops below rely on.
    node_.script(operatorId, command, {KXBScriptedNode::Behaviour::Answer, text, {}});
  }
  // Uses a new agent for each question. No handler is set, so the call waits for the node and
  // returns the outcome itself.
  int getDisks(const KXBEID& node, std::vector<KXBDisk>& disks) {
    KXBComputerMAgent agent(node, access_);
    return agent.remote(node.toString(), false).getDisks(&disks);
  }
  int realPath(const KXBEID& node, const std::string& path, std::string& resolved) {
    KXBFilerAgent agent(node, access_);
    return agent.remote(node.toString(), false).realPath(path, &resolved);
  }

  // The order of these members matters: the socket path of node_ comes from folder_, and access_
  // is built on loop_, so each must be declared after what it uses.
  KXBTempFolder folder_{"kxbmgr"};
  KXBScriptedNode node_;
  KXBEventLoop loop_;
  boost::intrusive_ptr<KXBLocalAccess> access_;
};

TEST_F(NodeManagerAgentsTest, TheDiskListKeepsTheNodesOrderOfDisksAndPartitions) {
  // The disks are deliberately out of alphabetical order and "/" comes second, so a reader that
  // sorted them would fail. The second partition has no size or free, and the last mount point is
  // no Unix path.
  answer("computerm", "get_disks",
         "<answer><disk><name>sdb</name>"
         "<partition><device>/dev/sdb1</device><mount_point>/data</mount_point><size>100</size><free>40</free></partition>"
         "<partition><device>/dev/sdb2</device><mount_point>/</mount_point></partition></disk>"
         "<disk><name>sda</name></disk>"
         "<disk><name>sdc</name><partition><device>x</device><mount_point>C:\\</mount_point></partition></disk></answer>");
  std::vector<KXBDisk> disks;
  ASSERT_EQ(0, getDisks(kNode, disks));
  ASSERT_EQ(3u, disks.size());
  EXPECT_EQ("sdb", disks[0].name);
  ASSERT_EQ(2u, disks[0].partitions.size());
  EXPECT_EQ("/data", disks[0].partitions[0].mountPoint);
  EXPECT_EQ(100, disks[0].partitions[0].size);
  EXPECT_EQ(40, disks[0].partitions[0].free);
  EXPECT_EQ("/", disks[0].partitions[1].mountPoint);
  // A missing size reads as 0 and is no error, unlike a size that is present but no number, which
  // makes the whole answer unreadable.
  EXPECT_EQ(0, disks[0].partitions[1].size);
  EXPECT_TRUE(disks[1].partitions.empty());
  EXPECT_EQ("C:\\", disks[2].partitions[0].mountPoint);
  ASSERT_EQ(1u, node_.calls().size());
  EXPECT_EQ("<get_disks operator=\"computerm\"/>", node_.calls()[0]);
}

TEST_F(NodeManagerAgentsTest, ADiskListThatCannotBeReadOrIsNotGivenLeavesTheListAlone) {
  // An answer that cannot be read gives -1, while an error answer gives the node's own code, here
  // 312.
  const struct Case {
    const char* what;
    std::string answer;
    int result;
  } cases[] = {
      {"disk without name", "<answer><disk/></answer>", -1},
      {"partition without mount point", "<answer><disk><name>a</name><partition><device>d</device></partition></disk></answer>", -1},
      {"size that is no number", "<answer><disk><name>a</name><partition><device>d</device><mount_point>/</mount_point><size>big</size></partition></disk></answer>", -1},
      {"error answer", "<answer><error><code>312</code><text>busy</text></error></answer>", 312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer("computerm", "get_disks", c.answer);
    // The single entry is a marker: a size of 1 afterwards shows that the list was neither cleared
    // nor extended, even where the answer held a readable disk name before the bad part.
    std::vector<KXBDisk> disks(1);
    EXPECT_EQ(c.result, getDisks(kNode, disks));
    EXPECT_EQ(1u, disks.size());
  }
  std::vector<KXBDisk> disks(1);
  EXPECT_EQ(kNodeUnreachable, getDisks(kNobody, disks));
  EXPECT_EQ(1u, disks.size());
}

TEST_F(NodeManagerAgentsTest, ThePathQuestionSendsThePathAndReadsTheNodesAnswer) {
  answer("filer", "realpath", "<answer><path>/vz/private/101</path></answer>");
  std::string resolved = "before";
  // The path leaves as it was given, with its "..", since resolving it is the node's work.
  ASSERT_EQ(0, realPath(kNode, "/vz/private/101/../101", resolved));
  EXPECT_EQ("/vz/private/101", resolved);
  ASSERT_EQ(1u, node_.calls().size());
  EXPECT_EQ("<realpath operator=\"filer\"><path>/vz/private/101/../101</path></realpath>", node_.calls()[0]);

  // Three ways to get no path: an error answer, an answer without the path element, and one whose
  // path is empty. An empty path must not pass as a result.
  for (const std::string& refusal : {std::string("<answer><error><code>2</code><text>no such file</text></error></answer>"),
                                     std::string("<answer><ok/></answer>"), std::string("<answer><path/></answer>")}) {
    answer("filer", "realpath", refusal);
    resolved = "before";
    EXPECT_NE(0, realPath(kNode, "/missing", resolved)) << refusal;
    EXPECT_EQ("before", resolved) << refusal;
  }
}

TEST_F(NodeManagerAgentsTest, TheMountListReadsEveryMount) {
  answer("filer", "get_mount_info",
         "<answer><mount><device>/dev/sda1</device><mount_point>/</mount_point><fs>ext4</fs></mount>"
         "<mount><device>tmpfs</device><mount_point>/tmp</mount_point></mount></answer>");
  std::vector<KXBDevMountInfo> mounts;
  KXBFilerAgent agent(kNode, access_);
  ASSERT_EQ(0, agent.remote(kNode.toString(), false).getMountInfo(&mounts));
  ASSERT_EQ(2u, mounts.size());
  EXPECT_EQ("ext4", mounts[0].fileSystem);
  EXPECT_EQ("/tmp", mounts[1].mountPoint);
  // The file system may be missing and then reads as empty, but a mount without a mount point, as
  // scripted next, fails the whole list.
  EXPECT_EQ("", mounts[1].fileSystem);

  answer("filer", "get_mount_info", "<answer><mount><device>d</device></mount></answer>");
  KXBFilerAgent again(kNode, access_);
  // The two mounts of the first answer must still be there after the failed read, so the same
  // vector is passed again.
  EXPECT_EQ(-1, again.getMountInfo(&mounts));
  EXPECT_EQ(2u, mounts.size());
}

}  // namespace
}  // namespace KXB
