// What a client's repeated faults leave in the real host's log: a run of malformed frames, or
// of connections over the limit, is a line when it starts and one when it ends with how many
// there were, however long the run; the client still gets an answer to every frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EndToEndRequests.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using namespace EndToEnd;

class ClientFaultLogEndToEndTest : public ::testing::Test {
 protected:
  void startHost(const std::string& sections = "") {
    host_.start(agentConfig(database_.settings(), {"MNRelay"}, sections));
  }

  // The log's lines from the given line on that hold text.
  std::vector<std::string> logLines(const std::string& text, std::size_t from = 0) const {
    std::vector<std::string> found;
    std::ifstream log(state_ + "/kxbagent.log");
    std::size_t at = 0;
    for (std::string line; std::getline(log, line); ++at)
      if (at >= from && line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  std::size_t logLength() const { return logLines("").size(); }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbfaultlog"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  const std::string& state_ = host_.state();
  const std::string us_ = "client pid " + std::to_string(::getpid()) + " ";
};

TEST_F(ClientFaultLogEndToEndTest, ARunOfMalformedFramesIsTwoLinesHoweverLong) {
  startHost();
  const std::string good = requestText("management_node", "get_hn_settings", nodeBody());
  const struct {
    const char* name;
    char type;
    std::string payload;
  } faults[] = {
      {"not XML", 'R', "not xml at all <"},
      {"unclosed element", 'R', "<get_hn_settings operator=\"management_node\">"},
      {"a frame that is no request", 'P', good},
  };
  constexpr int kFrames = 2000;
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::size_t from = logLength();
    {
      KXBFrameChannel channel(KXBHostClient::connectSocket(host_->socketPath()));
      int answered400 = 0;
      for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(channel.send(static_cast<KXBFrameType>(fault.type), fault.payload));
        char type = 0;
        std::string answer;
        ASSERT_EQ(channel.receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
        answered400 += statusOf(answer).code == 400;
      }
      EXPECT_EQ(answered400, kFrames) << "every frame is answered";
      // The client mends its ways: its run ends.
      char type = 0;
      std::string answer;
      ASSERT_TRUE(channel.send(KXBFrameType::Request, good));
      ASSERT_EQ(channel.receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
      EXPECT_NE(statusOf(answer).kind, KXBAnswerStatus::Kind::Error) << answer;
    }
    const std::vector<std::string> lines = logLines(us_, from);
    EXPECT_LE(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(logLines(" [1] ", from).size(), 0u) << "a client's mistake is no error of the host";
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), HasSubstr(std::to_string(kFrames) + " times"));
  }
}

TEST_F(ClientFaultLogEndToEndTest, ARunThatEndsWithTheConnectionIsTwoLinesToo) {
  startHost();
  const std::size_t from = logLength();
  {
    KXBHostClient client(host_->socketPath());
    for (int i = 0; i < 500; ++i) EXPECT_EQ(statusOf(client.call("<unclosed>")).code, 400);
  }
  // The host logs the end once it has seen the connection close: the next connection's
  // answer comes after that only if we wait for the line itself.
  std::vector<std::string> lines;
  for (int polls = 0; polls < 100000 && (lines = logLines(us_, from)).size() < 2; ++polls) ::usleep(1000);
  EXPECT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), HasSubstr("500 times"));
}

TEST_F(ClientFaultLogEndToEndTest, ConnectionsRefusedOverTheLimitAreTwoLinesHoweverMany) {
  startHost("<socket><max_connections>1</max_connections></socket>");
  const std::string get = requestText("management_node", "get_hn_settings", nodeBody());
  // The one slot is free once the host has seen its start-up probe's connection end: poll.
  auto held = std::make_unique<KXBHostClient>(host_->socketPath());
  while (statusOf(held->call(get)).kind == KXBAnswerStatus::Kind::Error)
    held = std::make_unique<KXBHostClient>(host_->socketPath());
  const std::size_t from = logLength();

  constexpr int kRefused = 300;
  for (int i = 0; i < kRefused; ++i) {
    const KXBAnswerStatus status = statusOf(KXBHostClient(host_->socketPath()).call(get));
    ASSERT_THAT(status.text, HasSubstr("too many connections")) << i;
  }
  held.reset();
  // Served again: the run of refusals ends (a refusal may still come while the host has not
  // yet seen the held connection end).
  int refusedAfter = 0;
  while (statusOf(KXBHostClient(host_->socketPath()).call(get)).kind == KXBAnswerStatus::Kind::Error) ++refusedAfter;

  const std::vector<std::string> lines = logLines("refused", from);
  EXPECT_LE(lines.size(), 2u) << ::testing::PrintToString(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), HasSubstr(std::to_string(kRefused + refusedAfter) + " times"));
}

}  // namespace
}  // namespace KXB
