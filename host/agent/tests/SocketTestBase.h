// Fixture base for tests that need a socket path of their own (in a fresh temporary folder per
// test) and a raw client connect to it.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kxb/KXBTempFolder.h"

namespace KXB {

class SocketTestBase : public ::testing::Test {
 protected:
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

  KXBTempFolder folder_{"kxbsocket"};
  const std::string path_ = folder_.file("kxbagent.sock");
};

}  // namespace KXB
