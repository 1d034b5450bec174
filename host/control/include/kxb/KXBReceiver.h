// KXBReceiver<E>: receives the events of type E that a dispatcher hands out. handleEvent
// takes each event; handleEventLoss tells that events of the node eid may have been lost
// (the subscription broke; events that came meanwhile are not replayed). Calls come from
// the subscriber's event loop, one at a time. Reference-counted.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

template <class E>
class KXBReceiver : public virtual KXBRefCounter {
 public:
  ~KXBReceiver() override = default;
  virtual void handleEvent(const E& event) = 0;
  // Nothing by default.
  virtual void handleEventLoss(const KXBEID&) {}
};

}  // namespace KXB
