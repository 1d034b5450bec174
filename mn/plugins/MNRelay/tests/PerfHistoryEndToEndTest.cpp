// The real kxbagent with MNRelay, a group of one slave served by a scripted node, and a tick
// of one second from the configuration: the slave collector asks the slave's performance
// monitor for its last 2-minute slot and the rows of the slave and of its container appear
// in the history, the container's values also in its Environment row.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "PerfTestRows.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPerfMonHistoryCodec.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using namespace perf_test;

const KXBEID kManagementNode(0, 0x100);
const KXBEID kSlave(0, 0x101);
const KXBEID kContainer(0, 0x201);

std::string report(const KXBEID& eid, const char* type, const KXBEID* parent) {
  return std::string("<environment><type>") + type + "</type><eid>" + eid.toString() + "</eid>" +
         (parent ? "<parent>" + parent->toString() + "</parent>" : "") +
         "<status>6</status><configuration><Name>n</Name></configuration></environment>";
}

std::string historyAnswer() {
  const std::array<double, 14> values{1, 30, 60, 4, 8, 5, 10, 6, 12, 50, 2, 10, 1, 7};
  const std::time_t now = std::time(nullptr);
  KXBMessage answer("answer");
  std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
  writePerfMonHistory(*it, {{kSlave, KXBPerfMonHistoricalValue(now - 120, now, values)},
                            {kContainer, KXBPerfMonHistoricalValue(now - 120, now, values)}});
  return answer.toText();
}

TEST(PerfHistoryEndToEnd, TheSlavesValuesReachTheHistory) {
  KXBTestDatabase database;
  KXBTempFolder folder{"kxbperfe2e"};
  KXBScriptedNode slave(folder.file("slave.sock"));
  slave.script("kxbperfmon", "get_history", {KXBScriptedNode::Behaviour::Answer, historyAnswer(), {}});
  std::ofstream(folder.file("envs.xml")) << "<environments>" << report(kManagementNode, "hwnode", nullptr)
                                         << report(kSlave, "hwnode", nullptr)
                                         << report(kContainer, "taluvenco", &kSlave) << "</environments>";
  KXBEndToEndHost host(folder, KXB_AGENT_BINARY);
  host.start(EndToEnd::agentConfig(
      database.settings(), {"MNRelay"},
      EndToEnd::reportSection("envs.xml") +
          EndToEnd::groupSection(kManagementNode.toString(), kSlave.toString(), "slave.sock") +
          EndToEnd::dataSection("kxbmasterhistoryperfslavecollector", "<tick_period>1</tick_period>")));

  // Rows are written when the answer arrives on the host's loop: wait for them, not for a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Rows rows;
  while ((rows = rowsOfLevel(120)).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(rows.size(), 2u) << host->diagnostics();
  const auto first = rows.begin();
  EXPECT_EQ(first->first.first, kSlave.toGUID());
  EXPECT_EQ(first->second.d[4], 50);  // 30 of 60
  EXPECT_EQ(std::next(first)->first.first, kContainer.toGUID());
  EXPECT_EQ(std::next(first)->second.d[5], 50);  // against the slave's limit
  EXPECT_EQ(usageOf(kContainer)[2], 50);
  EXPECT_EQ(host->stop(), 0) << host->diagnostics();
  // Beside the host's other requests to the slave (its events, its package list).
  std::size_t asked = 0;
  for (const std::string& call : slave.calls()) asked += call.find("<get_history operator=\"kxbperfmon\">") == 0;
  EXPECT_GE(asked, 1u);
}

}  // namespace
}  // namespace KXB
