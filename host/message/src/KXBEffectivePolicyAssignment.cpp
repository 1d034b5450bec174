/*
 * Reads, writes and compares an assignment made of a required object and an optional rule map. The
 * map's specified state is carried through: no rules element leaves it unspecified, and an
 * unspecified map writes none.
 */
#include "kxb/KXBEffectivePolicyAssignment.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBEffectivePolicyAssignment::Reader::operator()(const KXBMessageIterator& it,
                                                     KXBEffectivePolicyAssignment& assignment) const {
  KXBEffectivePolicyAssignment read;
  if (it.getObj(read.object, kObjectElement) != 0) return -1;
  // hasChild gives 0 when the element is there. A rules element that is present but unreadable
  // therefore fails the read and is not taken as absent.
  if (it.hasChild(kRulesElement) == 0) {
    KXBPolicyRuleMap rules;
    if (it.getObject(rules, KXBPolicyRuleMapReader(), kRulesElement) != 0) return -1;
    read.rules = std::move(rules);
  }
  assignment = std::move(read);
  return 0;
}

int KXBEffectivePolicyAssignment::Writer::operator()(KXBMessageIterator& it,
                                                     const KXBEffectivePolicyAssignment& assignment) const {
  int failed = it.putObj(assignment.object, kObjectElement);
  if (assignment.rules.isSpecified())
    failed |= it.putObject(assignment.rules.get(), KXBPolicyRuleMapWriter(), kRulesElement);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBEffectivePolicyAssignment& a, const KXBEffectivePolicyAssignment& b) {
  // The specified flags are compared too, so an unspecified map differs from a specified empty
  // one.
  return a.object == b.object && a.rules.isSpecified() == b.rules.isSpecified() && a.rules.get() == b.rules.get();
}

}  // namespace KXB
