// KXBOperatorAsyncPrototype: base of operators that also act on their own (timers,
// events) besides answering requests. Requests run exactly as in the functional base.
#pragma once

#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBOperatorAsyncPrototype : public KXBOperatorFunctionalPrototype {
 public:
  KXBOperatorAsyncPrototype();
  ~KXBOperatorAsyncPrototype() override;
  void init() override {}
};

}  // namespace KXB
