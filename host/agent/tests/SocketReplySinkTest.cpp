// The socket reply path: an answer goes out as written, unless a value of it was refused
// (XML cannot carry it); then the client gets an error answer naming the value instead. The
// operator's side only queues the frames; the request leaves the gate with its answer.
#include "kxb/KXBSocketReplySink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {
namespace {

struct SinkOverQueue {
  SinkOverQueue() {
    EXPECT_TRUE(gate.enter());
    sink = new KXBSocketReplySink(outbound, &gate);
  }
  // The answer frame's text.
  std::string received() {
    const auto frame = outbound->next();
    EXPECT_TRUE(frame);
    if (!frame) return "";
    EXPECT_EQ(frame->type, KXBFrameType::Answer);
    return frame->payload;
  }
  KXBRequestGate gate;
  std::shared_ptr<KXBOutboundQueue> outbound = std::make_shared<KXBOutboundQueue>();
  boost::intrusive_ptr<KXBSocketReplySink> sink;
};

TEST(SocketReplySinkTest, AnAnswerWithARefusedValueGoesOutAsAnErrorNamingIt) {
  SinkOverQueue s;
  KXBMessage answer("answer");
  KXBMessageIterator it(answer);
  it.putValue("fine", 1010);
  EXPECT_NE(it.putValue(std::string("from the database\x01", 18), 1018), 0);  // ignored, as writers do
  s.sink->answer(answer);

  KXBMessage got;
  ASSERT_EQ(got.fromText(s.received()), 0);
  const KXBAnswerStatus status = inspectAnswer(got);
  EXPECT_EQ(status.kind, KXBAnswerStatus::Kind::Error);
  EXPECT_EQ(status.code, 1);
  EXPECT_NE(status.text.find("The operation failed: the answer could not be written: element _1018"), std::string::npos) << status.text;
  EXPECT_NE(status.text.find("(U+0001)"), std::string::npos) << status.text;
}

TEST(SocketReplySinkTest, AWholeAnswerGoesOutAsWritten) {
  SinkOverQueue s;
  KXBMessage answer("answer");
  KXBMessageIterator it(answer);
  it.putValue("line\r\nbreak", 1010);
  s.sink->answer(answer);
  EXPECT_EQ(s.received(), "<answer><_1010>line&#13;\nbreak</_1010></answer>");
}

struct CountedGate : KXBRequestGate {
  using KXBRequestGate::inFlight;
};

TEST(SocketReplySinkTest, TheRequestLeavesTheGateOnceItsAnswerIsQueuedOrItsSinkGoesWithoutOne) {
  const struct {
    const char* name;
    bool answers;
    bool progressFirst;  // a progress report is no answer: the request stays in flight
  } cases[] = {
      {"answered", true, false},
      {"answered after a progress report", true, true},
      {"abandoned without an answer", false, false},
      {"abandoned after a progress report", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountedGate gate;
    ASSERT_TRUE(gate.enter());
    auto outbound = std::make_shared<KXBOutboundQueue>();
    boost::intrusive_ptr<KXBSocketReplySink> sink(new KXBSocketReplySink(outbound, &gate));
    if (c.progressFirst) sink->progress(KXBMessage("progress"));
    EXPECT_EQ(gate.inFlight(), 1);
    if (c.answers) {
      sink->answer(KXBMessage("answer"));
      EXPECT_EQ(gate.inFlight(), 0) << "left while the sink is still held";
    }
    sink.reset();
    EXPECT_EQ(gate.inFlight(), 0) << "left exactly once";
    // Nobody has read the frames: leaving does not wait for the client.
    if (c.progressFirst) {
      EXPECT_EQ(outbound->next()->type, KXBFrameType::Progress);
    }
    if (c.answers) {
      EXPECT_EQ(outbound->next()->type, KXBFrameType::Answer);
    }
    gate.closeAndWait();
  }
}

TEST(OutboundQueueTest, AClientLettingFramesPileUpIsDroppedAndTheOperatorGoesOn) {
  int overflows = 0;
  KXBOutboundQueue outbound(100, [&] { ++overflows; });
  outbound.push(KXBFrameType::Progress, std::string(300, 'p'));  // one frame alone always fits
  ASSERT_EQ(outbound.next()->payload.size(), 300u);  // being written: no longer waiting
  outbound.push(KXBFrameType::Progress, std::string(60, 'q'));
  outbound.push(KXBFrameType::Progress, std::string(30, 'r'));
  EXPECT_EQ(overflows, 0);
  EXPECT_FALSE(outbound.overflowed());

  outbound.push(KXBFrameType::Progress, std::string(20, 's'));  // 60 + 30 + 20 waiting
  EXPECT_EQ(overflows, 1);
  EXPECT_TRUE(outbound.overflowed());
  EXPECT_FALSE(outbound.next());  // what waited is gone
  outbound.push(KXBFrameType::Answer, "late");
  EXPECT_FALSE(outbound.next());
  outbound.waitAnswered();  // the answer still counts as given
  EXPECT_EQ(overflows, 1);
}

}  // namespace
}  // namespace KXB
