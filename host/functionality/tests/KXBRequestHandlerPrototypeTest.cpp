/*
 * Checks what a request handler does when a subclass overrides only cancel, handleOk and
 * handleError. Timeout, cancel, disconnect and broken each have to end in one handleError call
 * with their own negative code and a message that opens with the outcome. Start, finish, progress
 * and doCancel must leave both the error and the ok record untouched, and the context is null
 * until one is set.
 */
#include "kxb/KXBRequestHandlerPrototype.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Overrides nothing but cancel, handleOk and handleError, like the plug-ins' handlers.
class RecordingHandler : public KXB::KXBRequestHandlerPrototype {
 public:
  int cancel() override { return 0; }
  void handleOk() override { ok = true; }
  void handleError(const KXB::KXBRequestErrorData& error) override {
    codes.push_back(error.code);
    messages.push_back(error.message);
  }
  bool ok = false;
  std::vector<int> codes;
  std::vector<std::string> messages;
};

TEST(KXBRequestHandlerPrototypeTest, DefaultOutcomes) {
  struct Case {
    const char* name;
    std::function<void(KXB::KXBRequestHandlerPrototype&)> outcome;
    int code;
    const char* says;  // the transport's outcome, for the handler's log
  };
  const Case cases[] = {
      {"timeout", [](auto& h) { h.handleTimeout(); }, -2, "timed out"},
      {"cancel", [](auto& h) { h.handleCancel(); }, -3, "cancelled"},
      {"disconnect", [](auto& h) { h.handleDisconnect(); }, -4, "refused"},
      {"broken", [](auto& h) { h.handleBroken(); }, -5, "closed or unreadable"},
  };
  for (const auto& c : cases) {
    boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
    c.outcome(*handler);
    // Comparing the whole vector checks the code and also that handleError ran exactly once.
    EXPECT_EQ(handler->codes, std::vector<int>{c.code}) << c.name;
    ASSERT_EQ(handler->messages.size(), 1u);
    // rfind with start position 0 can match only at index 0, so this is a prefix test and the rest
    // of the message may vary.
    EXPECT_EQ(handler->messages[0].rfind(c.says, 0), 0u) << c.name << ": " << handler->messages[0];
    EXPECT_FALSE(handler->ok);
  }
}

TEST(KXBRequestHandlerPrototypeTest, QuietDefaultsAndContext) {
  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  handler->handleStart();
  handler->handleFinish();
  handler->handleProgress(KXB::KXBRequestProgressData{50, "half"});
  // The override of cancel returns 0, so the 1 expected here is doCancel's own result and not one
  // passed on from cancel.
  EXPECT_EQ(handler->doCancel(handler), 1);
  EXPECT_TRUE(handler->codes.empty());
  EXPECT_FALSE(handler->ok);
  EXPECT_FALSE(handler->getContext());
  KXB::KXBRequestContextSP context(new KXB::KXBRequestContextPrototype);
  handler->setContext(context);
  EXPECT_EQ(handler->getContext(), context);
}

}  // namespace
