#include "kxb/KXBFrameChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace KXB {
namespace {

using Status = KXBFrameChannel::ReceiveStatus;

struct ChannelPair {
  std::unique_ptr<KXBFrameChannel> near;
  int farFd = -1;  // raw end, for writing bytes the channel would never write
  ChannelPair(std::size_t maxPayload = KXBFrameChannel::kMaxPayload) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    near = std::make_unique<KXBFrameChannel>(fds[0], maxPayload);
    farFd = fds[1];
  }
  ~ChannelPair() {
    if (farFd >= 0) ::close(farFd);
  }
  void closeFar() {
    ::close(farFd);
    farFd = -1;
  }
};

TEST(FrameChannelTest, FramesOfEverySizeArriveWholeAndInOrder) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  KXBFrameChannel reader(fds[0]);
  KXBFrameChannel writer(fds[1]);
  const std::vector<std::pair<KXBFrameType, std::string>> frames = {
      {KXBFrameType::Request, "<request/>"},
      {KXBFrameType::Progress, ""},
      {KXBFrameType::Answer, std::string(3 << 20, 'x')},  // larger than any socket buffer
      {KXBFrameType::Answer, std::string(1, '\0') + "\xff"},
  };
  std::thread sender([&] {
    for (const auto& [type, payload] : frames) EXPECT_TRUE(writer.send(type, payload));
  });
  for (const auto& [type, payload] : frames) {
    char gotType = 0;
    std::string gotPayload;
    ASSERT_EQ(reader.receive(gotType, gotPayload), Status::Frame);
    EXPECT_EQ(gotType, static_cast<char>(type));
    EXPECT_EQ(gotPayload, payload);
  }
  sender.join();
  writer.shutdown();
  char type;
  std::string payload;
  EXPECT_EQ(reader.receive(type, payload), Status::Closed);
}

TEST(FrameChannelTest, HeaderAboveTheLimitIsRefusedUnread) {
  ChannelPair pair(1000);
  const unsigned char header[] = {'R', 0, 0, 0x03, 0xE9};  // 1001 bytes announced
  ASSERT_EQ(::write(pair.farFd, header, sizeof header), 5);
  char type;
  std::string payload;
  EXPECT_EQ(pair.near->receive(type, payload), Status::TooLarge);
}

TEST(FrameChannelTest, PeerVanishingMidFrameIsBrokenNotClosed) {
  struct Case {
    std::string bytes;
    Status expected;
  };
  const Case cases[] = {
      {"", Status::Closed},
      {std::string("A\0\0", 3), Status::Broken},                 // half a header
      {std::string("A\0\0\0\x0a" "abc", 8), Status::Broken},     // short payload
  };
  for (const Case& c : cases) {
    ChannelPair pair;
    ASSERT_EQ(::write(pair.farFd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    pair.closeFar();
    char type;
    std::string payload;
    EXPECT_EQ(pair.near->receive(type, payload), c.expected) << c.bytes.size() << " bytes";
  }
}

TEST(FrameChannelTest, SendToAVanishedPeerFailsWithoutSignal) {
  ChannelPair pair;
  pair.closeFar();
  // With SIGPIPE at its default, a plain write would end this process here.
  EXPECT_FALSE(pair.near->send(KXBFrameType::Answer, "<answer/>"));
  EXPECT_FALSE(pair.near->send(KXBFrameType::Answer, "<answer/>"));
}

TEST(FrameChannelTest, ShutdownWakesABlockedReceiver) {
  ChannelPair pair;
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pair.near->shutdown();
  });
  char type;
  std::string payload;
  EXPECT_EQ(pair.near->receive(type, payload), Status::Closed);
  waker.join();
}

}  // namespace
}  // namespace KXB
