// The real kxbagent with the MNRelay plug-in, driven by the real kxbctl and by raw socket
// clients. Each test gets a host of its own on a fresh database of the test run's server; one
// test lets the host start its own private MariaDB from the shipped example configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndRequests.h"
#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBPrivateMariaDb.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace EndToEnd;

class AgentEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { startHost(); }

  // A host on the test's database with the MNRelay libraries and the further sections given.
  void startHost(const std::string& sections = "") {
    host_.start(agentConfig(database_.settings(), {"MNRelay"}, sections));
  }

  KXBProgramRun ctl(const std::string& operatorId, const std::string& command, const std::string& body = "",
                    bool viaStdin = false) {
    return host_.ctl(operatorId, command, body, viaStdin);
  }

  // Sends one request on a connection of its own and returns the answer's text.
  std::string call(const std::string& text) { return KXBHostClient(host_->socketPath()).call(text); }

  // A connected descriptor to the host, for clients that misbehave on purpose.
  int connectRaw() const {
    const int fd = KXBHostClient::connectSocket(host_->socketPath());
    EXPECT_GE(fd, 0);
    return fd;
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbe2e"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  const std::string& config_ = host_.config();
  const std::string& state_ = host_.state();
};

TEST_F(AgentEndToEndTest, StoresAndReadsANodesSettingsThroughTheClient) {
  const KXBProgramRun set =
      ctl("management_node", "set_hn_settings", nodeBody(setting("ntp", "pool.ntp.org") + setting("dns", "10.0.0.53")));
  EXPECT_EQ(set.exitCode, 0) << set.out << set.err;
  EXPECT_THAT(set.out, HasSubstr("<ok"));

  const KXBProgramRun get = ctl("management_node", "get_hn_settings", nodeBody(), /*viaStdin=*/true);
  EXPECT_EQ(get.exitCode, 0) << get.out << get.err;
  const auto dns = get.out.find("10.0.0.53");
  const auto ntp = get.out.find("pool.ntp.org");
  ASSERT_NE(dns, std::string::npos) << get.out;
  ASSERT_NE(ntp, std::string::npos) << get.out;
  EXPECT_LT(dns, ntp) << "settings come in ascending order of name";
  EXPECT_THAT(get.out, Not(HasSubstr("<ok")));
}

TEST_F(AgentEndToEndTest, ErrorAnswersCarryTheirCodesAndExitWithOne) {
  struct Case {
    const char* operatorId;
    const char* command;
    std::string body;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"management_node", "get_hn_settings", "", 400, "eid is absent (element _1866 is missing)"},
      {"management_node", "set_hn_settings", "<body>" + setting("a", "b") + "</body>", 400,
       "eid is absent (element _1866 is missing)"},
      {"management_node", "get_hn_settings", nodeBody("", "not-an-eid"), 400,
       "eid is absent (element _1866 holds 'not-an-eid')"},
      {"management_node", "set_hn_settings", nodeBody(setting("a", "b") + "<_1017><_1010>c</_1010></_1017>"), 400,
       "a setting lacks its name or value (element _1017/_1018 is missing)"},
      {"management_node", "hn_lookup", nodeBody(), 424, ""},
      {"no_such_operator", "get_hn_settings", nodeBody(), 424, "no_such_operator"},
      {"management_node", "no_such_command", nodeBody(), 0, "no_such_command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operatorId) + " " + c.command + " " + c.body);
    const KXBProgramRun run = ctl(c.operatorId, c.command, c.body);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("<error>"));
    if (c.code != 0) {
      EXPECT_THAT(run.out, HasSubstr("<code>" + std::to_string(c.code) + "</code>"));
    }
    EXPECT_THAT(run.out, HasSubstr(c.text));
  }
}

TEST_F(AgentEndToEndTest, ASetWithAMalformedItemStoresNothing) {
  const KXBProgramRun set = ctl("management_node", "set_hn_settings",
                                nodeBody(setting("a", "1") + "<_1017><_1010>b</_1010></_1017>" + setting("c", "3")));
  EXPECT_EQ(set.exitCode, 1) << set.out << set.err;
  const KXBProgramRun get = ctl("management_node", "get_hn_settings", nodeBody());
  EXPECT_EQ(get.exitCode, 0) << get.out << get.err;
  EXPECT_THAT(get.out, Not(HasSubstr("_1017"))) << "half of a refused set was stored";
}

TEST_F(AgentEndToEndTest, ClientRefusesBadInputAndUnreachableHosts) {
  const KXBProgramRun malformed = ctl("management_node", "get_hn_settings", "<body><_1866>", true);
  EXPECT_EQ(malformed.exitCode, 2);
  EXPECT_THAT(malformed.err, HasSubstr("not a valid message"));

  const KXBProgramRun missingFile = runProgram(KXB_CTL_BINARY, {"--state", state_, "a", "b", folder_.file("none.xml")});
  EXPECT_EQ(missingFile.exitCode, 2);

  const KXBProgramRun nobody = runProgram(KXB_CTL_BINARY, {"--socket", folder_.file("nobody.sock"), "a", "b"});
  EXPECT_EQ(nobody.exitCode, 2);
  EXPECT_THAT(nobody.err, HasSubstr("cannot reach the host"));

  const KXBProgramRun usage = runProgram(KXB_CTL_BINARY, {"management_node"});
  EXPECT_EQ(usage.exitCode, 2);
  const KXBProgramRun help = runProgram(KXB_CTL_BINARY, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: kxbctl"));
}

// kxbctl with its answer or its progress going to a full disk: the answer is lost, and the
// exit status must say so rather than report success.
TEST(KxbctlOutputEndToEndTest, AnAnswerOrReportThatCannotBeWrittenIsAnErrorOfItsOwn) {
  KXBTestDatabase database;
  KXBTempFolder folder("kxbe2efull");
  KXBEndToEndHost host(folder, KXB_AGENT_BINARY, KXB_CTL_BINARY);
  // "list_file_shares" reports its start and finish before its answer.
  host.start(agentConfig(database.settings(), {"KXBDiskImageLibrary"}));
  struct Case {
    const char* redirect;
    int exitCode;
    const char* says;  // on stderr, when stderr is not the full one
  };
  const Case cases[] = {
      {"", 0, "finish"},
      {"> /dev/full", 3, "kxbctl: cannot write the answer to standard output: No space left on device"},
      {"2> /dev/full", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirect);
    const KXBProgramRun run = runProgram(
        "/bin/sh", {"-c", std::string("exec \"$0\" --socket \"$1\" disk_image_library list_file_shares ") + c.redirect,
                    KXB_CTL_BINARY, host->socketPath()});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
}

TEST_F(AgentEndToEndTest, BadFramesGetAnswersAndTheHostKeepsServing) {
  const std::string goodRequest = requestText("management_node", "get_hn_settings", nodeBody());
  {  // malformed XML and a frame of an unknown type: answered, and the connection goes on
    KXBHostClient client(host_->socketPath());
    const KXBAnswerStatus malformed = statusOf(client.call("<get_hn_settings operator=\"management_node\">"));
    EXPECT_EQ(malformed.kind, KXBAnswerStatus::Kind::Error);
    EXPECT_EQ(malformed.code, 400);
    EXPECT_THAT(malformed.text, HasSubstr("malformed"));
    EXPECT_NE(statusOf(client.call(goodRequest)).kind, KXBAnswerStatus::Kind::Error);
  }
  {  // a frame above the limit, sent whole by kxbctl: error answer, connection closed
    const std::string huge =
        "<body><_1866>" + std::string(kNode) + "</_1866><pad>" + std::string(KXBFrameChannel::kMaxPayload, 'x') + "</pad></body>";
    const KXBProgramRun run = ctl("management_node", "get_hn_settings", huge);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("larger than"));
  }
  {  // only a header that announces too much, then silence
    KXBFrameChannel raw(connectRaw());
    const unsigned char header[] = {'R', 0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(::send(raw.fd(), header, sizeof header, MSG_NOSIGNAL), 5);
    char type = 0;
    std::string answer;
    ASSERT_EQ(raw.receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
    EXPECT_EQ(type, 'A');
    EXPECT_EQ(statusOf(answer).code, 400);
    EXPECT_EQ(raw.receive(type, answer), KXBFrameChannel::ReceiveStatus::Closed);
  }
  EXPECT_NE(statusOf(call(goodRequest)).kind, KXBAnswerStatus::Kind::Error);
}

// What a standard XML client sees: a request holding what XML forbids gets a 400 saying what
// and stores nothing; a carriage return is stored and comes back as a reference, not raw.
TEST_F(AgentEndToEndTest, RequestsAndAnswersAreWellFormedXml) {
  const std::string head = "<set_hn_settings operator=\"management_node\"><_1866>" + std::string(kNode) + "</_1866>";
  const struct {
    std::string value;
    const char* said;
  } refused[] = {
      {"nul&#0;z", "(U+0000)"},          {"&#1;", "(U+0001)"},           {"\x01", "(U+0001)"},
      {"&#xFFFE;", "(U+FFFE)"},          {"\xED\xA0\x80", "invalid UTF-8"}, {"caf\xC3", "invalid UTF-8"},
  };
  KXBHostClient client(host_->socketPath());
  for (const auto& r : refused) {
    SCOPED_TRACE(r.value);
    const KXBAnswerStatus status = statusOf(client.call(head + setting("bad", r.value) + "</set_hn_settings>"));
    EXPECT_EQ(status.code, 400);
    EXPECT_THAT(status.text, HasSubstr("Invalid request: malformed request"));
    EXPECT_THAT(status.text, HasSubstr(r.said));
  }
  EXPECT_EQ(statusOf(client.call(head + setting("cr", "a&#13;\r\nb") + "</set_hn_settings>")).kind,
            KXBAnswerStatus::Kind::Ok);
  const std::string got = client.call(requestText("management_node", "get_hn_settings", nodeBody()));
  EXPECT_THAT(got, HasSubstr("<_1018>a&#13;\nb</_1018>"));
  EXPECT_EQ(got.find('\r'), std::string::npos) << got;
  EXPECT_THAT(got, Not(HasSubstr("bad"))) << got;
}

TEST_F(AgentEndToEndTest, ClientsLeavingMidRequestDoNotHurtTheHost) {
  const std::string setRequest = requestText("management_node", "set_hn_settings", nodeBody(setting("k", "v")));
  for (int i = 0; i < 20; ++i) {  // gone at once, or a little later, while the set runs
    KXBFrameChannel raw(connectRaw());
    ASSERT_TRUE(raw.send(KXBFrameType::Request, setRequest));
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 4)));
  }
  EXPECT_EQ(::kill(host_->pid(), 0), 0) << "the host died";
  EXPECT_NE(statusOf(call(requestText("management_node", "get_hn_settings", nodeBody()))).kind,
            KXBAnswerStatus::Kind::Error);
}

TEST_F(AgentEndToEndTest, ServesManyClientsAtOnce) {
  ASSERT_EQ(ctl("management_node", "set_hn_settings", nodeBody(setting("ntp", "pool.ntp.org"))).exitCode, 0);
  const std::string getRequest = requestText("management_node", "get_hn_settings", nodeBody());
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&] {
      KXBHostClient client(host_->socketPath());
      for (int r = 0; r < 25; ++r) {
        if (client.call(getRequest).find("pool.ntp.org") != std::string::npos) ++good;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(good.load(), 16 * 25);
}

TEST_F(AgentEndToEndTest, ClientsOverTheConnectionLimitAreRefusedUntilOneLeaves) {
  startHost("<socket><max_connections>2</max_connections></socket>");
  const std::string get = requestText("management_node", "get_hn_settings", nodeBody());
  // A slot is free once the host has seen a connection end (its start-up probe's, too): poll.
  const auto servedClient = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      auto client = std::make_unique<KXBHostClient>(host_->socketPath());
      const KXBAnswerStatus status = statusOf(client->call(get));
      if (status.kind != KXBAnswerStatus::Kind::Error) return client;
      EXPECT_THAT(status.text, HasSubstr("too many connections"));
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no connection was served";
        return client;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  auto first = servedClient();
  auto second = servedClient();

  const KXBProgramRun refused = ctl("management_node", "get_hn_settings", nodeBody());
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_THAT(refused.out, HasSubstr("<code>1</code>"));
  EXPECT_THAT(refused.out, HasSubstr("The operation failed: too many connections (limit 2)"));
  EXPECT_NE(statusOf(first->call(get)).kind, KXBAnswerStatus::Kind::Error);

  second.reset();
  servedClient();
}

TEST_F(AgentEndToEndTest, StopsCleanlyOnSigterm) {
  EXPECT_EQ(host_->stop(), 0) << host_->diagnostics();
  EXPECT_NE(::access(host_->socketPath().c_str(), F_OK), 0) << "socket file left behind";
  std::ifstream log(state_ + "/kxbagent.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("stopped"));
}

TEST_F(AgentEndToEndTest, ShutdownUnderLoadAnswersEveryAdmittedRequest) {
  const std::string getRequest = requestText("management_node", "get_hn_settings", nodeBody());
  std::atomic<bool> stopping{false};
  std::atomic<int> answered{0};
  std::atomic<int> cutOff{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      try {
        KXBHostClient client(host_->socketPath());
        for (;;) {
          const KXBAnswerStatus status = statusOf(client.call(getRequest));
          // Before the signal every answer is a result; after it, a refusal is also fine.
          if (status.kind != KXBAnswerStatus::Kind::Error || stopping) ++answered;
        }
      } catch (const std::runtime_error&) {
        ++cutOff;  // the connection closed between two requests
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stopping = true;
  EXPECT_EQ(host_->stop(), 0) << host_->diagnostics();
  for (auto& client : clients) client.join();
  EXPECT_EQ(cutOff.load(), 8);
  EXPECT_GT(answered.load(), 8);
}

// A client that sends a request with a large answer and then reads nothing. Returns once the
// host has begun to write the answer, so the operator's work for it is done.
class NonReadingClient {
 public:
  NonReadingClient(int fd, const std::string& requestText) : channel_(fd) {
    EXPECT_TRUE(channel_.send(KXBFrameType::Request, requestText));
    pollfd readable{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 30000), 1) << "no answer began";
  }

 private:
  KXBFrameChannel channel_;
};

// Settings of the test node that make an answer several times larger than a socket's buffers.
std::string largeSettings() {
  std::string settings;
  for (int i = 0; i < 64; ++i) settings += setting("large" + std::to_string(i), std::string(16000, 'x'));
  return settings;
}

TEST_F(AgentEndToEndTest, AClientThatDoesNotReadItsAnswerHoldsUpNoOtherClient) {
  ASSERT_EQ(ctl("management_node", "set_hn_settings", nodeBody(largeSettings())).exitCode, 0);
  const char otherNode[] = "3f2504e0-4f89-11d3-9a0c-0305e82c3302";
  ASSERT_EQ(ctl("management_node", "set_hn_settings", nodeBody(setting("ntp", "pool.ntp.org"), otherNode)).exitCode, 0);
  KXBHostClient second(host_->socketPath());
  const std::string otherGet = requestText("management_node", "get_hn_settings", nodeBody("", otherNode));
  ASSERT_THAT(second.call(otherGet), HasSubstr("pool.ntp.org"));  // connected and warm

  // "management_node" has a single worker: it would write to the stalled client first.
  const NonReadingClient stalled(connectRaw(), requestText("management_node", "get_hn_settings", nodeBody()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(second.call(otherGet), HasSubstr("pool.ntp.org"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// A frame to a client has 10 s to go out as a whole: a client that reads nothing, and one that
// takes a little now and then (each time well within 10 s), are both cut off 10 s into it.
TEST_F(AgentEndToEndTest, AClientThatTakesAnAnswerTooSlowlyIsCutOffTenSecondsIntoIt) {
  ASSERT_EQ(ctl("management_node", "set_hn_settings", nodeBody(largeSettings())).exitCode, 0);
  const std::string get = requestText("management_node", "get_hn_settings", nodeBody());
  // Seconds from the answer's first bytes until the host closed the connection; -1: it did not.
  const auto cutOffAfter = [&](std::size_t bytesEvery3s) {
    KXBFrameChannel channel(connectRaw());
    EXPECT_TRUE(channel.send(KXBFrameType::Request, get));
    pollfd began{channel.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&began, 1, 30000), 1) << "no answer began";
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> sip(std::max<std::size_t>(bytesEvery3s, 1));
    for (;;) {
      pollfd closed{channel.fd(), POLLRDHUP, 0};
      if (::poll(&closed, 1, 3000) == 1) break;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(40)) return -1.0;
      if (bytesEvery3s > 0) ::recv(channel.fd(), sip.data(), sip.size(), MSG_DONTWAIT);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double nothing = 0, little = 0;
  std::thread reader([&] { little = cutOffAfter(64 * 1024); });  // the whole answer would take 48 s
  nothing = cutOffAfter(0);
  reader.join();
  for (const double seconds : {nothing, little}) {
    EXPECT_GT(seconds, 8.5);
    EXPECT_LT(seconds, 13.0);
  }
}

TEST_F(AgentEndToEndTest, SigtermEndsTheHostSoonWithAClientThatDoesNotRead) {
  ASSERT_EQ(ctl("management_node", "set_hn_settings", nodeBody(largeSettings())).exitCode, 0);
  const NonReadingClient stalled(connectRaw(), requestText("management_node", "get_hn_settings", nodeBody()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host_->stop(), 0) << host_->diagnostics();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(AgentEndToEndTest, ASecondHostOnTheSameStateFolderIsRefused) {
  const KXBProgramRun second = runProgram(KXB_AGENT_BINARY, {"--config", config_, "--state", state_});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_THAT(second.err, HasSubstr("another kxbagent uses the state folder"));
  EXPECT_NE(statusOf(call(requestText("management_node", "get_hn_settings", nodeBody()))).kind,
            KXBAnswerStatus::Kind::Error);
}

TEST_F(AgentEndToEndTest, ALibraryThatCannotLoadStopsTheStart) {
  host_->stop();
  // No user and a plug-in without its local library: written by hand.
  std::ofstream(config_) << "<kxbagent><database><socket>" << database_.settings().socket << "</socket><database>"
                         << database_.settings().database
                         << "</database></database><libraries><library kind=\"local\">libMNRelayLocal.so</library>"
                            "<library kind=\"plugin\">NoSuchPlugIn.so</library></libraries></kxbagent>";
  try {
    KXBAgentProcess failing(KXB_AGENT_BINARY, config_, state_);
    ADD_FAILURE() << "the host started without its plug-in";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("exited with 1"));
    EXPECT_THAT(e.what(), HasSubstr("cannot load plug-in"));
    EXPECT_THAT(e.what(), HasSubstr("NoSuchPlugIn.so"));
  }
}

// The shipped example configuration: no database section, so the host installs, starts and stops
// a private MariaDB in its state folder, whose data outlives the host.
TEST(AgentPrivateDatabaseTest, HostRunsItsOwnDatabaseAndKeepsItsDataBetweenRuns) {
  KXBTempFolder folder("kxbe2eprivate");
  const std::string state = folder.file("state");
  const std::string set = requestText("management_node", "set_hn_settings", nodeBody(setting("ntp", "pool.ntp.org")));
  const std::string get = requestText("management_node", "get_hn_settings", nodeBody());
  {
    KXBAgentProcess host(KXB_AGENT_BINARY, KXB_EXAMPLE_CONFIG, state);
    EXPECT_EQ(statusOf(KXBHostClient(host.socketPath()).call(set)).kind, KXBAnswerStatus::Kind::Ok)
        << host.diagnostics();
    EXPECT_EQ(host.stop(), 0) << host.diagnostics();
  }
  // A normal run of the shipped configuration has nothing to report as an error.
  std::ifstream log(state + "/kxbagent.log");
  ASSERT_TRUE(log.good());
  for (std::string line; std::getline(log, line);) EXPECT_EQ(line.find(" [1] "), std::string::npos) << line;
  EXPECT_FALSE(KXBPrivateMariaDb(state + "/mariadb").isRunning()) << "the private database outlived its host";
  KXBAgentProcess again(KXB_AGENT_BINARY, KXB_EXAMPLE_CONFIG, state);
  EXPECT_THAT(KXBHostClient(again.socketPath()).call(get), HasSubstr("pool.ntp.org"));
  EXPECT_EQ(again.stop(), 0) << again.diagnostics();
}

}  // namespace
}  // namespace KXB
