// Fixture base for tests that need a socket path of their own (in a fresh temporary folder per
// test) and a raw client connect to it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBHostClient.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {

class SocketTestBase : public ::testing::Test {
 protected:
  // A connected descriptor, or -1 when nobody accepts on path_.
  int connectRaw() const { return KXBHostClient::connectSocket(path_); }

  KXBTempFolder folder_{"kxbsocket"};
  const std::string path_ = folder_.file("kxbagent.sock");
};

}  // namespace KXB
