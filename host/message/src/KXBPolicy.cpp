/*
 * Converts a policy to and from child elements, one for each optional field. Reading leaves a
 * field unspecified when its child is absent and fails when a child is present but unreadable;
 * writing skips unspecified fields, so absence survives a round trip. Assignments and rules go
 * through the generic map readers and writers.
 */
#include "kxb/KXBPolicy.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

namespace {

template <class T>
bool sameOptional(const KXBOptionalProperty<T>& a, const KXBOptionalProperty<T>& b) {
  // Being specified counts as well as the value, so a policy without a name differs from one whose
  // name is present but empty.
  return a.isSpecified() == b.isSpecified() && a.get() == b.get();
}

}  // namespace

int KXBPolicy::Reader::operator()(const KXBMessageIterator& it, KXBPolicy& policy) const {
  // Collected aside and moved out at the end, so any failure on the way leaves the caller's policy
  // as it was.
  KXBPolicy read;
  if (it.hasChild(kIdElement) == 0) {
    KXBGUID id;
    if (it.getObj(id, kIdElement) != 0) return -1;
    read.id = id;
  }
  if (it.hasChild(kNameElement) == 0) {
    std::string name;
    if (it.getValue(name, kNameElement) != 0) return -1;
    read.name = std::move(name);
  }
  if (it.hasChild(kDescriptionElement) == 0) {
    std::string description;
    if (it.getValue(description, kDescriptionElement) != 0) return -1;
    read.description = std::move(description);
  }
  // Each entry maps an object's GUID to an integer flag.
  if (it.hasChild(kAssignmentsElement) == 0) {
    KXBPolicyAssignmentMap assignments;
    if (it.getObject(assignments,
                     KXBReaderMap(kAssignmentElement, KXBReaderOptional, KXBGUID::Reader(), kObjectElement,
                                  KXBInt32Reader(), kFlagElement, KXBReaderRequired),
                     kAssignmentsElement) != 0)
      return -1;
    read.assignments = std::move(assignments);
  }
  if (it.hasChild(kRulesElement) == 0) {
    KXBPolicyRuleMap rules;
    if (it.getObject(rules, KXBPolicyRuleMapReader(), kRulesElement) != 0) return -1;
    read.rules = std::move(rules);
  }
  policy = std::move(read);
  return 0;
}

int KXBPolicy::Writer::operator()(KXBMessageIterator& it, const KXBPolicy& policy) const {
  // Failures are OR-ed together, so later fields are still tried after one fails. A result of -1
  // can therefore leave a partly written element behind.
  int failed = 0;
  if (policy.id.isSpecified()) failed |= it.putObj(policy.id.get(), kIdElement);
  if (policy.name.isSpecified()) failed |= it.putValue(policy.name.get(), kNameElement);
  if (policy.description.isSpecified()) failed |= it.putValue(policy.description.get(), kDescriptionElement);
  if (policy.assignments.isSpecified())
    failed |= it.putObject(policy.assignments.get(),
                           KXBWriterMap(kAssignmentElement, KXBGUID::Writer(), kObjectElement, KXBInt32Writer(),
                                        kFlagElement),
                           kAssignmentsElement);
  if (policy.rules.isSpecified()) failed |= it.putObject(policy.rules.get(), KXBPolicyRuleMapWriter(), kRulesElement);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBPolicy& a, const KXBPolicy& b) {
  return sameOptional(a.id, b.id) && sameOptional(a.name, b.name) && sameOptional(a.description, b.description) &&
         sameOptional(a.assignments, b.assignments) && sameOptional(a.rules, b.rules);
}

}  // namespace KXB
