// Fixture base for tests that need a socket path of their own: a fresh temporary folder per test,
// and a raw client connect to the path.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace KXB {

class SocketTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kxbsocket.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/kxbagent.sock";
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  // A connected descriptor, or -1 when nobody accepts on path_.
  int connectRaw() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  std::string dir_;
  std::string path_;
};

}  // namespace KXB
