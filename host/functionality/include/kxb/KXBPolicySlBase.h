// KXBPolicySlBase: the operations of the policy slave kind, the node side that applies the
// effective policies the management node pushes: after getEffectivePolicy (KXBPolicyBase),
// setEffectivePolicies, which takes a batch of effective policies.
#pragma once

#include <vector>

#include "kxb/KXBEffectivePolicyAssignment.h"
#include "kxb/KXBPolicyBase.h"

namespace KXB {

class KXBPolicySlBase : public KXBPolicyBase {
 public:
  ~KXBPolicySlBase() override = default;
  virtual int setEffectivePolicies(const std::vector<KXBEffectivePolicyAssignment>& policies) = 0;
};

}  // namespace KXB
