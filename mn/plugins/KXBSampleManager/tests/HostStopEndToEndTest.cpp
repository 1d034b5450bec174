// The real kxbagent stopped (SIGTERM) while a client's request waits on a peer that never
// answers: a node that accepts the request and stays silent, and a share server that accepts
// the connection and never speaks. The host must not wait for either: it exits within 2 s and
// the waiting client gets its answer, not a dropped connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestShares.h"
#include "kxb/RdbmsGuid.h"
#include "schema/diskimages/FileShare.h"
#include "sqbind/ASCursor.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;
using SteadyClock = std::chrono::steady_clock;

const std::string kStoppingHost = "0a1b2c3d-0000-4000-8000-000000000001";
const std::string kSilentNode = "0a1b2c3d-0000-4000-8000-000000000002";
const std::string kWaitingVm = "0a1b2c3d-0000-4000-8000-000000000020";
constexpr auto kStopLimit = std::chrono::seconds(2);

// A TCP port on 127.0.0.1 whose connections the kernel accepts and nobody ever answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }
  // True once a client has connected (within timeout).
  bool waitForClient(std::chrono::milliseconds timeout) const {
    pollfd pending{fd_, POLLIN, 0};
    return ::poll(&pending, 1, static_cast<int>(timeout.count())) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A client's request run with kxbctl on a thread of its own while the test stops the host.
class WaitingClient {
 public:
  WaitingClient(const KXB::KXBEndToEndHost& host, std::string op, std::string command, std::string body)
      : thread_([&host, this, op = std::move(op), command = std::move(command), body = std::move(body)] {
          run_ = host.ctl(op, command, body);
        }) {}
  ~WaitingClient() {
    if (thread_.joinable()) thread_.join();
  }
  const KXB::KXBProgramRun& result() {
    thread_.join();
    return run_;
  }

 private:
  KXB::KXBProgramRun run_;
  std::thread thread_;
};

// How long a SIGTERM takes to end the host.
SteadyClock::duration timeToStop(const KXB::KXBEndToEndHost& host, int& exitCode) {
  const auto start = SteadyClock::now();
  exitCode = host->stop();
  return SteadyClock::now() - start;
}

TEST(HostStopEndToEndTest, ARequestWaitingOnASilentNodeIsAnsweredAndTheHostEndsAtOnce) {
  KXB::KXBTestDatabase database;
  KXB::KXBTestShares shares;
  KXB::KXBTempFolder folder{"kxbstopnode"};
  KXB::KXBScriptedNode node{folder.file("node.sock")};
  KXB::KXBEndToEndHost host{folder, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  std::ofstream(folder.file("envs.xml"))
      << "<environments><environment><type>hwnode</type><eid>" << kSilentNode << "</eid><status>6</status>"
      << "<configuration><Name>node two</Name><OS><Platform>Linux</Platform></OS></configuration></environment>"
      << "<environment><type>hemiradix</type><eid>" << kWaitingVm << "</eid><parent>" << kSilentNode << "</parent>"
      << "<status>6</status><configuration><Name>web</Name><Architecture>x86_64</Architecture>"
      << "</configuration></environment></environments>";
  using namespace KXB::EndToEnd;
  host.start(agentConfig(database.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
                         reportSection("envs.xml") + groupSection(kStoppingHost, kSilentNode, node.socketPath()) +
                             dataSection("disk_image_library", "<smb_port>" +
                                                                   std::to_string(shares.clientSettings().port) +
                                                                   "</smb_port>")));
  // The Library Template Storage, online, so that clone_vm goes on to the node.
  const KXB::KXBProgramRun storage = host.ctl(
      "disk_image_library", "add_file_share",
      "<body><_2251><_1011>templates</_1011><_2252>" + shares.userPath() + "</_2252><_2253>" + shares.user() +
          "</_2253><_2254>" + shares.password() + "</_2254><_2257>8</_2257></_2251><_1495>false</_1495></body>");
  ASSERT_EQ(storage.exitCode, 0) << storage.out << storage.err << host->diagnostics();
  const KXB::KXBProgramRun probed = host.ctl("disk_image_library", "update_file_share_status",
                                             "<body><_1010>" + valueIn(storage.out, "_1010") + "</_1010></body>");
  ASSERT_EQ(valueIn(probed.out, "_1192"), "0") << probed.out << probed.err;

  // The node takes the request to stop the machine and never answers it.
  node.script("kxnenvm", "stop", {KXB::KXBScriptedNode::Behaviour::Silent, "", {}});
  WaitingClient client(host, "sample_manager", "clone_vm", "<body><_1866>" + kWaitingVm + "</_1866><_1152/></body>");
  const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
  auto asked = [&] {
    for (const std::string& call : node.calls())
      if (call.find("\"kxnenvm\"") != std::string::npos) return true;
    return false;
  };
  while (!asked() && SteadyClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(asked()) << host->diagnostics();

  int exitCode = -1;
  EXPECT_LT(timeToStop(host, exitCode), kStopLimit);
  EXPECT_EQ(exitCode, 0) << host->diagnostics();
  const KXB::KXBProgramRun& run = client.result();
  EXPECT_EQ(run.exitCode, 1) << "an error answer, not a lost connection: " << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("<error>"));
}

// clone_sample of a node that takes the look for the sample and never answers: the stop
// ends the wait, the client hears why, and the node is not asked again meanwhile.
TEST(HostStopEndToEndTest, ALookForASampleThatTheStopEndsIsAnsweredWithTheStopNotANotFound) {
  KXB::KXBTestDatabase database;
  KXB::KXBTempFolder folder{"kxbstoplookup"};
  KXB::KXBScriptedNode node{folder.file("node.sock")};
  KXB::KXBEndToEndHost host{folder, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  using namespace KXB::EndToEnd;
  host.start(agentConfig(database.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
                         groupSection(kStoppingHost, kSilentNode, node.socketPath())));
  node.script("kxnsamplem", "get", {KXB::KXBScriptedNode::Behaviour::Silent, "", {}});
  WaitingClient client(host, "sample_manager", "clone_sample",
                       "<body><_1068>" + kSilentNode + "</_1068><_1010>" + kWaitingVm + "</_1010></body>");
  // The host also opens the node's event stream: only the sample managers' calls count.
  const auto lookups = [&] {
    std::size_t count = 0;
    for (const std::string& call : node.calls()) count += call.find("samplem\"") != std::string::npos ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(eventually([&] { return lookups() == 1; })) << host->diagnostics();

  int exitCode = -1;
  timeToStop(host, exitCode);
  EXPECT_EQ(exitCode, 0) << host->diagnostics();
  const KXB::KXBProgramRun& run = client.result();
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Can not import: cancelled, or the host is stopping")) << run.out;
  EXPECT_EQ(lookups(), 1u) << "the node is asked once";
}

TEST(HostStopEndToEndTest, ARequestWaitingOnAShareServerThatNeverSpeaksIsAnsweredAndTheHostEndsAtOnce) {
  KXB::KXBTestDatabase database;
  KXB::KXBTempFolder folder{"kxbstopshare"};
  SilentServer server;
  KXB::KXBEndToEndHost host{folder, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  using namespace KXB::EndToEnd;
  host.start(agentConfig(database.settings(), {"KXBDiskImageLibrary"},
                         dataSection("disk_image_library",
                                     "<smb_port>" + std::to_string(server.port()) + "</smb_port>")));
  const KXB::KXBProgramRun added =
      host.ctl("disk_image_library", "add_file_share",
               "<body><_2251><_1011>silent</_1011><_2252>\\\\127.0.0.1\\isos</_2252></_2251><_1495>false</_1495></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host->diagnostics();
  const std::string share = valueIn(added.out, "_1010");
  // What the host believes of the share: online, as an earlier probe found it.
  const KXB::KXBProgramRun online = host.ctl("disk_image_library", "set_file_share",
                                             "<body><_2251><_1010>" + share +
                                                 "</_1010><_2255>0</_2255></_2251><_1495>false</_1495></body>");
  ASSERT_EQ(online.exitCode, 0) << online.out << online.err;

  WaitingClient client(host, "disk_image_library", "update_file_share_status",
                       "<body><_1010>" + share + "</_1010></body>");
  ASSERT_TRUE(server.waitForClient(std::chrono::seconds(30))) << host->diagnostics();

  int exitCode = -1;
  EXPECT_LT(timeToStop(host, exitCode), kStopLimit);
  EXPECT_EQ(exitCode, 0) << host->diagnostics();
  // The stop cut the probe short: it found nothing out, tells so, and changed nothing.
  const KXB::KXBProgramRun& run = client.result();
  EXPECT_EQ(run.exitCode, 1) << "an error answer, not a lost connection: " << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("did not finish: the host is stopping")) << run.out;
  KXB::KXBGUID id;
  ASSERT_TRUE(id.fromString(share)) << share;
  KXB::KXBRdbmsTran tran;
  FileShare row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == KXB::guidToRDBMSGuid(id));
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.status.Get(), 0) << "the share's status stays what the host believed";
}

}  // namespace
