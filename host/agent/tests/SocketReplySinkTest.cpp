// The socket reply path: an answer goes out as written, unless a value of it was refused
// (XML cannot carry it); then the client gets an error answer naming the value instead.
#include "kxb/KXBSocketReplySink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {
namespace {

struct SinkOverSocket {
  SinkOverSocket() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    sink = new KXBSocketReplySink(std::make_shared<KXBFrameChannel>(fds[0]));
    client = std::make_unique<KXBFrameChannel>(fds[1]);
  }
  // The answer frame's text.
  std::string received() {
    char type = 0;
    std::string text;
    EXPECT_EQ(client->receive(type, text), KXBFrameChannel::ReceiveStatus::Frame);
    EXPECT_EQ(type, static_cast<char>(KXBFrameType::Answer));
    return text;
  }
  boost::intrusive_ptr<KXBSocketReplySink> sink;
  std::unique_ptr<KXBFrameChannel> client;
};

TEST(SocketReplySinkTest, AnAnswerWithARefusedValueGoesOutAsAnErrorNamingIt) {
  SinkOverSocket s;
  KXBMessage answer("answer");
  KXBMessageIterator it(answer);
  it.putValue("fine", 1010);
  EXPECT_NE(it.putValue(std::string("from the database\x01", 18), 1018), 0);  // ignored, as writers do
  s.sink->answer(answer);
  s.sink->waitForAnswer();

  KXBMessage got;
  ASSERT_EQ(got.fromText(s.received()), 0);
  const KXBAnswerStatus status = inspectAnswer(got);
  EXPECT_EQ(status.kind, KXBAnswerStatus::Kind::Error);
  EXPECT_EQ(status.code, 1);
  EXPECT_NE(status.text.find("The operation failed: the answer could not be written: element _1018"), std::string::npos) << status.text;
  EXPECT_NE(status.text.find("(U+0001)"), std::string::npos) << status.text;
}

TEST(SocketReplySinkTest, AWholeAnswerGoesOutAsWritten) {
  SinkOverSocket s;
  KXBMessage answer("answer");
  KXBMessageIterator it(answer);
  it.putValue("line\r\nbreak", 1010);
  s.sink->answer(answer);
  EXPECT_EQ(s.received(), "<answer><_1010>line&#13;\nbreak</_1010></answer>");
}

}  // namespace
}  // namespace KXB
