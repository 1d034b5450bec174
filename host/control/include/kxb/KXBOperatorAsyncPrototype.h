// KXBOperatorAsyncPrototype: base of operators that also act on their own (timers,
// events) besides answering requests. Requests run exactly as in the functional base.
//
// Lifetime: whatever such an operator starts in init (a timer, a subscription) may call
// into it from other threads; disconnect is where it stops all of that. The host calls
// disconnect once, after the operator's last request returned, and never calls into the
// operator afterwards (KXBOperatorPrototype::detach); an override must leave nothing
// running that could, then call this base's disconnect.
#pragma once

#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBOperatorAsyncPrototype : public KXBOperatorFunctionalPrototype {
 public:
  KXBOperatorAsyncPrototype();
  ~KXBOperatorAsyncPrototype() override;
  void init() override {}
  // Stops the operator's own activity. The base starts none and does nothing.
  void disconnect(AccesserHandle accesser) override;
};

}  // namespace KXB
