/*
 * Subscribes to the environment status events of slave nodes, brings the local cache in line with
 * them and republishes them on the local event bus. start() creates one subscriber per slave, all
 * sharing one receiver and one access object, plus a repeating timer that starts them again.
 * stop() undoes this and also runs from the destructor.
 */
#include "kxb/KXBNodeStatusRelay.h"

#include "kxb/KXBEventBus.h"
#include "kxb/KXBMessage.h"

namespace KXB {

class KXBNodeStatusRelay::Receiver : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  explicit Receiver(KXBEnvCache& cache) : cache_(cache) {}

  void handleEvent(const KXBEnvStatusEvent& event) override {
    // An environment missing from the cache is not created here, and an unchanged status causes no
    // write. The event is passed on in both cases, after the cache update, so a local subscriber
    // that looks there finds the new status.
    if (std::unique_ptr<KXBEnv> env = cache_.getEnvCopy(event.eid); env && env->getEnvStatus() != event.newStatus) {
      env->setStatus(event.newStatus);
      cache_.putEnv(*env);
    }
    KXBMessage message("events");
    if (KXBEnvStatusEvent::writeMessage(message, event) == 0)
      KXBEventBus::local().publish(KXBEnvStatusEvent::subscriptionName, message);
  }

 private:
  KXBEnvCache& cache_;
};

// Starts the subscriptions that could not start (a start of a running one does nothing).
class KXBNodeStatusRelay::RetryTimer : public KXBTimeoutHandlerPrototype {
 public:
  explicit RetryTimer(std::vector<boost::intrusive_ptr<Subscriber>> subscribers)
      : subscribers_(std::move(subscribers)) {}
  void timeoutEvent(long, unsigned) override {
    for (const auto& subscriber : subscribers_) subscriber->start();
  }

 private:
  std::vector<boost::intrusive_ptr<Subscriber>> subscribers_;
};

KXBNodeStatusRelay::KXBNodeStatusRelay(KXBEventLoopPrototype& loop, KXBEnvCache& cache)
    : access_(new KXBLocalAccess(loop)), receiver_(new Receiver(cache)) {}

KXBNodeStatusRelay::~KXBNodeStatusRelay() { stop(); }

void KXBNodeStatusRelay::start(const std::vector<KXBEID>& slaves) {
  for (const KXBEID& slave : slaves) {
    boost::intrusive_ptr<Subscriber> subscriber(new Subscriber(slave, access_, false));
    subscriber->subscribe(receiver_, 0);
    subscriber->start();  // a node that is down is tried again by the timer
    subscribers_.push_back(subscriber);
  }
  if (subscribers_.empty()) return;
  // The timer gets its own copy of the list, so its references keep the subscribers alive even
  // after subscribers_ is cleared.
  KXBTimeoutHandlerSP retry(new RetryTimer(subscribers_));
  retry->once = false;
  retry->set(kRetrySeconds, 0);
  access_->addTimeoutHandler(retry);
}

void KXBNodeStatusRelay::stop() {
  // The receiver is detached from each subscriber before the list lets go of it.
  for (const auto& subscriber : subscribers_) {
    subscriber->stop();
    subscriber->unsubscribe(receiver_);
  }
  subscribers_.clear();
  access_->close();  // the retry timer and whatever was queued end here
}

}  // namespace KXB
