/*
 * Stores and loads the effective policy of an object: one assignment row names the object, and
 * rule rows refer to that row by its id. Saving replaces instead of merging: the old assignment is
 * deleted, a row with a fresh id is inserted and its rules follow. The functions work in the
 * caller's transaction and do not commit it themselves. The plural variants do the same for many
 * objects, with at most a chunk of ids in each statement that selects or deletes.
 */
#include "kxb/KXBPolicyCommon.h"

#include <optional>
#include <unordered_map>

#include "kxb/KXBException.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/EffectivePolicyRule.h"
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASInserter.h"

namespace KXB {

namespace {

// Calls each(name, value, flag) for every rule of the object's stored effective policy.
template <class Each>
void forEachEffectiveRule(KXBRdbmsTran& tran, const KXBGUID& object, Each each) {
  EffectivePolicyAssignment assignment;
  EffectivePolicyRule rule;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({rule.Attr(rule.name), rule.Attr(rule.value), rule.Attr(rule.flag)})
      .Where(assignment.Attr(assignment.object) == guidToRDBMSGuid(object) &&
             rule.Attr(rule.effectivePolicy) == assignment.Attr(assignment.id));
  while (cursor.Fetch()) each(rule.name.Get(), rule.value.Get(), rule.flag.IsNull() ? 0 : rule.flag.Get());
}

KXBGUID newEffectivePolicyId() {
  KXBGUID id;
  if (id.generate() != 0) KXB_THROW_ERROR(KXBPolicyCommon::kInternal, "can't generate an effective policy id");
  return id;
}

}  // namespace

// A type of 0 accepts an object of whatever type; another value must also equal the row's type.
bool KXBPolicyCommon::isBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type) {
  BaseObject row;
  ASCursor cursor(*tran);
  ASComparison condition = row.Attr(row.id) == guidToRDBMSGuid(id);
  if (type != 0) condition = condition && row.Attr(row.type) == type;
  cursor.Filter().Project({row.Attr(row.id)}).Where(condition);
  return cursor.Fetch();
}

void KXBPolicyCommon::checkBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type) {
  if (isBaseObjectExists(tran, id, type)) return;
  KXB_THROW_ERROR(type == kPolicyType ? kNoPolicy : kNoObject, id.toString());
}

// Keeps names and values and drops the flags. An object without a stored policy gives an empty
// map, just like a policy without rules.
void KXBPolicyCommon::loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object,
                                          std::map<std::string, std::string>& rules) {
  rules.clear();
  forEachEffectiveRule(tran, object,
                       [&](const std::string& name, const std::string& value, int) { rules.emplace(name, value); });
}

void KXBPolicyCommon::loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, EffectiveRuleMap& rules) {
  rules.clear();
  forEachEffectiveRule(tran, object, [&](const std::string& name, const std::string& value, int flag) {
    rules.emplace(name, IntrEPRValue{value, flag});
  });
}

// Each save makes a new id and removes the old row, so an id kept from an earlier save finds
// nothing.
KXBGUID KXBPolicyCommon::saveEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, const EffectiveRuleMap& rules) {
  const KXBGUID id = newEffectivePolicyId();
  EffectivePolicyAssignment old;
  ASDeleter(*tran, old).Where(old.Attr(old.object) == guidToRDBMSGuid(object)).Execute();  // its rules go along
  EffectivePolicyAssignment row;
  row.id = guidToRDBMSGuid(id);
  row.object = guidToRDBMSGuid(object);
  row.syncCount = 0;
  tran->Insert(row);
  EffectivePolicyRule rule;
  for (const auto& [name, value] : rules) {
    rule.name = name;
    rule.effectivePolicy = guidToRDBMSGuid(id);
    rule.value = value.value;
    rule.flag = value.flag;
    tran->Insert(rule);
  }
  return id;
}

// Adds to policies without clearing it. An object whose policy has no rules gets an empty map,
// while an object without an assignment gets no entry from here.
void KXBPolicyCommon::loadEffectivePolicies(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects,
                                            EffectivePolicies& policies) {
  // The rows first (an effective policy without rules has no rule row to show it), then
  // the rules by the rows' ids: a range of the rules' key each, whatever the join order
  // the server would pick.
  std::vector<Guid> ids;
  std::vector<EffectiveRuleMap*> maps;  // by the place of the id in ids
  forEachChunk(guidsToRDBMSGuids(objects), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    EffectivePolicyAssignment assignment;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({assignment.Attr(assignment.id), assignment.Attr(assignment.object)})
        .Where(assignment.Attr(assignment.object).In(chunk));
    while (cursor.Fetch()) {
      ids.push_back(assignment.id.Get());
      // The subscript creates the entry even if no rule follows. The pointer is used in the second
      // pass, after more entries have been added, so the type behind EffectivePolicies must keep
      // its elements in place, as the standard node-based maps do.
      maps.push_back(&policies[rdbmsGuidToGuid(assignment.object.Get())]);
    }
  });
  std::unordered_map<KXBGUID, EffectiveRuleMap*, KXBGUIDHash> byId;
  // Rule rows carry only the effective policy's id, and this index leads from that id to the rule
  // map of the object.
  for (std::size_t i = 0; i < ids.size(); ++i) byId.emplace(rdbmsGuidToGuid(ids[i]), maps[i]);
  forEachChunk(ids, kIdsPerStatement, [&](std::span<const Guid> chunk) {
    EffectivePolicyRule rule;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({rule.Attr(rule.effectivePolicy), rule.Attr(rule.name), rule.Attr(rule.value), rule.Attr(rule.flag)})
        .Where(rule.Attr(rule.effectivePolicy).In(chunk));
    // The rows of one effective policy come together (the key's order): one lookup each.
    std::optional<Guid> current;
    EffectiveRuleMap* map = nullptr;
    while (cursor.Fetch()) {
      // An empty current makes the first row do a lookup. The grouping matters for speed only:
      // rows of policies A, A, B, A would cost three lookups instead of two and still land in the
      // right maps.
      if (current != rule.effectivePolicy.Get()) {
        current = rule.effectivePolicy.Get();
        // The lookup cannot miss, because the chunk is cut from the same ids that filled byId.
        map = byId.at(rdbmsGuidToGuid(*current));
      }
      // The end hint pays off when names arrive in ascending order; another order costs time but
      // gives the same map.
      map->emplace_hint(map->end(), rule.name.Get(),
                        IntrEPRValue{rule.value.Get(), rule.flag.IsNull() ? 0 : rule.flag.Get()});
    }
  });
}

void KXBPolicyCommon::saveEffectivePolicies(KXBRdbmsTran& tran, const EffectivePolicies& policies) {
  std::vector<KXBGUID> objects;
  objects.reserve(policies.size());
  for (const auto& [object, rules] : policies) objects.push_back(object);
  forEachChunk(guidsToRDBMSGuids(objects), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    EffectivePolicyAssignment old;
    ASDeleter(*tran, old).Where(old.Attr(old.object).In(chunk)).Execute();  // their rules go along
  });
  // Every row before any rule: a rule refers to its row.
  std::vector<Guid> ids;
  ids.reserve(policies.size());
  {
    EffectivePolicyAssignment row;
    ASInserter rows(*tran, {row.Attr(row.id), row.Attr(row.object), row.Attr(row.syncCount)});
    row.syncCount = 0;
    for (const auto& [object, map] : policies) {
      // The ids are collected in the iteration order of policies. The rule pass below walks the
      // same unchanged map, so the n-th id belongs to the n-th object.
      ids.push_back(guidToRDBMSGuid(newEffectivePolicyId()));
      row.id = ids.back();
      row.object = guidToRDBMSGuid(object);
      rows.Add();
    }
    // Sends what the inserter still holds; without it a rule could reach the database before the
    // row it refers to.
    rows.Flush();
  }
  EffectivePolicyRule rule;
  ASInserter rules(*tran, {rule.Attr(rule.name), rule.Attr(rule.effectivePolicy), rule.Attr(rule.value),
                           rule.Attr(rule.flag)});
  auto id = ids.begin();
  // An object with an empty rule map adds nothing here but already has its row, so a later load
  // can tell it from an object without a policy.
  for (const auto& [object, map] : policies) {
    // Set once per object: the inner loop changes only the other three columns.
    rule.effectivePolicy = *id++;
    for (const auto& [name, value] : map) {
      rule.name = name;
      rule.value = value.value;
      rule.flag = value.flag;
      rules.Add();
    }
  }
  rules.Flush();
}

}  // namespace KXB
