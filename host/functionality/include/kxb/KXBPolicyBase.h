// KXBPolicyBase: what every policy functionality kind answers: the effective policy of an
// object (rule name to value). The policy manager (KXBPolicyM) and the policy slaves
// (KXBPolicySl) derive from it. Destroyable through here.
#pragma once

#include <map>
#include <string>

#include "kxb/KXBFunctional.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBPolicyBase : public KXBFunctional {
 public:
  ~KXBPolicyBase() override = default;
  // 0 or an error code with the last-error text set.
  virtual int getEffectivePolicy(std::map<std::string, std::string>* rules, const KXBGUID& object) = 0;
};

}  // namespace KXB
