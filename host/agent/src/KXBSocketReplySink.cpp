#include "kxb/KXBSocketReplySink.h"

#include "kxb/KXBMessage.h"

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
  answer.toText(text);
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
