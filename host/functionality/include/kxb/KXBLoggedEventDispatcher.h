// KXBLoggedEventDispatcher<E>: a dispatcher of E that also dispatches logged events
// (KXBEvent): a logged event goes to the KXBEvent receivers, and its record, when it is an
// E, to the E receivers. Loss is told to both. Thread-safety: as KXBDispatcher.
#pragma once

#include "kxb/KXBDispatcher.h"
#include "kxb/KXBEvent.h"

namespace KXB {

template <class E>
class KXBLoggedEventDispatcher : public virtual KXBDispatcher<E>, public KXBDispatcher<KXBEvent> {
 public:
  using KXBDispatcher<E>::subscribe;
  using KXBDispatcher<KXBEvent>::subscribe;
  using KXBDispatcher<E>::unsubscribe;
  using KXBDispatcher<KXBEvent>::unsubscribe;
  using KXBDispatcher<E>::handleEvent;

  void handleEvent(const KXBEvent& event) {
    KXBDispatcher<KXBEvent>::handleEvent(event);
    if (const auto* typed = dynamic_cast<const E*>(event.data.get())) KXBDispatcher<E>::handleEvent(*typed);
  }
  void handleEventLoss(const KXBEID& eid) {
    KXBDispatcher<KXBEvent>::handleEventLoss(eid);
    KXBDispatcher<E>::handleEventLoss(eid);
  }
};

}  // namespace KXB
