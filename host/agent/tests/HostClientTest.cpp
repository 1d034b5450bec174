/*
 * Runs a client and a server against each other over a Unix socket at path_, with a lambda in
 * place of the host's request handling. Both tests start the server before they build the client,
 * because the client connects in its constructor and throws when nobody listens.
 */
#include "kxb/KXBHostClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "SocketTestBase.h"
#include "kxb/KXBSocketServer.h"

namespace KXB {
namespace {

using ::testing::ElementsAre;
using HostClientTest = SocketTestBase;

TEST_F(HostClientTest, HandsOverProgressInOrderThenReturnsTheAnswer) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  KXBSocketServer server(listener, [](const std::shared_ptr<KXBFrameChannel>& channel, const ucred&) {
    char type;
    std::string request;
    // The loop ends at the first status other than Frame. It has to loop, because the client sends
    // both requests over the same connection.
    while (channel->receive(type, request) == KXBFrameChannel::ReceiveStatus::Frame) {
      channel->send(KXBFrameType::Progress, "<progress>1</progress>");
      channel->send(KXBFrameType::Progress, "<progress>2</progress>");
      channel->send(KXBFrameType::Answer, "<answer>" + request + "</answer>");
    }
  });
  server.start();
  KXBHostClient client(path_);
  for (const char* request : {"<a/>", "<b/>"}) {  // one connection, request after request
    std::vector<std::string> reports;
    const std::string answer = client.call(request, [&](std::string_view report) { reports.emplace_back(report); });
    EXPECT_EQ(answer, std::string("<answer>") + request + "</answer>");
    EXPECT_THAT(reports, ElementsAre("<progress>1</progress>", "<progress>2</progress>"));
  }
}

TEST_F(HostClientTest, AConnectionEndingWithoutAnswerIsAnError) {
  KXBUnixListener listener(path_, 0600, KXBUnixListener::kNoGroup);
  KXBSocketServer server(listener, [](const std::shared_ptr<KXBFrameChannel>& channel, const ucred&) {
    char type;
    std::string request;
    channel->receive(type, request);
    channel->send(KXBFrameType::Progress, "<progress/>");
  });
  server.start();
  KXBHostClient client(path_);
  // The handler returns after one progress frame. Progress alone must not count as an answer, so
  // the call throws instead of returning an empty string.
  EXPECT_THROW(client.call("<a/>"), std::runtime_error);
  EXPECT_THROW(KXBHostClient(folder_.file("nobody.sock")), std::runtime_error);
}

}  // namespace
}  // namespace KXB
