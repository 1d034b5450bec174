// KXBPolicyMLocal: the store: policies (BaseObject rows of type 9), their rules and their
// assignments to objects.
#include "PolicyObjectLocks.h"
#include "PolicyRows.h"
#include "kxb/KXBException.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/PolicyAssignment.h"
#include "schema/policies/PolicyRule.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {

// Stores policies, their rules and their assignments as rows within the caller's transaction;
// nothing here commits, so a throw midway leaves the rollback to the caller. Texts are checked
// before a policy is written, and the objects named by new assignments are locked before their
// rows go in. Assignments are reached from two sides of one table: by policy as a map without
// order, and by object as an ordered list. The public changes end in generateEffectivePolicy,
// which has to come after the row changes it reflects.
void KXBPolicyMLocal::savePolicy(KXBRdbmsTran& tran, const KXBPolicy& policy) {
  checkTexts(policy);
  BaseObject row;
  row.id = guidToRDBMSGuid(policy.id.get());
  row.type = kPolicyType;
  if (policy.name.isSpecified()) row.name = policy.name.get();
  if (policy.description.isSpecified()) row.description = policy.description.get();
  tran->Insert(row);
  if (policy.assignments.isSpecified()) saveAssignments(tran, policy.id.get(), policy.assignments.get());
  if (policy.rules.isSpecified()) saveRules(tran, policy.id.get(), policy.rules.get());
  generateEffectivePolicy(tran, policy.assignments);
}

void KXBPolicyMLocal::loadPolicy(KXBRdbmsTran& tran, const KXBGUID& id, KXBPolicy& policy) {
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id), row.Attr(row.name), row.Attr(row.description)})
      .Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  // The query does not filter on type, so any base object's id gets past this point; updatePolicy
  // therefore checks the type separately.
  if (!cursor.Fetch()) KXB_THROW_ERROR(PolicyCode::kInternal, "can't load policy: fetched no policies");
  policy.id = id;
  policy.name = textOf(row.name);
  policy.description = textOf(row.description);
  // Both texts are copied out by now, and the two loads below open cursors of their own on the
  // same transaction.
  cursor.Close();
  loadAssignments(tran, id, policy.assignments);
  loadRules(tran, id, policy.rules);
}

void KXBPolicyMLocal::destroyPolicy(KXBRdbmsTran& tran, const KXBGUID& id) {
  checkBaseObjectExists(tran, id, kPolicyType);
  KXBOptionalProperty<KXBPolicyAssignmentMap> assigned;
  // Read before the delete below, since afterwards nothing would tell which objects lost this
  // policy and need their effective policies regenerated.
  loadAssignments(tran, id, assigned);
  PolicyAssignment assignment;
  ASDeleter(*tran, assignment).Where(assignment.Attr(assignment.policy) == guidToRDBMSGuid(id)).Execute();
  // Said here as well as by the schema's cascade: a policy's rules never outlive it.
  PolicyRule rule;
  ASDeleter(*tran, rule).Where(rule.Attr(rule.policy) == guidToRDBMSGuid(id)).Execute();
  BaseObject row;
  row.id = guidToRDBMSGuid(id);
  tran->Delete(row);
  generateEffectivePolicy(tran, assigned);
}

void KXBPolicyMLocal::updatePolicy(KXBRdbmsTran& tran, const KXBPolicy& policy) {
  checkTexts(policy);
  const KXBGUID& id = policy.id.get();
  // Loaded first, so an id with no row at all fails as a load does; then only a policy may be
  // changed as one (any other object would gain rules).
  KXBPolicy stored;
  loadPolicy(tran, id, stored);
  checkBaseObjectExists(tran, id, kPolicyType);
  // Removed by another client since the read above: its new rules would have no policy.
  if (lockExistingObjects(tran, {id}).empty()) KXB_THROW_ERROR(kNoPolicy, id.toString());
  // A text the caller left unspecified falls back to the stored one, because the update sets both
  // columns. loadPolicy always specifies both (NULL becomes ""), so the get() calls below have a
  // value.
  const KXBOptionalProperty<std::string> name = policy.name.isSpecified() ? policy.name : stored.name;
  const KXBOptionalProperty<std::string> description =
      policy.description.isSpecified() ? policy.description : stored.description;
  const auto differs = [](const KXBOptionalProperty<std::string>& a, const KXBOptionalProperty<std::string>& b) {
    return a.isSpecified() != b.isSpecified() || (a.isSpecified() && a.get() != b.get());
  };
  if (differs(stored.name, policy.name) || differs(stored.description, policy.description)) {
    BaseObject row;
    row.id = guidToRDBMSGuid(id);
    row.name = name.get();
    row.description = description.get();
    tran->Update(row);
  }
  // Given rules replace the whole set and are not merged: with a=1 and b=2 stored, passing only
  // b=3 leaves just b=3. A specified but empty map removes every rule, while an unspecified one
  // leaves the stored rules alone.
  if (policy.rules.isSpecified()) {
    PolicyRule rule;
    ASDeleter(*tran, rule).Where(rule.Attr(rule.policy) == guidToRDBMSGuid(id)).Execute();
    saveRules(tran, id, policy.rules.get());
  }
  // This method leaves the assignments as they are, so the stored ones name the objects affected.
  generateEffectivePolicy(tran, stored.assignments);
}

// Inserts only: updatePolicy clears the old rows first, and both callers have already run
// checkTexts on these names and values.
void KXBPolicyMLocal::saveRules(KXBRdbmsTran& tran, const KXBGUID& policy, const KXBPolicyRuleMap& rules) {
  PolicyRule row;
  for (const auto& [name, value] : rules) {
    row.name = name;
    row.policy = guidToRDBMSGuid(policy);
    row.value = value;
    tran->Insert(row);
  }
}

void KXBPolicyMLocal::loadRules(KXBRdbmsTran& tran, const KXBGUID& policy, KXBOptionalProperty<KXBPolicyRuleMap>& rules) {
  PolicyRule row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.name), row.Attr(row.value)}).Where(row.Attr(row.policy) == guidToRDBMSGuid(policy));
  KXBPolicyRuleMap read;
  while (cursor.Fetch()) read.emplace(row.name.Get(), textOf(row.value));
  // A policy without rules leaves the property as it was passed in, so in a fresh KXBPolicy it
  // stays unspecified and is not an empty map.
  if (!read.empty()) rules = std::move(read);
}

// The ordinal is not set here, which places these rows ahead of those written by
// savePolicyAssignments when an object's assignments are read in order.
void KXBPolicyMLocal::saveAssignments(KXBRdbmsTran& tran, const KXBGUID& policy, const KXBPolicyAssignmentMap& objects) {
  PolicyAssignment row;
  for (const auto& [object, flag] : objects) {
    // Throws at the first missing object, when rows for earlier ones may already be inserted; the
    // shared lock keeps an existing object from being deleted before the transaction ends.
    checkAssignable(tran, object);
    row.object = guidToRDBMSGuid(object);
    row.policy = guidToRDBMSGuid(policy);
    row.flag = flag;
    tran->Insert(row);
  }
}

void KXBPolicyMLocal::loadAssignments(KXBRdbmsTran& tran, const KXBGUID& policy,
                                      KXBOptionalProperty<KXBPolicyAssignmentMap>& objects) {
  PolicyAssignment row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.object), row.Attr(row.flag)}).Where(row.Attr(row.policy) == guidToRDBMSGuid(policy));
  orderAssignments(cursor, row);
  KXBPolicyAssignmentMap read;
  while (cursor.Fetch()) read.emplace(rdbmsGuidToGuid(row.object.Get()), row.flag.Get());
  if (!read.empty()) objects = std::move(read);
}

// Adds to the object's assignments without removing earlier ones, and numbering restarts at 0 on
// each call. A caller that means to replace the list has to delete the old rows first.
void KXBPolicyMLocal::savePolicyAssignments(KXBRdbmsTran& tran, const KXBGUID& object,
                                            const KXBObjectToPolicyAssignmentList& assignments) {
  checkAssignable(tran, object);
  std::vector<KXBGUID> policies;
  for (const KXBObjectToPolicyAssignment& assignment : assignments) policies.push_back(assignment.policy);
  // Locks all the policies up front, in chunks of ids, so the loop needs only a set lookup for
  // each assignment.
  const ObjectSet existing = lockExistingObjects(tran, policies);
  PolicyAssignment row;
  int ordinal = 0;
  for (const KXBObjectToPolicyAssignment& assignment : assignments) {
    // An id with no row is the client's mistake, named as such; the schema's refusal would
    // only say which constraint failed.
    if (!existing.count(assignment.policy)) KXB_THROW_ERROR(kNoObject, assignment.policy.toString());
    row.object = guidToRDBMSGuid(object);
    row.policy = guidToRDBMSGuid(assignment.policy);
    row.flag = assignment.flag;
    // The list's order is kept through the ordinal: P then Q are stored as 0 and 1, and
    // loadPolicyAssignments returns them in that order, after any rows without an ordinal.
    row.ordinal = ordinal++;
    tran->Insert(row);
  }
  generateEffectivePolicy(tran, object);
}

// Appends to whatever the caller's list already holds; an object without assignments adds nothing.
void KXBPolicyMLocal::loadPolicyAssignments(KXBRdbmsTran& tran, const KXBGUID& object,
                                            KXBObjectToPolicyAssignmentList& assignments) {
  PolicyAssignment row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.policy), row.Attr(row.flag)}).Where(row.Attr(row.object) == guidToRDBMSGuid(object));
  orderAssignments(cursor, row);
  while (cursor.Fetch()) assignments.push_back({rdbmsGuidToGuid(row.policy.Get()), row.flag.Get()});
}

void KXBPolicyMLocal::deletePolicyAssigment(KXBRdbmsTran& tran, const KXBGUID& object) {
  deletePolicyAssignmentRows(tran, object);
  generateEffectivePolicy(tran, object);
}

// Removes the rows without regenerating, so a direct caller has to call generateEffectivePolicy
// itself once its changes are complete, as deletePolicyAssigment does.
void KXBPolicyMLocal::deletePolicyAssignmentRows(KXBRdbmsTran& tran, const KXBGUID& object) {
  PolicyAssignment row;
  ASDeleter(*tran, row).Where(row.Attr(row.object) == guidToRDBMSGuid(object)).Execute();
}

// Accepts a base object of any type. A missing target is reported as kInvalidParameters, unlike a
// missing policy in savePolicyAssignments, which is kNoObject.
void KXBPolicyMLocal::checkAssignable(KXBRdbmsTran& tran, const KXBGUID& object) {
  // As the rows are now, and kept so: an object the mirror deleted a moment ago is the
  // client's missing object, not a failed insert.
  if (!lockExistingObjects(tran, {object}).empty()) return;
  KXB_THROW_ERROR(PolicyCode::kInvalidParameters,
                  "can't assign policy: object with id:" + object.toString() + " does not exists");
}

}  // namespace KXB
