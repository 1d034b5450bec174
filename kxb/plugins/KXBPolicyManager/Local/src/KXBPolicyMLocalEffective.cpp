// KXBPolicyMLocal: effective policies: an object's assigned policies merged in their
// order, then its parent's effective policy merged over them, stored, and passed on to the
// children. One walk computes an object at most once: an object reached twice (through
// the objects tree and its parent link, or through a cycle in broken data) is not
// computed again, so the walk always ends.
#include <optional>
#include <unordered_set>

#include "PolicyRows.h"
#include "kxb/KXBException.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/ObjectsTree.h"
#include "schema/policies/ObjectsTreeLink.h"
#include "schema/policies/PolicyAssignment.h"
#include "schema/policies/PolicyRule.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

constexpr int kTreeOnlyType = 6;  // objects of this type are not reached through the objects tree

using Visited = std::unordered_set<KXBGUID, KXBGUIDHash>;

void generateEffectivePolicyForChildObjects(KXBRdbmsTran& tran, const KXBGUID& object,
                                            const KXBPolicyCommon::EffectiveRuleMap& own, Visited& visited);

void computeObject(KXBRdbmsTran& tran, const KXBGUID& object, const KXBPolicyCommon::EffectiveRuleMap& parent,
                   Visited& visited) {
  if (!visited.insert(object).second) return;
  KXBPolicyMLocal::RuleMapList assigned;
  KXBPolicyMLocal::loadAssignedPolicyList(tran, object, assigned);
  KXBPolicyCommon::EffectiveRuleMap own;
  KXBPolicyMLocal::mergePolicies(assigned, own);
  KXBPolicyMLocal::mergePolicies(parent, own);
  KXBPolicyCommon::saveEffectivePolicy(tran, object, own);
  generateEffectivePolicyForChildObjects(tran, object, own, visited);
}

// Depth first: a child's whole subtree is done before the next child.
void generateEffectivePolicyForChildObjects(KXBRdbmsTran& tran, const KXBGUID& object,
                                            const KXBPolicyCommon::EffectiveRuleMap& own, Visited& visited) {
  for (const KXBGUID& child : KXBPolicyMLocal::loadChildObjects(tran, object)) computeObject(tran, child, own, visited);
}

// The parent's stored effective policy with its flags (none for the global scope).
KXBPolicyCommon::EffectiveRuleMap parentPolicy(KXBRdbmsTran& tran, const KXBGUID& object) {
  KXBPolicyCommon::EffectiveRuleMap parent;
  if (object == getGlobalScope()) return parent;
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.parent)}).Where(row.Attr(row.id) == guidToRDBMSGuid(object));
  if (!cursor.Fetch()) KXB_THROW_ERROR(PolicyCode::kInternal, "can't get parent object of:" + object.toString());
  const KXBGUID above = row.parent.IsNull() ? getGlobalScope() : rdbmsGuidToGuid(row.parent.Get());
  cursor.Close();
  KXBPolicyCommon::loadEffectivePolicy(tran, above, parent);
  return parent;
}

}  // namespace

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object) {
  Visited visited;
  computeObject(tran, object, parentPolicy(tran, object), visited);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object,
                                              const EffectiveRuleMap& parent) {
  Visited visited;
  computeObject(tran, object, parent, visited);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran,
                                              const KXBOptionalProperty<KXBPolicyAssignmentMap>& objects) {
  if (!objects.isSpecified()) return;
  for (const auto& [object, flag] : objects.get()) generateEffectivePolicy(tran, object);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const std::set<KXBGUID>& objects) {
  for (const KXBGUID& object : objects) generateEffectivePolicy(tran, object);
}

std::vector<KXBGUID> KXBPolicyMLocal::loadChildObjects(KXBRdbmsTran& tran, const KXBGUID& object) {
  std::vector<KXBGUID> children;
  Visited seen;
  const auto add = [&](const Guid& id) {
    const KXBGUID child = rdbmsGuidToGuid(id);
    if (seen.insert(child).second) children.push_back(child);
  };
  {
    BaseObject child;
    ObjectsTreeLink childLink, ownLink;
    ObjectsTree tree;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({child.Attr(child.id)})
        .Where(ownLink.Attr(ownLink.object) == guidToRDBMSGuid(object) &&
               tree.Attr(tree.ancestor) == ownLink.Attr(ownLink.node) && tree.Attr(tree.depth) == 1 &&
               childLink.Attr(childLink.node) == tree.Attr(tree.descendant) &&
               child.Attr(child.id) == childLink.Attr(childLink.object) && child.Attr(child.type) != kTreeOnlyType);
    while (cursor.Fetch()) add(child.id.Get());
  }
  BaseObject child;
  ASCursor cursor(*tran);
  cursor.Filter().Project({child.Attr(child.id)}).Where(child.Attr(child.parent) == guidToRDBMSGuid(object));
  while (cursor.Fetch()) add(child.id.Get());
  return children;
}

// One join for all of the object's assignments and their rules; the rows of one
// assignment come together (seq is unique, the last order key), so a change of seq starts
// the next map. A policy without rules has no rows and adds no map.
void KXBPolicyMLocal::loadAssignedPolicyList(KXBRdbmsTran& tran, const KXBGUID& object, RuleMapList& policies) {
  PolicyAssignment assignment;
  PolicyRule rule;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({assignment.Attr(assignment.ordinal), assignment.Attr(assignment.seq), assignment.Attr(assignment.flag),
                rule.Attr(rule.name), rule.Attr(rule.value)})
      .Where(assignment.Attr(assignment.object) == guidToRDBMSGuid(object) &&
             rule.Attr(rule.policy) == assignment.Attr(assignment.policy));
  orderAssignments(cursor, assignment);
  std::optional<long long> current;
  while (cursor.Fetch()) {
    if (current != assignment.seq.Get()) {
      current = assignment.seq.Get();
      policies.emplace_back();
    }
    policies.back().emplace(rule.name.Get(), IntrEPRValue{textOf(rule.value), assignment.flag.Get()});
  }
}

void KXBPolicyMLocal::mergePolicies(const EffectiveRuleMap& incoming, EffectiveRuleMap& target) {
  for (const auto& [name, value] : incoming) {
    const auto [at, added] = target.emplace(name, value);
    if (!added) assignValue(value, at->second, at->second);
  }
}

void KXBPolicyMLocal::mergePolicies(const RuleMapList& incoming, EffectiveRuleMap& target) {
  for (const EffectiveRuleMap& map : incoming) mergePolicies(map, target);
}

void KXBPolicyMLocal::assignValue(const IntrEPRValue& incoming, const IntrEPRValue& existing, IntrEPRValue& target) {
  target = incoming.flag != 0 ? incoming : existing;
}

}  // namespace KXB
