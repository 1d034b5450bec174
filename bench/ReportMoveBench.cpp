// A move of containers between nodes as a user sees it: the real kxbagent with MNRelay fed
// by an environment report file. The file first holds two nodes and N containers below the
// first (the first load: from the write of the file until every container is mirrored);
// then the same file with every second container below the second node (the move: until
// the last of them is mirrored there). Prints move/first load (aim: at most 2). Both
// times include the watcher's look at the file, about a second.
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/report_move_bench [containers]  (default 10000; never run by ctest).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "BenchDatabase.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"

namespace {

using Clock = std::chrono::steady_clock;

const KXB::KXBEID kManagementNode(0xB0, 1), kFrom(0xB0, 2), kTo(0xB0, 3);

std::string node(const KXB::KXBEID& eid) {
  return "<environment><type>hwnode</type><eid>" + eid.toString() + "</eid><status>6</status><configuration><Name>n" +
         eid.toString() + "</Name><_2153>taluvenco</_2153></configuration></environment>";
}

std::string container(int i, const KXB::KXBEID& parent) {
  const std::string n = std::to_string(i);
  return "<environment><type>taluvenco</type><eid>" + KXB::KXBEID(0xB1, i + 1).toString() + "</eid><parent>" +
         parent.toString() + "</parent><status>6</status><configuration><Name>ct" + n + "</Name><Veid>" +
         std::to_string(1000 + i) +
         "</Veid><Architecture>x86_64</Architecture><OS><Platform>Linux</Platform><Name>centos</Name></OS>"
         "<OsTemplate><Name>centos-7-x86_64</Name><Version>20200101</Version></OsTemplate></configuration>"
         "</environment>";
}

std::string report(int containers, bool moved) {
  std::string text = "<environments>" + node(kManagementNode) + node(kFrom) + node(kTo);
  for (int i = 0; i < containers; ++i) text += container(i, moved && i % 2 == 0 ? kTo : kFrom);
  return text + "</environments>";
}

long long containersBelow(const KXB::KXBEID& parent) {
  KXB::KXBRdbmsTran tran;
  const ASGuid id(KXB::guidToRDBMSGuid(parent));
  ASInt64 n;
  ASCursor cursor(*tran, "SELECT COUNT(*) FROM BaseObject WHERE parent = ? AND type = 2", {&id}, {&n});
  return cursor.Fetch() ? n.Get() : -1;
}

// Seconds from now until parent holds count containers (an hour at most).
double secondsUntil(const KXB::KXBEID& parent, long long count) {
  const Clock::time_point start = Clock::now();
  if (!KXB::EndToEnd::eventually([&] { return containersBelow(parent) == count; }, std::chrono::hours(1)))
    throw std::runtime_error("the mirror did not follow the report");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int containers = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rc = 0;
  try {
    const KXB::BenchDatabase database("kxbreportmovebench");
    const KXB::KXBTempFolder folder("kxbreportmovebench");
    const std::string file = folder.file("envs.xml");
    KXB::EndToEnd::replaceFile(file, report(0, false));
    KXB::KXBEndToEndHost host(folder, KXB_AGENT_BINARY);
    host.start(KXB::EndToEnd::agentConfig(database.settings(), {"MNRelay"},
                                          KXB::EndToEnd::reportSection("envs.xml") + "<group><eid>" +
                                              kManagementNode.toString() + "</eid></group>"));
    KXB::EndToEnd::replaceFile(file, report(containers, false));
    const double first = secondsUntil(kFrom, containers);
    KXB::EndToEnd::replaceFile(file, report(containers, true));
    const double move = secondsUntil(kTo, (containers + 1) / 2);
    std::printf("containers: %d, %d of them move to another node\n", containers, (containers + 1) / 2);
    std::printf("first load of all: %8.3f s\n", first);
    std::printf("move:              %8.3f s\n", move);
    std::printf("ratio move/first load: %.2f (aim: at most 2)\n", move / first);
    if (host->stop() != 0) throw std::runtime_error("the host did not stop cleanly");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report_move_bench: %s\n", e.what());
    rc = 1;
  }
  return rc;
}
