// The host's private MariaDB lives and dies with the host: a host killed with SIGKILL takes its
// server along, and a server that dies under a running host is started again, requests meanwhile
// getting an error answer instead of waiting. Both from the shipped example configuration (no
// database configured), in a state folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "EndToEndRequests.h"
#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using namespace EndToEnd;
using namespace std::chrono_literals;

// The pid in the private server's pid file; 0 when there is none.
pid_t serverPidOf(const std::string& state) {
  pid_t pid = 0;
  std::ifstream(state + "/mariadb/mariadbd.pid") >> pid;
  return pid;
}

// True when pid is no running mariadbd: gone, a zombie not reaped yet, or another program.
bool serverGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // "pid (name) state ...": the name may hold anything, so it ends at the last ')'.
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) return true;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X' || line.substr(open + 1, close - open - 1) != "mariadbd";
}

// Polls until done() holds or the limit passes; false on the limit.
template <class Done>
bool within(std::chrono::seconds limit, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class AgentDatabaseLifetimeTest : public ::testing::Test {
 protected:
  std::string call(const std::string& request) { return KXBHostClient(host_.socketPath()).call(request); }

  std::string log() const {
    std::stringstream text;
    text << std::ifstream(state_ + "/kxbagent.log").rdbuf();
    return text.str();
  }

  KXBTempFolder folder_{"kxbdblife"};
  const std::string state_ = folder_.file("state");
  KXBAgentProcess host_{KXB_AGENT_BINARY, KXB_EXAMPLE_CONFIG, state_};
  const std::string set_ = requestText("management_node", "set_hn_settings", nodeBody(setting("ntp", "pool.ntp.org")));
  const std::string get_ = requestText("management_node", "get_hn_settings", nodeBody());
};

TEST_F(AgentDatabaseLifetimeTest, AHostKilledWithSigkillTakesItsServerAlong) {
  const pid_t server = serverPidOf(state_);
  ASSERT_GT(server, 0);
  ASSERT_FALSE(serverGone(server));
  ASSERT_EQ(::kill(host_.pid(), SIGKILL), 0);
  EXPECT_EQ(host_.stop(), 128 + SIGKILL);
  EXPECT_TRUE(within(30s, [&] { return serverGone(server); })) << "mariadbd " << server << " outlived its host";
  if (!serverGone(server)) ::kill(server, SIGKILL);  // leave no orphan behind a failure
}

TEST_F(AgentDatabaseLifetimeTest, AServerThatDiesIsStartedAgainAndRequestsMeanwhileGetAnError) {
  ASSERT_EQ(statusOf(call(set_)).kind, KXBAnswerStatus::Kind::Ok) << host_.diagnostics();
  const pid_t first = serverPidOf(state_);
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(within(30s, [&] { return serverGone(first); }));

  // The restart waits a while before it begins: this request finds no server.
  const KXBAnswerStatus meanwhile = statusOf(call(get_));
  EXPECT_EQ(meanwhile.kind, KXBAnswerStatus::Kind::Error) << "answered while the server was away";
  EXPECT_NE(meanwhile.text, "");

  std::string answer;
  EXPECT_TRUE(within(90s, [&] {
    answer = call(get_);
    return statusOf(answer).kind != KXBAnswerStatus::Kind::Error;
  })) << answer << host_.diagnostics();
  EXPECT_THAT(answer, HasSubstr("pool.ntp.org")) << "the committed setting was lost";
  const pid_t second = serverPidOf(state_);
  EXPECT_NE(second, first);
  EXPECT_THAT(log(), HasSubstr("starting it again"));

  EXPECT_EQ(host_.stop(), 0) << host_.diagnostics();
  EXPECT_TRUE(serverGone(second)) << "the restarted server outlived a clean stop";
}

}  // namespace
}  // namespace KXB
