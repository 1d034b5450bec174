// The real kxbagent with the MNRelay plug-in and an environment report file: the nodes of
// the file are in the mirror as soon as the host serves, and a changed file is followed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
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

// A node with containers below it, as a report of a large installation gives them; the
// container numbered changed (if any) is stopped instead of running.
std::string containersReport(int containers, int changed) {
  std::string text = "<environments><environment><type>hwnode</type><eid>" + kNodeOne.toString() +
                     "</eid><status>6</status><configuration><Name>node one</Name><OS><Platform>Linux</Platform>"
                     "<Name>rhel</Name></OS><_2153>taluvenco</_2153></configuration></environment>";
  for (int c = 0; c < containers; ++c) {
    const std::string n = std::to_string(c);
    text += "<environment><type>taluvenco</type><eid>" + KXBEID(1, c).toString() + "</eid><parent>" +
            kNodeOne.toString() + "</parent><status>" + (c == changed ? "3" : "6") +
            "</status><configuration><Name>ct" + n + "</Name><Veid>" + std::to_string(100 + c) +
            "</Veid><Disabled>false</Disabled><Architecture>x86_64</Architecture><OS><Platform>Linux</Platform>"
            "<Name>centos</Name></OS><OsTemplate><Name>centos-7-x86_64</Name><Version>20200101</Version>"
            "</OsTemplate><NetVEths><Item><Name>venet0</Name><IPv4Addresses><Item>10.1." +
            std::to_string(c / 256) + "." + std::to_string(c % 256) +
            "</Item></IPv4Addresses></Item></NetVEths></configuration></environment>";
  }
  return text + "</environments>";
}

// The resident memory of a process, in kB (VmRSS); 0 when it cannot be read.
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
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
  // How many reads of the report the host finished: each ends with a line of its log.
  std::size_t readsDone() const {
    std::ifstream log(host_.state() + "/kxbagent.log");
    std::size_t reads = 0;
    for (std::string line; std::getline(log, line);)
      reads += line.find("environment report") != std::string::npos &&
               line.find("environments, updaters gave") != std::string::npos;
    return reads;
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

TEST_F(EnvReportEndToEndTest, ReadingTheReportAgainDoesNotGrowTheHostByAReportEachTime) {
  constexpr int kContainers = 5000;
  writeReport(containersReport(0, -1));
  startHost();
  // Each read is waited for by the line that ends it; a read takes seconds even under load,
  // the limit only guards against a host that stopped reading.
  const auto read = [&](const std::string& text) {
    const std::size_t before = readsDone();
    writeReport(text);
    EXPECT_TRUE(EndToEnd::eventually([&] { return readsDone() > before; }, std::chrono::seconds(600)))
        << host_->diagnostics();
    return residentKb(host_->pid());
  };
  const long withoutContainers = residentKb(host_->pid());
  const long firstLoad = read(containersReport(kContainers, -1));
  ASSERT_GT(withoutContainers, 0);

  // The same report written anew, and one with a container changed, by turns: what an
  // operator sees of a host whose nodes barely change.
  constexpr int kRewrites = 8;
  long afterRewrites = 0;
  for (int rewrite = 1; rewrite <= kRewrites; ++rewrite)
    afterRewrites = read(containersReport(kContainers, rewrite % 2 == 0 ? rewrite : -1));
  const long afterRemoval = read(containersReport(0, -1));

  const std::string figures = "without containers " + std::to_string(withoutContainers) + " kB, first load " +
                              std::to_string(firstLoad) + " kB, after " + std::to_string(kRewrites) +
                              " rewrites " + std::to_string(afterRewrites) + " kB, after their removal " +
                              std::to_string(afterRemoval) + " kB";
  RecordProperty("figures", figures);
  // Each read frees what it read; a host that kept it would hold a report more each time.
  EXPECT_LE(afterRewrites, firstLoad * 13 / 10) << figures;
  // What the containers took goes back, at least half of it, when they go.
  EXPECT_LE(afterRemoval - withoutContainers, (firstLoad - withoutContainers) / 2) << figures;
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
}  // namespace KXB
