// KXBPolicyMLocal: a policy's texts against the columns that store them, before anything
// is written: a text too long for its column is the client's mistake (400, naming the
// field and its limit), not a failure of the store.
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBPolicyMLocal.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/PolicyRule.h"

namespace KXB {

void KXBPolicyMLocal::checkTexts(const KXBPolicy& policy) {
  BaseObject object;
  if (policy.name.isSpecified())
    checkFitsColumn(kErrorBadRequest, "the policy's name", object.Attr(object.name), policy.name.get());
  if (policy.description.isSpecified())
    checkFitsColumn(kErrorBadRequest, "the policy's description", object.Attr(object.description),
                    policy.description.get());
  if (!policy.rules.isSpecified()) return;
  // Names first, so that the value's message quotes a name of bounded length.
  PolicyRule rule;
  for (const auto& [name, value] : policy.rules.get())
    checkFitsColumn(kErrorBadRequest, "a rule's name", rule.Attr(rule.name), name);
  for (const auto& [name, value] : policy.rules.get())
    checkFitsColumn(kErrorBadRequest, "the value of rule " + name, rule.Attr(rule.value), value);
}

}  // namespace KXB
