// PolicyCountingTransport: a slave's transport for the policy tests that hands every
// request on to another transport (a scripted node's) and counts it as it leaves, on the
// sender's thread, so a test knows what a push sent the moment the push returns. A hook,
// when set, runs on the sender's thread before the request is handed on: the test's way to
// act in the middle of a push.
// Thread-safety: the count is atomic; set the hook before the pushes it should see.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "kxb/KXBNodeTransport.h"

namespace KXB::testing {

class PolicyCountingTransport : public KXBNodeTransport {
 public:
  explicit PolicyCountingTransport(KXBNodeTransportSP inner) : inner_(std::move(inner)) {}

  int send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
           KXBNodeCallSP* call) override {
    sent_.fetch_add(1);
    if (beforeSend) beforeSend();
    return inner_->send(requestText, timeoutSeconds, reply, call);
  }
  void shutdown() override { inner_->shutdown(); }

  // Requests handed on so far.
  std::size_t sent() const noexcept { return sent_.load(); }

  std::function<void()> beforeSend;

 private:
  const KXBNodeTransportSP inner_;
  std::atomic<std::size_t> sent_{0};
};

}  // namespace KXB::testing
