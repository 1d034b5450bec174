// KXBPolicyMBase: the operations of the policy manager kind, in slot order after
// getEffectivePolicy (KXBPolicyBase). Each returns 0 or an error code
// (KXBPolicyMCodes.h) with the last-error text set (414, a refusal, sets none).
// Implemented by KXBPolicyMLocal; destroyable through here.
#pragma once

#include <set>
#include <vector>

#include "kxb/KXBObjectToPolicyAssignment.h"
#include "kxb/KXBPolicy.h"
#include "kxb/KXBPolicyBase.h"

namespace KXB {

using KXBObjectToPolicyAssignmentList = std::vector<KXBObjectToPolicyAssignment>;

class KXBPolicyMBase : public virtual KXBPolicyBase {
 public:
  ~KXBPolicyMBase() override = default;

  virtual int addPolicy(KXBGUID* id, const KXBPolicy& policy) = 0;
  virtual int removePolicy(const std::set<KXBGUID>& ids) = 0;
  virtual int getPolicy(KXBPolicy* policy, const KXBGUID& id) = 0;
  virtual int setPolicy(const KXBPolicy& policy) = 0;
  virtual int getPolicyAssignment(KXBObjectToPolicyAssignmentList* assignments, const KXBGUID& object) = 0;
  virtual int setPolicyAssignment(const KXBGUID& object, const KXBObjectToPolicyAssignmentList& assignments) = 0;
};

}  // namespace KXB
