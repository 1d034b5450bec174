// KXBPolicySl: the policy slave functionality kind: its operations (KXBPolicySlBase) and
// the host's request modifiers; getThis gives the object as the kind.
#pragma once

#include "kxb/KXBPolicySlBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBPolicySl : public virtual KXBRequestModificator<KXBPolicySl>, public virtual KXBPolicySlBase {
 public:
  ~KXBPolicySl() override = default;
  KXBPolicySl& getThis() override { return *this; }
};

}  // namespace KXB
