#include "kxb/KXBLocalNodeTransport.h"

#include <unistd.h>

#include <atomic>
#include <memory>

#include "kxb/KXBEventBus.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

namespace {

// Passes the answer on as text, exactly once, unless cancelled first.
class LocalCall : public KXBReplySink, public KXBNodeCall {
 public:
  explicit LocalCall(KXBNodeReplySP reply) : reply_(std::move(reply)) {}
  void progress(const KXBMessage& report) override {
    if (!done_.load()) reply_->progress(report.toText());
  }
  void answer(const KXBMessage& answer) override {
    if (!done_.exchange(true)) reply_->answered(answer.toText());
  }
  void cancel() override {
    if (!done_.exchange(true)) reply_->failed(kNodeCancelled);
  }

 private:
  KXBNodeReplySP reply_;
  std::atomic<bool> done_{false};
};

}  // namespace

int KXBLocalNodeTransport::send(const std::string& requestText, int, const KXBNodeReplySP& reply,
                                KXBNodeCallSP* call) {
  boost::intrusive_ptr<LocalCall> local(new LocalCall(reply));
  if (call) *call = local;
  auto request = std::make_unique<KXBMessage>();
  if (request->fromText(requestText) != 0) request.reset();  // answered as a malformed request
  // The own node's requests are the host's own: they run under the host process's identity.
  const KXBClientIdentity self{::getuid(), ::getgid(), ::getpid()};
  dispatchRequest(std::move(request), self, local);
  return 0;
}

boost::intrusive_ptr<KXBEventConnection> KXBLocalNodeTransport::connectEvents(KXBEventLoopPrototype& loop) {
  return KXBEventBus::local().connect(loop);
}

}  // namespace KXB
