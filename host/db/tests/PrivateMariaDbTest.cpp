// KXBPrivateMariaDb with a server of its own: the server it starts outlives us, so it
// must hold none of our descriptors (sockets, locks, pipes), however high their number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kxb/KXBPrivateMariaDb.h"

namespace {

TEST(KXBPrivateMariaDb, TheServerInheritsNoDescriptorOfOurs) {
  // Above the 1024 that a fixed close loop would stop at.
  constexpr int kHighFd = 1500;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur <= static_cast<rlim_t>(kHighFd)) {
    if (limit.rlim_max <= static_cast<rlim_t>(kHighFd)) GTEST_SKIP() << "descriptor limit too low";
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  int low = open("/dev/null", O_RDONLY);  // without O_CLOEXEC, as a careless library opens
  ASSERT_GE(low, 0);
  ASSERT_EQ(dup2(low, kHighFd), kHighFd);

  char dir[] = "/tmp/kxbpdbXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  KXB::KXBPrivateMariaDb server(dir);
  server.start();
  int pid = 0;
  std::ifstream(std::filesystem::path(dir) / "mariadbd.pid") >> pid;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd/";
  // The server opens its own files from 3 up, so only the high number tells: ours
  // points at /dev/null.
  std::error_code ec;
  const bool heldHigh = std::filesystem::read_symlink(fdDir + std::to_string(kHighFd), ec) == "/dev/null";
  server.stop();
  close(kHighFd);
  close(low);
  std::filesystem::remove_all(dir);

  EXPECT_GT(pid, 0);
  EXPECT_FALSE(heldHigh);
}

}  // namespace
