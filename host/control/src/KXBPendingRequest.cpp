/*
 * Holds one client request together with the sink its answer goes to, and lets at most one answer
 * through. A sink still held means an answer is still owed: construction counts the request as in
 * flight, and finish() drops the sink and counts it down. A thread-local pointer, set by a scope
 * object, lets code deep inside a handler find the request it runs for.
 */
#include "kxb/KXBPendingRequest.h"

#include "KXBInFlightRequests.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBMessage.h"

namespace KXB {

namespace {
thread_local KXBPendingRequest* tCurrentRequest = nullptr;
}

KXBPendingRequest::KXBPendingRequest(std::unique_ptr<KXBMessage> request, const KXBClientIdentity& client,
                                     KXBReplySinkHandle sink)
    : request_(std::move(request)), client_(client), sink_(std::move(sink)) {
  if (sink_) inflight::started();
}

KXBPendingRequest::~KXBPendingRequest() {
  if (sink_) answerError(1, "the request ended without an answer");
}

// Taking the sink leaves the source owing nothing, so its destructor sends no error; the in-flight
// count stays, as the debt only changes hands.
KXBPendingRequest::KXBPendingRequest(KXBPendingRequest&& other) noexcept
    : request_(std::move(other.request_)), client_(other.client_), sink_(std::move(other.sink_)) {}

KXBPendingRequest& KXBPendingRequest::operator=(KXBPendingRequest&& other) noexcept {
  if (this != &other) {
    // The request about to be overwritten is answered first, or its count would never come down
    // and waitIdle() would keep waiting.
    if (sink_) answerError(1, "the request ended without an answer");
    request_ = std::move(other.request_);
    client_ = other.client_;
    sink_ = std::move(other.sink_);
  }
  return *this;
}

void KXBPendingRequest::progress(const KXBMessage& report) {
  if (!sink_) return;
  try {
    sink_->progress(report);
  } catch (...) {
    // A sink that cannot deliver loses the report; the request goes on.
  }
}

void KXBPendingRequest::answer(const KXBMessage& answer) {
  if (!sink_) return;
  try {
    const std::unique_ptr<KXBMessage> named = request_ ? namingUnreadableElement(answer, *request_) : nullptr;
    sink_->answer(named ? *named : answer);
  } catch (...) {
    // The client is gone or the sink failed: the request still counts as answered.
  }
  finish();
}

void KXBPendingRequest::answerError(int code, std::string_view text) {
  if (!sink_) return;
  try {
    // answer() swallows what the sink throws, so only a failure to build the message reaches the
    // catch, and finish() runs once.
    answer(*makeErrorAnswer(code, text));
  } catch (...) {
    finish();  // allocation failed: at least never leave drainRequests waiting
  }
}

void KXBPendingRequest::finish() noexcept {
  sink_.reset();
  inflight::finished();
}

KXBPendingRequest* currentRequest() noexcept { return tCurrentRequest; }

KXBRequestScope::KXBRequestScope(KXBPendingRequest& request) noexcept : previous_(tCurrentRequest) {
  tCurrentRequest = &request;
}

// Scopes may nest on a thread, as long as they end in reverse order.
KXBRequestScope::~KXBRequestScope() { tCurrentRequest = previous_; }

const KXBClientIdentity* currentClient() noexcept {
  return tCurrentRequest ? &tCurrentRequest->client() : nullptr;
}

std::optional<uid_t> currentClientUid() noexcept {
  const KXBClientIdentity* client = currentClient();
  if (client == nullptr || client->uid == static_cast<uid_t>(-1)) return std::nullopt;
  return client->uid;
}

}  // namespace KXB
