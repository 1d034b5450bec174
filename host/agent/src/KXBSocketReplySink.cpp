#include "kxb/KXBSocketReplySink.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBMessage.h"
#include "kxb/Log2.h"

namespace KXB {

KXBSocketReplySink::KXBSocketReplySink(std::shared_ptr<KXBFrameChannel> channel)
    : channel_(std::move(channel)) {}

void KXBSocketReplySink::progress(const KXBMessage& report) {
  std::string text;
  report.toText(text);
  channel_->send(KXBFrameType::Progress, text);
}

void KXBSocketReplySink::answer(const KXBMessage& answer) {
  std::string text;
  if (answer.toText(text) != 0) {
    // A value of the answer was refused (XML cannot carry it): the text lacks it, and the
    // client must not take it for the whole answer.
    const std::string reason = std::string("the answer could not be written: ") + getErrorMessage();
    KXB_LOG2("kxbagent").put(2, "%s", reason.c_str());
    text = makeGenericErrorAnswer(kErrorFailed, reason)->toText();
  }
  channel_->send(KXBFrameType::Answer, text);
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  answered_.notify_one();
}

void KXBSocketReplySink::waitForAnswer() {
  std::unique_lock<std::mutex> lock(mutex_);
  answered_.wait(lock, [this] { return done_; });
}

}  // namespace KXB
