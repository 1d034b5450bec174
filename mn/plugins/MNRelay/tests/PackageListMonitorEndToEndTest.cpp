// The real kxbagent with MNRelay, a group of one slave served by a scripted node on a Unix
// socket, and the nodes in an environment report: the monitor asks the slave for its
// package list as soon as the host runs and writes it into the template catalogue.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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
  host.start(EndToEnd::agentConfig(
      database.settings(), {"MNRelay"},
      EndToEnd::reportSection("envs.xml") +
          EndToEnd::groupSection(kManagementNode.toString(), kSlave.toString(), "slave.sock")));

  // The host also follows the slave's status events (a request "events"): count the others.
  const auto synchronisations = [&slave] {
    std::size_t n = 0;
    for (const std::string& call : slave.calls())
      if (call == "<synchronize_slave operator=\"kxgpkgmonitor\"/>") ++n;
    return n;
  };
  // The answer is applied on the host's loop: wait for the rows, not for a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (deploymentsOf(kSlave) < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(deploymentsOf(kSlave), 2) << host->diagnostics();
  EXPECT_EQ(host->stop(), 0) << host->diagnostics();
  EXPECT_EQ(synchronisations(), 1u);  // answered well: not asked again
}

}  // namespace
}  // namespace KXB
