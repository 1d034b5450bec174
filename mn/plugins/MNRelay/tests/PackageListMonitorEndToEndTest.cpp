// The real kxbagent with MNRelay, a group of one slave served by a scripted node on a Unix
// socket, and the nodes in an environment report: the monitor asks the slave for its
// package list as soon as the host runs and writes it into the template catalogue; nodes
// the report describes outside the group are never asked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

const KXBEID kManagementNode(0, 0x100);
const KXBEID kSlave(0, 0x101);

std::string nodeReport(const KXBEID& eid) {
  return "<environment><type>hwnode</type><eid>" + eid.toString() +
         "</eid><status>6</status><configuration><Name>n</Name><_2153>taluvenco</_2153></configuration></environment>";
}

int deploymentsOf(const KXBEID& eid) {
  KXBRdbmsTran tran;
  KX_TemplateDeployment row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.node) == guidToRDBMSGuid(eid.toGUID()));
  int n = 0;
  while (cursor.Fetch()) ++n;
  return n;
}

// The host of a group of the management node and kSlave, reached on slave.sock.
void startHost(KXBEndToEndHost& host, const KXBTestDatabase& database) {
  host.start(EndToEnd::agentConfig(
      database.settings(), {"MNRelay"},
      EndToEnd::reportSection("envs.xml") +
          EndToEnd::groupSection(kManagementNode.toString(), kSlave.toString(), "slave.sock")));
}

// The host also follows the slave's status events (a request "events"): count the others.
std::size_t synchronisations(const KXBScriptedNode& slave) {
  std::size_t n = 0;
  for (const std::string& call : slave.calls())
    if (call == "<synchronize_slave operator=\"kxgpkgmonitor\"/>") ++n;
  return n;
}

// The name the mirror holds for a node; empty while it has none.
std::string mirroredName(const KXBEID& eid) {
  KXBRdbmsTran tran;
  BaseObject row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(eid.toGUID()));
  return cursor.Fetch() ? row.name.Get() : std::string();
}

TEST(PackageListMonitorEndToEnd, TheSlavesPackagesReachTheCatalogue) {
  KXBTestDatabase database;
  KXBTempFolder folder{"kxbpkge2e"};
  KXBScriptedNode slave(folder.file("slave.sock"));
  slave.script("kxgpkgmonitor", "synchronize_slave",
               {KXBScriptedNode::Behaviour::Answer,
                "<answer><_1412><_1915>"
                "<_1295 type=\"kx_template\"><name>centos-7</name><version>20200101</version>"
                "<arch>x86_64</arch><platform>Linux</platform><os_template>true</os_template></_1295>"
                "<_1295 type=\"kx_template\"><name>mysql</name><version>5.7</version><arch>x86_64</arch>"
                "<platform>Linux</platform><os_name>centos-7</os_name></_1295>"
                "</_1915></_1412></answer>",
                {}});
  std::ofstream(folder.file("envs.xml")) << "<environments>" << nodeReport(kManagementNode) << nodeReport(kSlave)
                                         << "</environments>";
  KXBEndToEndHost host(folder, KXB_AGENT_BINARY);
  startHost(host, database);

  // The answer is applied on the host's loop: wait for the rows, not for a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (deploymentsOf(kSlave) < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(deploymentsOf(kSlave), 2) << host->diagnostics();
  EXPECT_EQ(host->stop(), 0) << host->diagnostics();
  EXPECT_EQ(synchronisations(slave), 1u);  // answered well: not asked again
}

// The report describes nodes that are not in the group (the shipped example's "node one"):
// edited or added while the host runs, they are never asked, and each is noticed once.
TEST(PackageListMonitorEndToEnd, NodesOutsideTheGroupAreNeverAsked) {
  const KXBEID outsider(0, 0x102), newcomer(0, 0x103);
  KXBTestDatabase database;
  KXBTempFolder folder{"kxbpkgoutside"};
  KXBScriptedNode slave(folder.file("slave.sock"));
  // The slave keeps failing, so it is asked at every pass: its calls show the passes.
  slave.script("kxgpkgmonitor", "synchronize_slave",
               {KXBScriptedNode::Behaviour::Answer,
                "<answer><error><code>500</code><text>busy</text></error></answer>", {}});
  const auto writeReport = [&folder](const std::string& environments) {
    std::ofstream(folder.file("envs.new")) << "<environments>" << environments << "</environments>";
    std::rename(folder.file("envs.new").c_str(), folder.file("envs.xml").c_str());
  };
  const auto named = [](const KXBEID& eid, const std::string& name) {
    std::string text = nodeReport(eid);
    return text.replace(text.find("<Name>n</Name>"), 14, "<Name>" + name + "</Name>");
  };
  writeReport(nodeReport(kManagementNode) + nodeReport(kSlave) + named(outsider, "node one"));
  KXBEndToEndHost host(folder, KXB_AGENT_BINARY);
  startHost(host, database);
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return synchronisations(slave) >= 1; })) << host->diagnostics();  // the first pass

  // "node one" edited twice, and a node added, each read by the host before the next pass.
  writeReport(nodeReport(kManagementNode) + nodeReport(kSlave) + named(outsider, "node one, renamed"));
  ASSERT_TRUE(waitFor([&] { return mirroredName(outsider) == "node one, renamed"; })) << host->diagnostics();
  writeReport(nodeReport(kManagementNode) + nodeReport(kSlave) + named(outsider, "node one, again") +
              named(newcomer, "node two"));
  ASSERT_TRUE(waitFor([&] { return mirroredName(newcomer) == "node two"; })) << host->diagnostics();
  const std::size_t before = synchronisations(slave);
  ASSERT_TRUE(waitFor([&] { return synchronisations(slave) > before; })) << host->diagnostics();  // a pass after them
  std::this_thread::sleep_for(std::chrono::seconds(1));  // what that pass sent elsewhere has ended
  EXPECT_EQ(host->stop(), 0) << host->diagnostics();

  // The slave's own refusals are its business; nothing else is an error.
  for (const std::string& line : host->errorLogLines())
    EXPECT_NE(line.find("code 500"), std::string::npos) << line;
  std::ifstream logFile(host.state() + "/kxbagent.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  for (const KXBEID& eid : {outsider, newcomer}) {
    const std::string notice = "node " + eid.toString() + " is not in the group";
    const std::size_t first = log.find(notice);
    EXPECT_NE(first, std::string::npos) << eid.toString();
    EXPECT_EQ(log.find(notice, first + 1), std::string::npos) << eid.toString() << " noticed twice";
  }
}

// A slave asked when the host stops: its request ends with the stop, which is no fault of the
// node's, and the log says nothing of asking again nor takes the node for one outside the group.
TEST(PackageListMonitorEndToEnd, ARequestCancelledByANormalStopIsNoWarning) {
  KXBTestDatabase database;
  KXBTempFolder folder{"kxbpkgstop"};
  KXBScriptedNode slave(folder.file("slave.sock"));
  slave.script("kxgpkgmonitor", "synchronize_slave", {KXBScriptedNode::Behaviour::Silent, "", {}});
  std::ofstream(folder.file("envs.xml")) << "<environments>" << nodeReport(kManagementNode) << nodeReport(kSlave)
                                         << "</environments>";
  KXBEndToEndHost host(folder, KXB_AGENT_BINARY);
  startHost(host, database);
  while (synchronisations(slave) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(host->stop(), 0) << host->diagnostics();

  std::ifstream logFile(host.state() + "/kxbagent.log");
  bool stopping = false;
  for (std::string line; std::getline(logFile, line);) {
    stopping = stopping || line.find("shutting down") != std::string::npos;
    if (!stopping || line.find(kSlave.toString()) == std::string::npos) continue;
    EXPECT_EQ(line.find("not in the group"), std::string::npos) << line;
    EXPECT_EQ(line.find(" [3] "), std::string::npos) << line;
    EXPECT_EQ(line.find(" [1] "), std::string::npos) << line;
  }
  EXPECT_TRUE(stopping);
}

}  // namespace
}  // namespace KXB
