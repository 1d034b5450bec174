/*
 * Exercises KXBUnixListener against real sockets at path_, with the test process acting as both
 * server and client. The cases follow the socket file from creation with an exact mode, through
 * refusal or takeover of an occupied path, to removal with the listener, and end with stop()
 * releasing accept() from another thread.
 */
#include "kxb/KXBUnixListener.h"

#include "SocketTestBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace KXB {
namespace {

using UnixListenerTest = SocketTestBase;

TEST_F(UnixListenerTest, SocketCarriesTheModeAndTellsThePeersCredentials) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0660}}) {
    KXBUnixListener listener(path_, mode, KXBUnixListener::kNoGroup);
    struct stat info{};
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits, so 0140660 compares as 0660; a umask of 022 left to act
    // would give 0640 and fail.
    EXPECT_EQ(info.st_mode & 07777, mode);

    const int client = connectRaw();
    ASSERT_GE(client, 0);
    ucred peer{};
    const int served = listener.accept(peer);
    ASSERT_GE(served, 0);
    // Both ends live in this process, so the peer's ids must equal its own.
    EXPECT_EQ(peer.uid, ::getuid());
    EXPECT_EQ(peer.gid, ::getgid());
    EXPECT_EQ(peer.pid, ::getpid());
    ::close(served);
    ::close(client);
  }
  EXPECT_NE(::access(path_.c_str(), F_OK), 0) << "the socket file outlived its listener";
}

TEST_F(UnixListenerTest, ALiveHostKeepsItsSocketAStaleOneIsReplaced) {
  {
    KXBUnixListener first(path_, 0600, KXBUnixListener::kNoGroup);
    EXPECT_THROW(KXBUnixListener(path_, 0600, KXBUnixListener::kNoGroup), std::runtime_error);
    const int stillServed = connectRaw();
    EXPECT_GE(stillServed, 0) << "the live host lost its socket";
    ::close(stillServed);
  }
  // A host that died leaves its socket file behind, bound to nobody.
  const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  // bind fails on an existing path, so this also needs the first listener to have removed its
  // file.
  ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(dead);
  KXBUnixListener second(path_, 0600, KXBUnixListener::kNoGroup);
  const int served = connectRaw();
  EXPECT_GE(served, 0);
  ::close(served);
}

TEST_F(UnixListenerTest, RefusesToReplaceAFileThatIsNoSocket) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // listener looks.
  std::ofstream(path_) << "keep me";
  EXPECT_THROW(KXBUnixListener(path_, 0600, KXBUnixListener::kNoGroup), std::runtime_error);
  std::ifstream kept(path_);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(UnixListenerTest, StopWakesABlockedAccept) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  std::thread stopper([&] {
    // The delay gives the main thread time to block in accept first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    listener.stop();
  });
  ucred peer{};
  EXPECT_EQ(listener.accept(peer), -1);
  stopper.join();
}

}  // namespace
}  // namespace KXB
