// The real kxbagent with the MNRelay plug-in and an environment report file: the nodes of
// the file are in the mirror as soon as the host serves, and a changed file is followed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

const KXBEID kNodeOne(0, 0x101);
const KXBEID kNodeTwo(0, 0x102);

std::string report(const KXBEID& node, const std::string& name) {
  return "<environments><environment><type>hwnode</type><eid>" + node.toString() +
         "</eid><status>6</status><configuration><Name>" + name +
         "</Name><OS><Platform>Linux</Platform><Name>rhel</Name></OS></configuration></environment>"
         "</environments>";
}

// The type of the node's objects-tree row; none when the row is not there.
std::optional<int> objectType(const KXBEID& id) {
  KXBRdbmsTran tran;
  BaseObject row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch()) return std::nullopt;
  return row.type.Get();
}

class EnvReportEndToEndTest : public ::testing::Test {
 protected:
  void writeReport(const std::string& text) {
    // Written aside and renamed: the watcher never sees half a file.
    std::ofstream(reportPath_ + ".new") << text;
    std::rename((reportPath_ + ".new").c_str(), reportPath_.c_str());
  }
  void startHost() {
    host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay"}, EndToEnd::reportSection("envs.xml")));
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbenvreport"};
  const std::string reportPath_ = folder_.file("envs.xml");
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY};
};

TEST_F(EnvReportEndToEndTest, TheReportIsMirroredAtStartAndAChangedReportIsFollowed) {
  writeReport(report(kNodeOne, "node one"));
  startHost();
  // Read before the host serves: no waiting needed.
  EXPECT_EQ(std::optional<int>(1), objectType(kNodeOne)) << host_->diagnostics();

  writeReport(report(kNodeTwo, "node two"));
  // The watcher looks about once a second; wait for the outcome, not for a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((objectType(kNodeOne) || !objectType(kNodeTwo)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(objectType(kNodeOne)) << host_->diagnostics();
  EXPECT_EQ(std::optional<int>(1), objectType(kNodeTwo)) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
}  // namespace KXB
