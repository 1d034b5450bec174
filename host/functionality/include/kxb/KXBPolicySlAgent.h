// KXBPolicySlAgent: the policy slave of another node, reached through its "policysl"
// operator (namespace 309):
//   set_effective_policies   2289 effective policies (KXBEffectivePolicyAssignment) -> ok
//   get_effective_policy     2285 object id -> the rule map (KXBPolicyRuleMap.h)
// Use as every agent: agent.async(handler, "").setEffectivePolicies(batch) starts the
// request and returns at once; the outcome reaches the handler later (KXBRequestAgent.h).
// The map handed to an async getEffectivePolicy must live until the outcome.
// One request per object; not thread-safe.
#pragma once

#include "kxb/KXBPolicySl.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXB {

class KXBPolicySlAgent : public KXBRequestModificatorAgent<KXBPolicySl>, public virtual KXBPolicySl {
 public:
  static constexpr const char* kOperator = "policysl";
  static constexpr int kNamespace = 309;
  static constexpr int kPolicyElement = 2289;
  static constexpr int kObjectElement = 2285;

  KXBPolicySlAgent(const KXBEID& node, KXBAccessProviderSP provider)
      : KXBRequestModificatorAgent<KXBPolicySl>(node, std::move(provider)) {}
  ~KXBPolicySlAgent() override = default;

  int getEffectivePolicy(std::map<std::string, std::string>* rules, const KXBGUID& object) override;
  int setEffectivePolicies(const std::vector<KXBEffectivePolicyAssignment>& policies) override;
};

}  // namespace KXB
