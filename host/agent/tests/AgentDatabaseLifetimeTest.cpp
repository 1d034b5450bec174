// The host's private MariaDB lives and dies with the host: a host killed with SIGKILL takes its
// server along, and a server that dies under a running host is started again, requests meanwhile
// getting an error answer instead of waiting. Both from the shipped example configuration (no
// database configured), in a state folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
  // The log's lines from the given line on (the log is written at levels 1 to 4).
  std::vector<std::string> logLines(std::size_t from = 0) const {
    std::vector<std::string> lines;
    std::ifstream in(state_ + "/kxbagent.log");
    std::size_t at = 0;
    for (std::string line; std::getline(in, line); ++at)
      if (at >= from) lines.push_back(line);
    return lines;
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

// A server that dies under clients that write all the time fails every request until it is back:
// the log says that it went and that it came back, not what each request met.
TEST_F(AgentDatabaseLifetimeTest, AServerKilledUnderWritingClientsLeavesAFewLinesNotOnePerRequest) {
  ASSERT_EQ(statusOf(call(set_)).kind, KXBAnswerStatus::Kind::Ok) << host_.diagnostics();
  const pid_t first = serverPidOf(state_);
  ASSERT_GT(first, 0);
  const std::size_t from = logLines().size();

  constexpr int kWriters = 8;
  std::atomic<bool> killed{false};
  std::atomic<int> failedRequests{0};
  std::atomic<int> servedAfterKill{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      const std::string set = requestText(
          "management_node", "set_hn_settings", nodeBody(setting("writer" + std::to_string(w), "value")));
      // Each writer goes on until it has been served again after the server came back.
      bool servedSinceKill = false;
      while (!servedSinceKill) {
        const bool sentAfterKill = killed.load();
        const KXBAnswerStatus status = statusOf(KXBHostClient(host_.socketPath()).call(set));
        if (status.kind == KXBAnswerStatus::Kind::Error) {
          ++failedRequests;
        } else if (sentAfterKill && failedRequests.load() > 0) {
          servedSinceKill = true;
          ++servedAfterKill;
        }
      }
    });
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  killed = true;
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(servedAfterKill.load(), kWriters);

  const std::vector<std::string> lines = logLines(from);
  std::string shown;
  for (const std::string& line : lines) shown += line + "\n";
  // The server's end and its restart, the database failing and serving again: a few lines,
  // while the writers met many failures.
  constexpr std::size_t kFewLines = 12;  // timed work of the operators may meet the outage too
  EXPECT_LE(lines.size(), kFewLines) << failedRequests.load() << " failed requests\n" << shown;
  EXPECT_GT(failedRequests.load(), static_cast<int>(kFewLines)) << shown;
  int errors = 0;
  for (const std::string& line : lines) errors += line.find(" [1] ") != std::string::npos;
  EXPECT_LE(errors, 1) << shown;
  EXPECT_THAT(shown, HasSubstr("ended; requests failed on it"));
}

}  // namespace
}  // namespace KXB
