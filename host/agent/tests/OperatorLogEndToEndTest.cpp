// The host's log as an operator reads it, from the shipped configurations with every
// library: the report configuration with a slave that is down (node one of envs.xml named in
// <group> on a socket nobody serves) and a report edited while the host runs, over several
// passes of the timed work (the collectors tick every second, the policy push every 5 s,
// the package-list monitor every 15 s); and the default configuration's start and stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {
namespace {

using ::testing::IsEmpty;

const std::string kDownSlave = "00000000-0000-0000-0000-000000000101";
const std::string kDownSlavesContainer = "00000000-0000-0000-0000-000000000201";

std::string readWhole(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string shippedExample(const std::string& name) {
  const std::string config = KXB_EXAMPLE_REPORT_CONFIG;
  return config.substr(0, config.rfind('/') + 1) + name;
}

std::vector<std::string> hostLogLines(const std::string& state) {
  std::ifstream log(state + "/kxbagent.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// Every line is an entry: its time, level, component and a source file of the project.
void expectEntries(const std::vector<std::string>& lines) {
  const std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d\] \S+ (host|mn|kxb)/\S+:\d+ \S+: .*)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, entry)) << line;
}

// The lines that occur more than once, but for their time.
std::vector<std::string> repeatedLines(const std::vector<std::string>& lines) {
  std::map<std::string, int> seen;
  std::vector<std::string> repeated;
  for (const std::string& line : lines)
    if (line.size() > 24 && ++seen[line.substr(24)] == 2) repeated.push_back(line.substr(24));
  return repeated;
}

TEST(OperatorLogEndToEnd, ADownSlaveAndAnEditedReportLeaveNoErrorAndNoRepeatedLine) {
  KXBTempFolder folder("kxboplog");
  for (const char* name : {"envs.xml", "kxbvocabulary.xml", "kxgbasicfunctionality.xml"})
    writeWhole(folder.file(name), readWhole(shippedExample(name)));
  const std::string slaveSocket = folder.file("node-one.sock");
  std::string config = readWhole(KXB_EXAMPLE_REPORT_CONFIG);
  const std::string groupEnd = "</eid>\n  </group>";
  ASSERT_NE(config.find(groupEnd), std::string::npos) << config;
  config.replace(config.find(groupEnd), groupEnd.size(),
                 "</eid>\n    <slave><eid>" + kDownSlave + "</eid><socket>" + slaveSocket + "</socket></slave>\n  </group>");
  const std::string tick = "<configuration><tick_period>1</tick_period></configuration>";
  ASSERT_NE(config.find("<data/>"), std::string::npos);
  config.replace(config.find("<data/>"), 7,
                 "<data><kxbmasterhistoryperfslavecollector>" + tick + "</kxbmasterhistoryperfslavecollector>"
                 "<kxbmasterhistoryperfdbcollector>" + tick + "</kxbmasterhistoryperfdbcollector>"
                 "<policym><configuration><replication_timeout>5</replication_timeout></configuration></policym></data>");
  writeWhole(folder.file("kxbagent.xml"), config);

  KXBAgentProcess host(KXB_AGENT_BINARY, folder.file("kxbagent.xml"), folder.file("state"));
  // A policy on node one's container: every push to node one fails.
  const KXBProgramRun added = runProgram(
      KXB_CTL_BINARY, {"--socket", host.socketPath(), "policym", "add_policy", "-"},
      "<body><_1197><_1011>backups</_1011><_2284><_2286><_2287>backup.time</_2287><_2288>02:00</_2288>"
      "</_2286></_2284></_1197></body>");
  const std::string policy = EndToEnd::valueIn(added.out, "_1010");
  ASSERT_FALSE(policy.empty()) << added.out << added.err;
  const KXBProgramRun assigned = runProgram(
      KXB_CTL_BINARY, {"--socket", host.socketPath(), "policym", "set_policy_assignment", "-"},
      "<body><_1010>" + kDownSlavesContainer + "</_1010><_2278><_1010>" + policy + "</_1010><_2281>0</_2281></_2278></body>");
  ASSERT_EQ(assigned.exitCode, 0) << assigned.out << assigned.err;

  // A second container on node one, written beside the report and renamed over it.
  std::string report = readWhole(folder.file("envs.xml"));
  std::string second = report.substr(report.find("<environment>", report.find(kDownSlavesContainer) - 200));
  second = second.substr(0, second.find("</environment>") + 14);
  ASSERT_NE(second.find(kDownSlavesContainer), std::string::npos) << second;
  second.replace(second.find(kDownSlavesContainer), kDownSlavesContainer.size(), "00000000-0000-0000-0000-000000000202");
  second.replace(second.find("<Veid>101</Veid>"), 16, "<Veid>102</Veid>");
  report.insert(report.rfind("</environments>"), second + "\n");
  writeWhole(folder.file("envs.new"), report);
  ASSERT_EQ(std::rename(folder.file("envs.new").c_str(), folder.file("envs.xml").c_str()), 0);

  // Two passes of the package-list monitor, six of the policy push, thirty collector ticks.
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::seconds(32));
  EXPECT_EQ(host.stop(), 0) << host.diagnostics();

  const std::vector<std::string> lines = hostLogLines(folder.file("state"));
  EXPECT_THAT(host.errorLogLines(), IsEmpty());
  EXPECT_THAT(repeatedLines(lines), IsEmpty()) << "a failure that repeats is logged when it starts";
  expectEntries(lines);
  // Each line about node one names its socket; its failures are each told once, as warnings.
  int warnings = 0;
  bool reportRead = false;
  for (const std::string& line : lines) {
    if (line.find(kDownSlave) != std::string::npos && line.find("envs.xml") == std::string::npos) {
      EXPECT_NE(line.find("node " + kDownSlave + " at " + slaveSocket), std::string::npos) << line;
    }
    if (line.find(" [3] ") != std::string::npos && line.find(slaveSocket) != std::string::npos) ++warnings;
    reportRead |= line.find("envs.xml: 4 environments") != std::string::npos;
  }
  EXPECT_TRUE(reportRead) << "the edited report was read";
  // Its events, the performance history, the package list, the policy push.
  EXPECT_EQ(warnings, 4) << ::testing::PrintToString(lines);
}

TEST(OperatorLogEndToEnd, TheDefaultConfigurationStartsAndStopsWithoutAWarning) {
  KXBTempFolder folder("kxbdeflog");
  KXBAgentProcess host(KXB_AGENT_BINARY, KXB_EXAMPLE_CONFIG, folder.file("state"));
  EXPECT_EQ(host.stop(), 0) << host.diagnostics();
  const std::vector<std::string> lines = hostLogLines(folder.file("state"));
  expectEntries(lines);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(" [1] "), std::string::npos) << line;
    EXPECT_EQ(line.find(" [3] "), std::string::npos) << line;
    EXPECT_EQ(line.find("(const "), std::string::npos) << "no C++ signature: " << line;
  }
  EXPECT_THAT(repeatedLines(lines), IsEmpty());
}

}  // namespace
}  // namespace KXB
