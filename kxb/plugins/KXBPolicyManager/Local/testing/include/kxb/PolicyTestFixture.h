// PolicyTestFixture: a fresh database with helpers the policy tests share: objects of the
// tree (by parent link or by objects-tree rows), policies made from rule lists, stored
// effective policies with their flags and counters, and a policy manager whose caller
// the test chooses (the host's own user holds every right; another uid holds what
// ObjectRight grants it).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/ObjectsTree.h"
#include "schema/policies/ObjectsTreeLink.h"
#include "sqbind/ASCursor.h"

namespace KXB::testing {

// A policy manager called by a client of the test's choosing.
class TestPolicyMLocal : public KXBPolicyMLocal {
 public:
  explicit TestPolicyMLocal(const KXBAccessProviderSP& access = KXBAccessProviderSP()) : KXBPolicyMLocal(access) {}
  std::optional<uid_t> caller = ::geteuid();

 protected:
  std::optional<uid_t> callerUid() const override { return caller; }
};

using Rules = std::map<std::string, std::string>;
using Effective = KXBPolicyCommon::EffectiveRuleMap;

class PolicyTestFixture : public ::testing::Test {
 protected:
  // A BaseObject row of the given type under parent (no parent link when invalid).
  KXBGUID makeObject(int type = 2, const KXBGUID& parent = KXBGUID()) {
    KXBGUID id;
    id.generate();
    return makeObjectAs(id, type, parent);
  }
  KXBGUID makeObjectAs(const KXBGUID& id, int type, const KXBGUID& parent = KXBGUID()) {
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(id);
    row.type = type;
    row.name = "object";
    if (parent.isValid()) row.parent = guidToRDBMSGuid(parent);
    tran->Insert(row);
    tran.commit();
    return id;
  }

  // Makes child a direct child of parent in the objects tree (tree nodes made on demand).
  void linkInTree(const KXBGUID& parent, const KXBGUID& child) {
    KXBRdbmsTran tran;
    ObjectsTree edge;
    edge.descendant = treeNode(tran, child);
    edge.ancestor = treeNode(tran, parent);
    edge.depth = 1;
    tran->Insert(edge);
    tran.commit();
  }

  KXBGUID makePolicy(const Rules& rules, const std::string& name = "policy") {
    KXBPolicy policy;
    policy.name = name;
    policy.rules = rules;
    KXBGUID id;
    EXPECT_EQ(local.addPolicy(&id, policy), 0) << getErrorMessage();
    return id;
  }

  void assign(const KXBGUID& object, const std::vector<KXBObjectToPolicyAssignment>& list) {
    EXPECT_EQ(local.setPolicyAssignment(object, list), 0) << getErrorMessage();
  }

  // The stored effective policy with its flags.
  static Effective effective(const KXBGUID& object) {
    Effective rules;
    KXBRdbmsTran tran;
    KXBPolicyCommon::loadEffectivePolicy(tran, object, rules);
    return rules;
  }

  // The stored effective policy's id and counter (invalid id when none is stored).
  static std::pair<KXBGUID, int> stored(const KXBGUID& object) {
    KXBRdbmsTran tran;
    EffectivePolicyAssignment row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.object) == guidToRDBMSGuid(object));
    if (!cursor.Fetch()) return {KXBGUID(), 0};
    return {rdbmsGuidToGuid(row.id.Get()), row.syncCount.Get()};
  }

  KXBTestDatabase db;
  TestPolicyMLocal local;

 private:
  long long treeNode(KXBRdbmsTran& tran, const KXBGUID& object) {
    const auto found = nodes_.find(object);
    if (found != nodes_.end()) return found->second;
    const long long node = static_cast<long long>(nodes_.size()) + 1;
    ObjectsTreeLink link;
    link.node = node;
    link.object = guidToRDBMSGuid(object);
    tran->Insert(link);
    nodes_[object] = node;
    return node;
  }
  std::map<KXBGUID, long long> nodes_;
};

}  // namespace KXB::testing
