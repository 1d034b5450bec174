// KXBPolicy: a policy of the policy manager as clients send and receive it (element 1197
// of "policym"): its id, name, description, the objects it is assigned to (object id to
// override flag) and its rules. Every field is optional; a new record has none specified.
// Layout (children of the policy element, marked namespace 309, type 144):
//   1010 id, 1011 name, 1012 description,
//   2282 assignments: a container of 2283 items, each 2285 object id and 2281 flag;
//        present = specified, also when empty,
//   2284 rules: a container in the rule map's layout (KXBPolicyRuleMap.h); present = specified.
// Plain value: copyable, no locking.
#pragma once

#include <map>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBPolicyRuleMap.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

class KXBMessageIterator;

using KXBPolicyAssignmentMap = std::map<KXBGUID, int>;  // object id to override flag

struct KXBPolicy {
  static constexpr int kIdElement = 1010;
  static constexpr int kNameElement = 1011;
  static constexpr int kDescriptionElement = 1012;
  static constexpr int kAssignmentsElement = 2282;
  static constexpr int kAssignmentElement = 2283;
  static constexpr int kObjectElement = 2285;
  static constexpr int kFlagElement = 2281;
  static constexpr int kRulesElement = 2284;
  static constexpr int kNamespace = 309;
  static constexpr int kType = 144;

  KXBOptionalProperty<KXBGUID> id;
  KXBOptionalProperty<std::string> name;
  KXBOptionalProperty<std::string> description;
  KXBOptionalProperty<KXBPolicyAssignmentMap> assignments;
  KXBOptionalProperty<KXBPolicyRuleMap> rules;

  // 0, or -1 when a present field is not of its form (nothing is required).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBPolicy& policy) const;
  };
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kType; }
    int operator()(KXBMessageIterator& it, const KXBPolicy& policy) const;
  };
};

// Field by field, the specified marks included.
bool operator==(const KXBPolicy& a, const KXBPolicy& b);

}  // namespace KXB
