// KXBOperatorDemandPrototype: base of operators that only answer requests and start
// nothing of their own.
#pragma once

#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBOperatorDemandPrototype : public KXBOperatorFunctionalPrototype {
 public:
  KXBOperatorDemandPrototype() = default;
  ~KXBOperatorDemandPrototype() override = default;
  void init() override {}
};

}  // namespace KXB
