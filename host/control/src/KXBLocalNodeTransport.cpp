#include "kxb/KXBLocalNodeTransport.h"

#include <unistd.h>

#include <atomic>
#include <memory>

#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

namespace {

// Passes the answer on as text, exactly once: whichever comes first of the answer, a cancel
// and the time-out ends the call; what comes later is dropped.
class LocalCall : public KXBReplySink, public KXBNodeCall {
 public:
  explicit LocalCall(KXBNodeReplySP reply) : reply_(std::move(reply)) {}
  void progress(const KXBMessage& report) override {
    if (!done_.load()) reply_->progress(report.toText());
  }
  void answer(const KXBMessage& answer) override {
    if (done_.exchange(true)) return;
    stopTimer();
    reply_->answered(answer.toText());
  }
  void cancel() override { fail(kNodeCancelled); }

  // The time-out runs on the host's loop by the host's clock, so it holds however busy the
  // own operator is; the timer is dropped once the call ends another way.
  void startTimer(int timeoutSeconds);
  void fail(int code) {
    if (done_.exchange(true)) return;
    stopTimer();
    reply_->failed(code);
  }

 private:
  // Only the one thread that ended the call gets here. Letting go of the timer also breaks
  // the cycle of the call and its timer, which hold each other.
  void stopTimer() {
    const KXBTimeoutHandlerSP timer = std::move(timer_);
    if (timer) hostEventLoop().delHandler(timer);
  }

  KXBNodeReplySP reply_;
  std::atomic<bool> done_{false};
  KXBTimeoutHandlerSP timer_;  // set before the request is dispatched; let go when the call ends
};

class LocalCallTimer : public KXBTimeoutHandlerPrototype {
 public:
  explicit LocalCallTimer(LocalCall* call) : call_(call) {}
  void timeoutEvent(long, unsigned) override { call_->fail(kNodeTimeout); }

 private:
  boost::intrusive_ptr<LocalCall> call_;
};

void LocalCall::startTimer(int timeoutSeconds) {
  timer_ = new LocalCallTimer(this);
  timer_->set(timeoutSeconds, 0);
  hostEventLoop().addHandler(timer_);
}

}  // namespace

int KXBLocalNodeTransport::send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
                                KXBNodeCallSP* call) {
  boost::intrusive_ptr<LocalCall> local(new LocalCall(reply));
  if (call) *call = local;
  if (timeoutSeconds > 0) local->startTimer(timeoutSeconds);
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
