#include "kxb/KXBFrameChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// The send time-out bounds the whole frame: a peer that takes some bytes now and then, each
// time well within the bound, is still cut off once the frame has taken longer than it.
TEST(FrameChannelTest, ASlowReaderIsCutOffOnceAFrameTakesLongerThanTheSendTimeOut) {
  ChannelPair pair;
  constexpr int kTimeoutMs = 400;
  pair.near->setSendTimeoutMs(kTimeoutMs);
  std::atomic<bool> sending{true};
  std::thread slowReader([&] {
    std::vector<char> some(64 * 1024);
    while (sending) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs / 4));
      if (::recv(pair.farFd, some.data(), some.size(), MSG_DONTWAIT) == 0) return;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  // At 64 KiB per 100 ms the frame would take more than ten seconds.
  EXPECT_FALSE(pair.near->send(KXBFrameType::Answer, std::string(8 << 20, 'x')));
  const auto took = std::chrono::steady_clock::now() - start;
  sending = false;
  slowReader.join();
  EXPECT_GE(took, std::chrono::milliseconds(kTimeoutMs));
  EXPECT_LT(took, std::chrono::milliseconds(3 * kTimeoutMs));
  EXPECT_FALSE(pair.near->send(KXBFrameType::Answer, "<answer/>")) << "the stream is cut mid-frame";
}

TEST(FrameChannelTest, AFrameWithinTheSendTimeOutGoesOutWhole) {
  ChannelPair pair;
  pair.near->setSendTimeoutMs(2000);
  const std::string payload(3 << 20, 'y');  // several buffers full: the sender waits for room
  std::string received;
  std::thread reader([&] {
    KXBFrameChannel far(pair.farFd);
    pair.farFd = -1;
    char type = 0;
    EXPECT_EQ(far.receive(type, received), Status::Frame);
  });
  EXPECT_TRUE(pair.near->send(KXBFrameType::Answer, payload));
  reader.join();
  EXPECT_EQ(received, payload);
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
