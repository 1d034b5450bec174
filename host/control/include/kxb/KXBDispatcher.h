// KXBDispatcher<E>: hands each event of type E to the subscribed receivers, in ascending
// order of their key, receivers of one key in the order they subscribed. A receiver may be
// subscribed more than once (it then gets each event once per subscription).
//
// Delivery works on a copy of the subscriber list taken under the lock and calls the
// receivers outside it, so a receiver may subscribe or unsubscribe (itself or another)
// from inside its call; the change takes effect from the next event.
// Thread-safety: all members are thread-safe.
#pragma once

#include <map>

#include "kxb/KXBLock.h"
#include "kxb/KXBReceiver.h"

namespace KXB {

template <class E>
class KXBDispatcher {
 public:
  using ReceiverSP = boost::intrusive_ptr<KXBReceiver<E>>;
  using Subscribers = std::multimap<int, ReceiverSP>;

  KXBDispatcher() = default;
  KXBDispatcher(const KXBDispatcher&) = delete;
  KXBDispatcher& operator=(const KXBDispatcher&) = delete;
  virtual ~KXBDispatcher() = default;

  // Returns 0.
  int subscribe(const ReceiverSP& receiver, int key) {
    KXBGuardT<KXBLock> guard(lock_);
    subscribers_.emplace(key, receiver);  // after the equal keys: subscription order
    return 0;
  }
  // Removes every subscription of the receiver. Returns 0.
  int unsubscribe(const ReceiverSP& receiver) {
    KXBGuardT<KXBLock> guard(lock_);
    std::erase_if(subscribers_, [&](const auto& entry) { return entry.second == receiver; });
    return 0;
  }
  Subscribers getSubscribers() const {
    KXBGuardT<KXBLock> guard(lock_);
    return subscribers_;
  }
  void handleEvent(const E& event) {
    for (const auto& [key, receiver] : getSubscribers()) receiver->handleEvent(event);
  }
  void handleEventLoss(const KXBEID& eid) {
    for (const auto& [key, receiver] : getSubscribers()) receiver->handleEventLoss(eid);
  }

 private:
  mutable KXBLock lock_;
  Subscribers subscribers_;  // guarded by lock_
};

}  // namespace KXB
