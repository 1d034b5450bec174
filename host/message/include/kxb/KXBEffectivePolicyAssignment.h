// KXBEffectivePolicyAssignment: the effective policy of one object as it goes to a policy
// slave. Layout: 2285 object id (required), 2284 rules in the rule map's layout
// (KXBPolicyRuleMap.h); present = specified, also when empty.
// Plain value: copyable, no locking.
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBPolicyRuleMap.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

class KXBMessageIterator;

struct KXBEffectivePolicyAssignment {
  static constexpr int kObjectElement = 2285;
  static constexpr int kRulesElement = 2284;

  KXBGUID object;
  KXBOptionalProperty<KXBPolicyRuleMap> rules;

  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBEffectivePolicyAssignment& assignment) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBEffectivePolicyAssignment& assignment) const;
  };
};

bool operator==(const KXBEffectivePolicyAssignment& a, const KXBEffectivePolicyAssignment& b);

}  // namespace KXB
