// KXBLoggedEventSubscriber<E>: a subscriber to logged events: each element of the event
// list has the tag KXBEvent::eventTag and carries its record as a child. Every element is
// read into a KXBEvent of its own (source "agent") and goes to the logged dispatcher, which
// hands the record to the E receivers; an element that does not read is skipped. A break
// is told to the KXBEvent receivers and the E receivers, then the restart rule of
// KXBSubscriber applies.
#pragma once

#include "kxb/KXBEvent.h"
#include "kxb/KXBLoggedEventDispatcher.h"
#include "kxb/KXBSubscriber.h"

namespace KXB {

template <class E>
class KXBLoggedEventSubscriber : public KXBSubscriber<E>, public KXBLoggedEventDispatcher<E> {
 public:
  using KXBLoggedEventDispatcher<E>::subscribe;
  using KXBLoggedEventDispatcher<E>::unsubscribe;

  KXBLoggedEventSubscriber(const KXBEID& eid, KXBAccessProviderSP provider, bool dedicated,
                           const KXBConnectivityInfo* info = nullptr)
      : KXBSubscriber<E>(eid, std::move(provider), dedicated, info) {}
  ~KXBLoggedEventSubscriber() override = default;

  void handle(KXBMessage* message) override {
    const std::unique_ptr<KXBMessage> owned(message);
    this->messageArrived();
    if (!owned) return;
    const std::unique_ptr<const KXBMessageIterator> it(std::as_const(*owned).getIterator());
    if (it->seek(kEventListElement) != 0) return;
    for (int more = it->firstChild(KXBEvent::eventTag); more == 0; more = it->nextSibling(KXBEvent::eventTag)) {
      KXBEvent event("agent");
      if (it->getObject(event, KXBEvent::Reader(), 0) == 0) KXBLoggedEventDispatcher<E>::handleEvent(event);
    }
  }

  void abort(int) override {
    {
      KXBGuardT<KXBLock> guard(this->lock);
      this->connection.reset();
    }
    KXBLoggedEventDispatcher<E>::handleEventLoss(this->eid);
    this->restartAfterBreak();
  }
};

}  // namespace KXB
