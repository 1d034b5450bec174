// KXBPrivateMariaDb with a server of its own: the server it starts outlives us, so it
// must hold none of our descriptors (sockets, locks, pipes), however high their number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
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

// A server that does not start is told of with the end of its log: whole lines of it, never a
// line cut mid-word.
TEST(KXBPrivateMariaDb, AServerThatDoesNotStartIsToldOfWithWholeLinesOfItsLog) {
  char dir[] = "/tmp/kxbpdbXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path log = std::filesystem::path(dir) / "error.log";
  {
    // An earlier run's lines, of lengths that put any cut by bytes inside one of them.
    std::ofstream earlier(log);
    for (int i = 0; i < 400; ++i) earlier << "earlier run, line " << i << ": " << std::string(i % 37, 'w') << " end\n";
  }
  KXB::KXBPrivateMariaDb server(dir, {"--no-such-option-of-mariadbd"});
  std::string message;
  try {
    server.start();
    server.stop();
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  std::set<std::string> lines;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.insert(line);
  }
  std::filesystem::remove_all(dir);

  const std::size_t start = message.find(":\n");
  ASSERT_NE(start, std::string::npos) << message;
  std::istringstream told(message.substr(start + 2));
  int toldLines = 0;
  for (std::string line; std::getline(told, line); ++toldLines) EXPECT_EQ(lines.count(line), 1u) << "[" << line << "]";
  EXPECT_GT(toldLines, 10);
}

}  // namespace
