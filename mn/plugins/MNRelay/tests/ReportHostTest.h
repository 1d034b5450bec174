// What the end-to-end tests of a host fed by an environment report file share: the real
// kxbagent with MNRelay on a fresh database, a management node and no slaves, and the report
// file that the test writes before the start and rewrites while the host runs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {

class ReportHostTest : public ::testing::Test {
 protected:
  ReportHostTest(const char* folderName, std::string managementNode)
      : folder_{folderName}, managementNode_(std::move(managementNode)) {}

  void writeReport(const std::string& environments) {
    EndToEnd::replaceFile(reportPath_, "<environments>" + environments + "</environments>");
  }
  void startHost() {
    host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay"},
                                      EndToEnd::reportSection("envs.xml") + "<group><eid>" + managementNode_ +
                                          "</eid></group>"));
  }
  // The watcher reads the file about once a second and the mirror follows on the host's
  // threads: wait for the outcome, not for a time.
  static bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return EndToEnd::eventually(done, limit);
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_;
  const std::string managementNode_;
  const std::string reportPath_ = folder_.file("envs.xml");
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY};
};

}  // namespace KXB
