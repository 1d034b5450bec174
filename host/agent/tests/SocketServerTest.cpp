#include "kxb/KXBSocketServer.h"

#include "SocketTestBase.h"
#include "kxb/KXBThreadStarvation.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace KXB {
namespace {

class SocketServerTest : public SocketTestBase {
 protected:
  // A server that never answers fails the test (receive reports Broken) instead of hanging it.
  std::unique_ptr<KXBFrameChannel> connectClient() const {
    const int fd = connectRaw();
    EXPECT_GE(fd, 0);
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    return std::make_unique<KXBFrameChannel>(fd);
  }

  // Answers every frame with its own payload, tagged with the peer's pid.
  static void echo(const std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) {
    char type;
    std::string payload;
    while (channel->receive(type, payload) == KXBFrameChannel::ReceiveStatus::Frame)
      channel->send(KXBFrameType::Answer, std::to_string(peer.pid) + ":" + payload);
  }
};

TEST_F(SocketServerTest, ServesManyClientsAtOnce) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  KXBSocketServer server(listener, echo);
  server.start();
  const std::string pid = std::to_string(::getpid()) + ":";
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      auto channel = connectClient();
      for (int r = 0; r < 50; ++r) {
        const std::string request = std::to_string(c) + "/" + std::to_string(r);
        ASSERT_TRUE(channel->send(KXBFrameType::Request, request));
        char type;
        std::string answer;
        ASSERT_EQ(channel->receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
        ASSERT_EQ(answer, pid + request);
        ++answered;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(answered.load(), 16 * 50);
}

TEST_F(SocketServerTest, StoppingClosesIdleConnectionsAndRefusesNewOnes) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  KXBSocketServer server(listener, echo);
  server.start();
  auto idle = connectClient();
  ASSERT_TRUE(idle->send(KXBFrameType::Request, "x"));  // make sure it was accepted
  char type;
  std::string answer;
  ASSERT_EQ(idle->receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);

  server.stopAccepting();
  server.closeConnections();
  EXPECT_EQ(idle->receive(type, answer), KXBFrameChannel::ReceiveStatus::Closed);

  EXPECT_EQ(connectRaw(), -1);
}

// The descriptor closes with the handler's return, not when the next client comes.
TEST_F(SocketServerTest, AHandlerThatReturnsDropsItsClientAndClosesItsDescriptorAtOnce) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  std::atomic<int> serverFd{-1};
  KXBSocketServer server(listener, [&](const std::shared_ptr<KXBFrameChannel>& channel, const ucred&) {
    serverFd = channel->fd();
    channel->send(KXBFrameType::Answer, "refused");
  });
  server.start();
  auto client = connectClient();
  char type;
  std::string answer;
  ASSERT_EQ(client->receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
  EXPECT_EQ(answer, "refused");
  // The client sees the end only once the host's side is closed.
  EXPECT_EQ(client->receive(type, answer), KXBFrameChannel::ReceiveStatus::Closed);
  EXPECT_EQ(::fcntl(serverFd, F_GETFD), -1) << "the finished connection's descriptor is still open";
}

// Each connection holds a thread, so only so many are served at once. One over the limit gets the
// refusal and is closed; the others go on; once one leaves, its slot serves a new client.
TEST_F(SocketServerTest, AClientOverTheConnectionLimitIsRefusedUntilOneLeaves) {
  constexpr std::size_t kLimit = 4;
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  KXBSocketServer server(listener, echo, kLimit, [](KXBFrameChannel& channel, const ucred& peer) {
    channel.send(KXBFrameType::Answer, "busy:" + std::to_string(peer.pid));
  });
  server.start();
  const std::string pid = std::to_string(::getpid());
  const std::string refusal = "busy:" + pid;
  char type;
  std::string answer;
  const auto served = [&](KXBFrameChannel& channel, const std::string& request) {
    channel.send(KXBFrameType::Request, request);  // fails when refused; the refusal is still there to read
    answer.clear();
    return channel.receive(type, answer) == KXBFrameChannel::ReceiveStatus::Frame && answer == pid + ":" + request;
  };

  std::vector<std::unique_ptr<KXBFrameChannel>> held;
  for (std::size_t c = 0; c < kLimit; ++c) {
    held.push_back(connectClient());
    ASSERT_TRUE(served(*held.back(), "held")) << c << ": " << answer;
  }
  {
    auto over = connectClient();
    ASSERT_EQ(over->receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
    EXPECT_EQ(type, 'A');
    EXPECT_EQ(answer, refusal);
    EXPECT_EQ(over->receive(type, answer), KXBFrameChannel::ReceiveStatus::Closed);
  }
  // A client that sends before it reads still gets the refusal in place of its answer.
  EXPECT_EQ(KXBHostClient(path_).call("request"), refusal);
  for (auto& channel : held) EXPECT_TRUE(served(*channel, "still")) << answer;

  held.pop_back();
  // The slot is free once the server has seen the connection end, which it learns on its own time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool admitted = false;
  while (!admitted && std::chrono::steady_clock::now() < deadline) {
    auto next = connectClient();
    admitted = served(*next, "next");
    if (admitted) {
      held.push_back(std::move(next));
    } else {
      ASSERT_EQ(answer, refusal);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_TRUE(admitted) << "the freed slot never served a new client";
  auto over = connectClient();
  ASSERT_EQ(over->receive(type, answer), KXBFrameChannel::ReceiveStatus::Frame);
  EXPECT_EQ(answer, refusal) << "the limit no longer holds after a slot was reused";
}

// A client must never be able to end the host by opening connections faster than threads can
// be made: the connection that finds no thread is closed and the server goes on.
TEST_F(SocketServerTest, AConnectionWithoutAThreadIsTurnedAwayAndServingGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
        KXBSocketServer server(listener, echo);
        server.start();
        char type;
        std::string answer;
        auto first = connectClient();  // the accept thread is up and has allocated
        if (!first->send(KXBFrameType::Request, "a") || first->receive(type, answer) != KXBFrameChannel::ReceiveStatus::Frame)
          std::_Exit(2);

        KXBThreadStarvation starvation;
        if (!starvation.active()) std::_Exit(3);
        auto refused = connectClient();
        const auto seen = refused->receive(type, answer);
        starvation.lift();
        if (seen != KXBFrameChannel::ReceiveStatus::Closed) std::_Exit(4);

        auto later = connectClient();
        if (!later->send(KXBFrameType::Request, "b") || later->receive(type, answer) != KXBFrameChannel::ReceiveStatus::Frame)
          std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace KXB
