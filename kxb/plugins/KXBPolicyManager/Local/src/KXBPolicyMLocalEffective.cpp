// KXBPolicyMLocal: effective policies: an object's assigned policies merged in their
// order, then its parent's effective policy merged over them, stored, and passed on to the
// children.
//
// A computation reads what it needs up front, a few statements per level of the tree
// whatever the number of objects: the children of a whole level at once, then the
// assignments and rules of every object reached, then their stored effective policies.
// The walk itself runs in memory and writes, in multi-row statements, only the objects
// whose effective policy changed: a computation high in the tree that changes little
// costs reads, not rewrites (and re-sends to the slaves).
//
// The walk is the one a per-object computation makes: for each starting object in turn,
// depth first from its parent's effective policy (as computed earlier in this
// computation, else as stored), each child's whole subtree before the next child. One
// walk computes an object at most once: an object reached twice (through the objects tree
// and its parent link, or through a cycle in broken data) is not computed again, so the
// walk always ends.
//
// The reads see the transaction's snapshot, while the mirror goes on deleting objects: an
// object deleted since is left out of the writes (there is nothing left to hold its
// effective policy), not a failure of the computation.
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "EffectivePolicySize.h"
#include "PolicyObjectLocks.h"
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
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

constexpr int kTreeOnlyType = 6;  // objects of this type are not reached through the objects tree
constexpr std::size_t kIdsPerStatement = PolicyCode::kIdsPerStatement;

using EffectiveRuleMap = KXBPolicyCommon::EffectiveRuleMap;
using EffectivePolicies = KXBPolicyCommon::EffectivePolicies;
using Visited = std::unordered_set<KXBGUID, KXBGUIDHash>;

// The parent of each starting object but the global scope: the global scope for a NULL
// parent column. Throws for an object without a BaseObject row.
std::unordered_map<KXBGUID, KXBGUID, KXBGUIDHash> loadParents(KXBRdbmsTran& tran, const std::vector<KXBGUID>& starts) {
  std::unordered_map<KXBGUID, KXBGUID, KXBGUIDHash> parents;
  forEachChunk(guidsToRDBMSGuids(starts), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.parent)}).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch())
      parents[rdbmsGuidToGuid(row.id.Get())] = row.parent.IsNull() ? getGlobalScope() : rdbmsGuidToGuid(row.parent.Get());
  });
  for (const KXBGUID& start : starts)
    if (start != getGlobalScope() && !parents.count(start))
      KXB_THROW_ERROR(PolicyCode::kInternal, "can't get parent object of:" + start.toString());
  return parents;
}

// Those of ids that are some object's parent; all of them when they fit one statement.
//
// Asked by a long list of ids, the server judges how many rows the parent index gives from
// its statistics, not by looking: many containers below a few nodes make that thousands a
// parent, so for a level of containers (none of them anybody's parent) it reads the whole
// index instead, once a statement: a cost that grew with the square of the tree. The
// objects that are anybody's parent cost one read each of that index (a DISTINCT that
// skips from one parent to the next), and only they are asked for their children. A level
// that fits one statement reads the index once at most, and is asked as it is.
std::vector<Guid> parentsAmong(KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  if (ids.size() <= kIdsPerStatement) return ids;
  ObjectSet parents;
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().DistinctProject({row.Attr(row.parent)});
  while (cursor.Fetch())
    if (!row.parent.IsNull()) parents.insert(rdbmsGuidToGuid(row.parent.Get()));
  std::vector<Guid> found;
  for (const Guid& id : ids)
    if (parents.count(rdbmsGuidToGuid(id))) found.push_back(id);
  return found;
}

// What one computation reads: the subtrees below its starting objects.
struct Subtree {
  std::vector<KXBGUID> objects;  // every object reached, each once
  KXBPolicyMLocal::ChildObjects children;
  KXBPolicyMLocal::AssignedPolicies assigned;
  EffectivePolicies stored;  // of the objects and of the starts' parents
};

Subtree loadSubtree(KXBRdbmsTran& tran, const std::vector<KXBGUID>& starts,
                    const std::unordered_map<KXBGUID, KXBGUID, KXBGUIDHash>& parents) {
  Subtree tree;
  Visited reached;
  std::vector<KXBGUID> level;
  for (const KXBGUID& start : starts)
    if (reached.insert(start).second) level.push_back(start);
  while (!level.empty()) {
    tree.objects.insert(tree.objects.end(), level.begin(), level.end());
    KXBPolicyMLocal::ChildObjects children = KXBPolicyMLocal::loadChildObjects(tran, level);
    level.clear();
    for (auto& [object, below] : children) {
      for (const KXBGUID& child : below)
        if (reached.insert(child).second) level.push_back(child);
      tree.children.emplace(object, std::move(below));
    }
  }
  tree.assigned = KXBPolicyMLocal::loadAssignedPolicyLists(tran, tree.objects);
  std::vector<KXBGUID> withParents = tree.objects;
  for (const auto& [start, parent] : parents) withParents.push_back(parent);
  KXBPolicyCommon::loadEffectivePolicies(tran, withParents, tree.stored);
  return tree;
}

class Walk {
 public:
  explicit Walk(const Subtree& tree) : tree_(tree) {}

  // Computes object and everything below it from parent's effective policy.
  void run(const KXBGUID& object, const EffectiveRuleMap& parent) {
    Visited visited;
    compute(object, parent, visited);
  }

  // The object's effective policy as computed so far, else as stored; empty when neither.
  EffectiveRuleMap current(const KXBGUID& object) const {
    if (const auto found = computed_.find(object); found != computed_.end()) return found->second;
    if (const auto found = tree_.stored.find(object); found != tree_.stored.end()) return found->second;
    return {};
  }

  EffectivePolicies& computed() noexcept { return computed_; }

 private:
  void compute(const KXBGUID& object, const EffectiveRuleMap& parent, Visited& visited) {
    if (!visited.insert(object).second) return;
    EffectiveRuleMap own;
    if (const auto found = tree_.assigned.find(object); found != tree_.assigned.end())
      KXBPolicyMLocal::mergePolicies(found->second, own);
    KXBPolicyMLocal::mergePolicies(parent, own);
    // A std::map's elements stay in place while others are added: the children may read
    // the parent's entry through this reference.
    EffectiveRuleMap& stored = computed_[object];
    stored = std::move(own);
    const auto children = tree_.children.find(object);
    if (children == tree_.children.end()) return;
    for (const KXBGUID& child : children->second) compute(child, stored, visited);
  }

  const Subtree& tree_;
  EffectivePolicies computed_;
};

// An effective policy that one message cannot carry could never reach the slave nor be
// read back by a client: the change that makes one is refused. Only the effective
// policies a change touches are judged, so one stored before, too large already, blocks
// no other change.
void refuseUnpushable(const KXBGUID& object, const EffectiveRuleMap& rules) {
  const std::size_t bytes = EffectivePolicySize::inPush(object, rules);
  if (bytes <= EffectivePolicySize::kPushBudget) return;
  KXB_THROW_ERROR(PolicyCode::kInvalidParameters,
                  "the effective policy of " + object.toString() + " would take " + std::to_string(bytes) +
                      " bytes, more than the " + std::to_string(EffectivePolicySize::kPushBudget) +
                      " one message can carry");
}

// Computes each start (in the given order) and everything below it. Writes the objects
// whose effective policy changed; with renewStarts, the starts themselves are written
// anew even when unchanged.
void regenerate(KXBRdbmsTran& tran, const std::vector<KXBGUID>& starts, const EffectiveRuleMap* givenParent,
                bool renewStarts) {
  if (starts.empty()) return;
  const auto parents = givenParent ? std::unordered_map<KXBGUID, KXBGUID, KXBGUIDHash>() : loadParents(tran, starts);
  const Subtree tree = loadSubtree(tran, starts, parents);
  Walk walk(tree);
  for (const KXBGUID& start : starts) {
    if (givenParent) walk.run(start, *givenParent);
    else if (start == getGlobalScope()) walk.run(start, {});
    else walk.run(start, walk.current(parents.at(start)));
  }
  const Visited renewed = renewStarts ? Visited(starts.begin(), starts.end()) : Visited();
  EffectivePolicies& computed = walk.computed();
  for (auto it = computed.begin(); it != computed.end();) {
    const auto stored = tree.stored.find(it->first);
    const bool same = stored != tree.stored.end() && stored->second == it->second && !renewed.count(it->first);
    it = same ? computed.erase(it) : std::next(it);
  }
  std::vector<KXBGUID> written;
  written.reserve(computed.size());
  for (const auto& [object, rules] : computed) written.push_back(object);
  const ObjectSet existing = lockExistingObjects(tran, written);
  if (existing.size() != computed.size())
    std::erase_if(computed, [&](const auto& entry) { return !existing.count(entry.first); });
  for (const auto& [object, rules] : computed) refuseUnpushable(object, rules);
  KXBPolicyCommon::saveEffectivePolicies(tran, computed);
}

}  // namespace

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object) {
  regenerate(tran, {object}, nullptr, false);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object,
                                              const EffectiveRuleMap& parent) {
  regenerate(tran, {object}, &parent, false);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran,
                                              const KXBOptionalProperty<KXBPolicyAssignmentMap>& objects) {
  if (!objects.isSpecified()) return;
  std::vector<KXBGUID> starts;
  for (const auto& [object, flag] : objects.get()) starts.push_back(object);
  regenerate(tran, starts, nullptr, false);
}

void KXBPolicyMLocal::generateEffectivePolicy(KXBRdbmsTran& tran, const std::set<KXBGUID>& objects) {
  regenerate(tran, std::vector<KXBGUID>(objects.begin(), objects.end()), nullptr, false);
}

void KXBPolicyMLocal::renewEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object) {
  regenerate(tran, {object}, nullptr, true);
}

std::set<KXBGUID> KXBPolicyMLocal::renewEffectivePolicies(KXBRdbmsTran& tran, const std::set<KXBGUID>& objects) {
  // Locked first: what is found stays until the end, so each is computed from its place
  // in the tree and written.
  const ObjectSet existing = lockExistingObjects(tran, std::vector<KXBGUID>(objects.begin(), objects.end()));
  std::vector<KXBGUID> starts;
  for (const KXBGUID& object : objects)
    if (existing.count(object)) starts.push_back(object);
  regenerate(tran, starts, nullptr, true);
  return std::set<KXBGUID>(starts.begin(), starts.end());
}

KXBPolicyMLocal::ChildObjects KXBPolicyMLocal::loadChildObjects(KXBRdbmsTran& tran,
                                                                const std::vector<KXBGUID>& objects) {
  ChildObjects children;
  std::unordered_map<KXBGUID, Visited, KXBGUIDHash> seen;
  const auto add = [&](const Guid& parent, const Guid& id) {
    const KXBGUID object = rdbmsGuidToGuid(parent), child = rdbmsGuidToGuid(id);
    if (seen[object].insert(child).second) children[object].push_back(child);
  };
  const std::vector<Guid> ids = guidsToRDBMSGuids(objects);
  // Tree children first, each list in the order the rows come.
  forEachChunk(ids, kIdsPerStatement, [&](std::span<const Guid> chunk) {
    BaseObject child;
    ObjectsTreeLink childLink, ownLink;
    ObjectsTree tree;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({ownLink.Attr(ownLink.object), child.Attr(child.id)})
        .Where(ownLink.Attr(ownLink.object).In(chunk) && tree.Attr(tree.ancestor) == ownLink.Attr(ownLink.node) &&
               tree.Attr(tree.depth) == 1 && childLink.Attr(childLink.node) == tree.Attr(tree.descendant) &&
               child.Attr(child.id) == childLink.Attr(childLink.object) && child.Attr(child.type) != kTreeOnlyType);
    while (cursor.Fetch()) add(ownLink.object.Get(), child.id.Get());
  });
  forEachChunk(parentsAmong(tran, ids), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    BaseObject child;
    ASCursor cursor(*tran);
    cursor.Filter().Project({child.Attr(child.parent), child.Attr(child.id)}).Where(child.Attr(child.parent).In(chunk));
    while (cursor.Fetch()) add(child.parent.Get(), child.id.Get());
  });
  return children;
}

// The objects' assignments in their order, then the rules of the policies they name: a
// policy shared by many objects is read once. A policy without rules adds no map.
KXBPolicyMLocal::AssignedPolicies KXBPolicyMLocal::loadAssignedPolicyLists(KXBRdbmsTran& tran,
                                                                           const std::vector<KXBGUID>& objects) {
  struct Assignment {
    KXBGUID object;
    KXBGUID policy;
    int flag;
  };
  std::vector<Assignment> assignments;
  std::vector<KXBGUID> policies;
  Visited named;
  forEachChunk(guidsToRDBMSGuids(objects), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    PolicyAssignment row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.object), row.Attr(row.policy), row.Attr(row.flag)})
        .Where(row.Attr(row.object).In(chunk))
        .OrderBy(row.Attr(row.object));
    orderAssignments(cursor, row);
    while (cursor.Fetch()) {
      assignments.push_back({rdbmsGuidToGuid(row.object.Get()), rdbmsGuidToGuid(row.policy.Get()), row.flag.Get()});
      if (named.insert(assignments.back().policy).second) policies.push_back(assignments.back().policy);
    }
  });
  std::unordered_map<KXBGUID, std::vector<std::pair<std::string, std::string>>, KXBGUIDHash> rules;
  forEachChunk(guidsToRDBMSGuids(policies), kIdsPerStatement, [&](std::span<const Guid> chunk) {
    PolicyRule rule;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({rule.Attr(rule.policy), rule.Attr(rule.name), rule.Attr(rule.value)})
        .Where(rule.Attr(rule.policy).In(chunk));
    while (cursor.Fetch()) rules[rdbmsGuidToGuid(rule.policy.Get())].emplace_back(rule.name.Get(), textOf(rule.value));
  });
  AssignedPolicies assigned;
  for (const Assignment& assignment : assignments) {
    const auto found = rules.find(assignment.policy);
    if (found == rules.end()) continue;
    EffectiveRuleMap& map = assigned[assignment.object].emplace_back();
    for (const auto& [name, value] : found->second) map.emplace(name, IntrEPRValue{value, assignment.flag});
  }
  return assigned;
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
