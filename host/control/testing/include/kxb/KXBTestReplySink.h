// A reply sink for tests: keeps progress reports and the answer as text and lets the
// test wait for the answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

class KXBTestReplySink : public KXBReplySink {
 public:
  void progress(const KXBMessage& report) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(report.toText());
  }
  void answer(const KXBMessage& answer) override {
    std::lock_guard lock(mutex_);
    ++answers_;
    if (!answer_) {
      answer_.emplace();
      answer_->fromText(answer.toText());
      status_ = inspectAnswer(answer);
    }
    done_.notify_all();
  }
  // Waits up to 60 s; false on time-out. Only a guard against a hang: a request that runs
  // smbclient a few times, or waits behind another one, takes seconds on a loaded machine.
  bool wait() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(60), [&] { return answers_ > 0; });
  }
  KXBAnswerStatus status() {
    std::lock_guard lock(mutex_);
    return status_;
  }
  std::string answerText() {
    std::lock_guard lock(mutex_);
    return answer_ ? answer_->toText() : std::string();
  }
  std::vector<std::string> progressTexts() {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  int answerCount() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::string> progress_;
  std::optional<KXBMessage> answer_;
  KXBAnswerStatus status_;
  int answers_ = 0;
};

}  // namespace KXB
