// KXBPendingRequest: one dispatched request from the router to its answer. It owns the
// request message and holds the client's identity and reply sink; it is moved from the
// router into an accesser's queue and on to the worker that runs it.
//
// Exactly-once answer: answer() and answerError() deliver the first answer only; a request
// destroyed unanswered (a handler that wrote nothing, a queue dropped at shutdown, an
// exception) answers an error on its way out, so no client waits forever and
// drainRequests() always ends. Each request counts as in flight from construction to its
// answer.
//
// Thread-safety: thread-compatible; one thread at a time (the worker running it).
#pragma once

#include <memory>
#include <string_view>

#include "kxb/KXBRequestRouter.h"

namespace KXB {

class KXBPendingRequest {
 public:
  KXBPendingRequest(std::unique_ptr<KXBMessage> request, const KXBClientIdentity& client,
                    KXBReplySinkHandle sink);
  ~KXBPendingRequest();
  KXBPendingRequest(KXBPendingRequest&& other) noexcept;
  KXBPendingRequest& operator=(KXBPendingRequest&& other) noexcept;
  KXBPendingRequest(const KXBPendingRequest&) = delete;
  KXBPendingRequest& operator=(const KXBPendingRequest&) = delete;

  KXBMessage* request() const noexcept { return request_.get(); }
  const KXBClientIdentity& client() const noexcept { return client_; }

  // Sends a progress report; ignored once answered.
  void progress(const KXBMessage& report);
  // Sends the answer; later calls are ignored.
  void answer(const KXBMessage& answer);
  void answerError(int code, std::string_view text);
  bool answered() const noexcept { return !sink_; }

 private:
  void finish() noexcept;  // drops the sink and ends the in-flight count

  std::unique_ptr<KXBMessage> request_;
  KXBClientIdentity client_;
  KXBReplySinkHandle sink_;  // null once answered (or moved from)
};

// The request the calling thread is running, or null. Set by the accessers' workers for
// the length of one handler call.
KXBPendingRequest* currentRequest() noexcept;

// Makes a request current on this thread for the scope's length (nests, restoring the
// previous one).
class KXBRequestScope {
 public:
  explicit KXBRequestScope(KXBPendingRequest& request) noexcept;
  ~KXBRequestScope();
  KXBRequestScope(const KXBRequestScope&) = delete;
  KXBRequestScope& operator=(const KXBRequestScope&) = delete;

 private:
  KXBPendingRequest* previous_;
};

}  // namespace KXB
