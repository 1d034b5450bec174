// Carries one request's progress reports and answer back to the client's connection as frames.
// An answer whose text form reports a refused value goes out as an error answer (code 1)
// naming it, never as the incomplete answer.
//
// The operator's worker thread calls progress/answer; the connection's thread waits in
// waitForAnswer() before it reads the client's next request, so a connection has at most one
// request in flight and answers never overtake each other.
// A client that left keeps the request running to its end: sends fail quietly (the channel never
// raises SIGPIPE) and the answer is dropped. The sink shares the channel, so the descriptor stays
// valid for as long as an operator may still write.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

class KXBSocketReplySink : public KXBReplySink {
 public:
  explicit KXBSocketReplySink(std::shared_ptr<KXBFrameChannel> channel);

  void progress(const KXBMessage& report) override;
  void answer(const KXBMessage& answer) override;

  // Blocks until answer() has sent (or failed to send) the answer.
  void waitForAnswer();

 private:
  const std::shared_ptr<KXBFrameChannel> channel_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool done_ = false;  // guarded by mutex_
};

}  // namespace KXB
