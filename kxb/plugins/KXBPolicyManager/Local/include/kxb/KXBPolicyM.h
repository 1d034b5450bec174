// KXBPolicyM: the policy manager functionality kind: its operations (KXBPolicyMBase) and
// the host's request modifiers; getThis gives the object as the kind.
#pragma once

#include "kxb/KXBPolicyMBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBPolicyM : public virtual KXBRequestModificator<KXBPolicyM>, public virtual KXBPolicyMBase {
 public:
  ~KXBPolicyM() override = default;
  KXBPolicyM& getThis() override { return *this; }
};

}  // namespace KXB
