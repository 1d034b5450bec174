// The policy store: the rights of each operation, policies with their rules and
// assignments, and the effective policies each change regenerates.
#include <functional>
#include <set>
#include <string>

#include "kxb/KXBConfiguration.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/PolicyTestFixture.h"
#include "schema/objects/ObjectRight.h"
#include "schema/policies/PolicyAssignment.h"
#include "schema/policies/PolicyRule.h"

namespace KXB::testing {
namespace {

// Stands for a client that is not the host's own user, so whatever right it holds in a test must
// come from a row that grant() inserted.
constexpr uid_t kStranger = 4242424;

// Adds to the shared fixture a comparison of stored state before and after a call, and direct
// access to the rights and rule tables. The helpers are static and open their own transactions, so
// they see what the calls under test have committed.
class PolicyStoreTest : public PolicyTestFixture {
 protected:
  // Every row the policy manager writes, as one text: equal texts, nothing changed.
  static std::string snapshot() {
    std::string out;
    KXBRdbmsTran tran;
    {
      BaseObject row;
      ASCursor cursor(*tran, row);
      // The fixed order matters: without it the database may return the same rows in another
      // order, and two equal states would give different texts.
      cursor.Filter().OrderBy(row.Attr(row.id));
      while (cursor.Fetch())
        out += "object " + rdbmsGuidToGuid(row.id.Get()).toString() + " " + (row.name.IsNull() ? "-" : row.name.Get()) +
               " " + (row.description.IsNull() ? "-" : row.description.Get()) + "\n";
    }
    {
      PolicyRule row;
      ASCursor cursor(*tran, row);
      // Ordered by policy and then by name, so the rules of one policy stay together and the text
      // does not depend on insertion order.
      cursor.Filter().OrderBy(row.Attr(row.policy)).OrderBy(row.Attr(row.name));
      while (cursor.Fetch()) out += "rule " + row.name.Get() + "=" + row.value.Get() + "\n";
    }
    {
      PolicyAssignment row;
      ASCursor cursor(*tran, row);
      cursor.Filter().OrderBy(row.Attr(row.seq));
      while (cursor.Fetch())
        out += "assignment " + rdbmsGuidToGuid(row.object.Get()).toString() + " " +
               rdbmsGuidToGuid(row.policy.Get()).toString() + "\n";
    }
    {
      // The id alone is enough to show a regeneration: each save gives the effective policy a new
      // id, even when the rules come out the same.
      EffectivePolicyAssignment row;
      ASCursor cursor(*tran, row);
      cursor.Filter().OrderBy(row.Attr(row.id));
      while (cursor.Fetch()) out += "effective " + rdbmsGuidToGuid(row.id.Get()).toString() + "\n";
    }
    return out;
  }

  // Grants the right on the local host's own object, not on a policy or container. It commits
  // before returning, so the next call's access check can find the row. Rights add up: a second
  // grant leaves the first in place.
  static void grant(uid_t uid, int right) {
    KXBRdbmsTran tran;
    ObjectRight row;
    row.sid = KXBAccessChecker::securityIdOf(uid);
    row.object = guidToRDBMSGuid(KXBConfiguration::getLocalEID());
    row.rightId = right;
    tran->Insert(row);
    tran.commit();
  }

  // Counts in the table itself, because getPolicy answers an error for a removed policy or for an
  // object that is no policy and so could not show rows left behind.
  static int policyRuleRows(const KXBGUID& policy) {
    KXBRdbmsTran tran;
    PolicyRule row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.policy) == guidToRDBMSGuid(policy));
    int rows = 0;
    while (cursor.Fetch()) ++rows;
    return rows;
  }
};

TEST_F(PolicyStoreTest, EveryOperationRefusedChangesNothingAndAnswersNoStaleText) {
  const KXBGUID object = makeObject();
  const KXBGUID policy = makePolicy({{"a", "1"}});
  assign(object, {{policy, 0}});
  KXBPolicy changed;
  changed.id = policy;
  changed.name = "changed";
  // Each call names an existing policy or object, so the missing right is the reason for the
  // refusal and not a bad argument.
  const std::function<int()> operations[] = {
      [&] { KXBGUID id; return local.addPolicy(&id, changed); },
      [&] { return local.removePolicy({policy}); },
      [&] { KXBPolicy p; return local.getPolicy(&p, policy); },
      [&] { return local.setPolicy(changed); },
      [&] { KXBObjectToPolicyAssignmentList l; return local.getPolicyAssignment(&l, object); },
      [&] { return local.setPolicyAssignment(object, {}); },
      [&] { std::map<std::string, std::string> m; return local.getEffectivePolicy(&m, object); },
  };
  // Taken after the setup, which writes through the same manager while the caller is still the
  // host's own user.
  const std::string before = snapshot();
  local.caller = kStranger;
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i));
    // Planted again before each call, so the empty text expected below can only come from that
    // call clearing it.
    setErrorMessageText("left over from an earlier request");
    EXPECT_EQ(operations[i](), kErrorAccessDenied);
    EXPECT_STREQ(getErrorMessage(), "");
  }
  local.caller.reset();  // no known client holds no right either
  EXPECT_EQ(operations[0](), kErrorAccessDenied);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PolicyStoreTest, EachRightOpensItsOperationsOnly) {
  const KXBGUID object = makeObject();
  const KXBGUID policy = makePolicy({{"a", "1"}});
  // Switched only now: makePolicy goes through addPolicy, which would refuse this caller.
  local.caller = kStranger;
  grant(kStranger, PolicyCode::kRightReadPolicy);
  KXBPolicy read;
  EXPECT_EQ(local.getPolicy(&read, policy), 0);
  std::map<std::string, std::string> rules;
  // The object has no stored effective policy yet; that is answered with success and not as an
  // error.
  EXPECT_EQ(local.getEffectivePolicy(&rules, object), 0);
  EXPECT_EQ(local.setPolicyAssignment(object, {}), kErrorAccessDenied);
  grant(kStranger, PolicyCode::kRightAssign);
  EXPECT_EQ(local.setPolicyAssignment(object, {{policy, 0}}), 0);
  KXBObjectToPolicyAssignmentList list;
  // Changing assignments and reading them need different rights: the two held by now still do not
  // open this one.
  EXPECT_EQ(local.getPolicyAssignment(&list, object), kErrorAccessDenied);
}

TEST_F(PolicyStoreTest, AddPolicyAnswersAFreshIdAndStoresEverything) {
  const KXBGUID object = makeObject();
  KXBPolicy policy;
  policy.id = KXBGUID(1, 2);  // ignored
  policy.name = "backups";
  policy.description = "nightly";
  policy.rules = Rules{{"backup", "on"}, {"time", "02:00"}};
  policy.assignments = KXBPolicyAssignmentMap{{object, 1}};
  KXBGUID first, second;
  ASSERT_EQ(local.addPolicy(&first, policy), 0) << getErrorMessage();
  // The same record a second time must give a second policy, not replace or refuse the first.
  ASSERT_EQ(local.addPolicy(&second, policy), 0) << getErrorMessage();
  EXPECT_NE(first, KXBGUID(1, 2));
  EXPECT_NE(first, second);

  KXBPolicy read;
  ASSERT_EQ(local.getPolicy(&read, first), 0) << getErrorMessage();
  // The id is the one field that should differ from what was passed in, so after this the whole
  // record can be compared, assignments included.
  policy.id = first;
  EXPECT_EQ(read, policy);
  // The object was regenerated with the rules, carrying its assignment's flag.
  EXPECT_EQ(effective(object), (Effective{{"backup", {"on", 1}}, {"time", {"02:00", 1}}}));
}

// One assignment that can't be made takes the policy object and its rules down with it: the
// snapshot covers all of these tables.
TEST_F(PolicyStoreTest, AddPolicyForAMissingObjectStoresNothing) {
  const std::string before = snapshot();
  KXBPolicy policy;
  policy.rules = Rules{{"a", "1"}};
  policy.assignments = KXBPolicyAssignmentMap{{KXBGUID(7, 7), 0}};
  KXBGUID id;
  EXPECT_EQ(local.addPolicy(&id, policy), PolicyCode::kInvalidParameters);
  EXPECT_NE(std::string(getErrorMessage()).find("can't assign policy: object with id:"), std::string::npos);
  EXPECT_TRUE(id.isValid());  // the id stays the caller's, though nothing was stored
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PolicyStoreTest, SetPolicyTable) {
  const KXBGUID container = makeObject();
  struct Case {
    const char* what;
    // A field the change leaves unspecified keeps its stored value, while specified rules replace
    // the whole set: {a, b} with {c} given leaves only c, and an empty map leaves none.
    std::function<void(KXBPolicy&)> change;  // on a record with only the id
    int result;
    const char* name;         // stored afterwards
    const char* description;
    Rules rules;
  } cases[] = {
      {"only a new name", [](KXBPolicy& p) { p.name = "renamed"; }, 0, "renamed", "kept", {{"a", "1"}, {"b", "2"}}},
      {"new rules", [](KXBPolicy& p) { p.rules = Rules{{"c", "3"}}; }, 0, "original", "kept", {{"c", "3"}}},
      {"empty rules", [](KXBPolicy& p) { p.rules = Rules{}; }, 0, "original", "kept", {}},
      {"no id", [](KXBPolicy& p) { p.id = KXBOptionalProperty<KXBGUID>(); }, PolicyCode::kInvalidParameters,
       "original", "kept", {{"a", "1"}, {"b", "2"}}},
      // Nothing has the id: the load fails first, as an internal error.
      {"unknown id", [](KXBPolicy& p) { p.id = KXBGUID(5, 5); }, PolicyCode::kInternal, "original", "kept",
       {{"a", "1"}, {"b", "2"}}},
      {"an object that is no policy", [&](KXBPolicy& p) { p.id = container; p.name = "x"; p.rules = Rules{{"z", "9"}}; },
       PolicyCode::kNoPolicy, "original", "kept", {{"a", "1"}, {"b", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new policy for every case, so no case sees the changes of the one before.
    KXBPolicy made;
    made.name = "original";
    made.description = "kept";
    made.rules = Rules{{"a", "1"}, {"b", "2"}};
    KXBGUID id;
    ASSERT_EQ(local.addPolicy(&id, made), 0);
    KXBPolicy change;
    change.id = id;
    c.change(change);
    EXPECT_EQ(local.setPolicy(change), c.result) << getErrorMessage();
    KXBPolicy read;
    // Reads by the original id and not change.id, so the cases that fail also prove that this
    // policy was left alone.
    ASSERT_EQ(local.getPolicy(&read, id), 0);
    EXPECT_EQ(read.name.get(), c.name);
    EXPECT_EQ(read.description.get(), c.description);
    EXPECT_EQ(read.rules.get(), c.rules);
    // A policy with no rule rows reads back with its rules unspecified, not as a specified empty
    // map.
    EXPECT_EQ(read.rules.isSpecified(), !c.rules.empty());
  }
  // The last case tried to give the container a rule z; the refusal must leave no such row.
  EXPECT_EQ(policyRuleRows(container), 0);
}

TEST_F(PolicyStoreTest, SetPolicyRegeneratesTheAssignedObjects) {
  const KXBGUID object = makeObject();
  const KXBGUID policy = makePolicy({{"a", "1"}});
  assign(object, {{policy, 0}});
  KXBPolicy change;
  change.id = policy;
  change.rules = Rules{{"a", "2"}};
  // No call to regenerate follows: setPolicy itself recomputes the objects the policy is assigned
  // to, here from 1 to 2.
  ASSERT_EQ(local.setPolicy(change), 0) << getErrorMessage();
  EXPECT_EQ(effective(object), (Effective{{"a", {"2", 0}}}));
}

TEST_F(PolicyStoreTest, AssignmentsKeepTheirOrderAndAppend) {
  const KXBGUID object = makeObject();
  // All three set the same name, so the merged value shows which assignment won.
  const KXBGUID a = makePolicy({{"x", "a"}}), b = makePolicy({{"x", "b"}}), c = makePolicy({{"x", "c"}});
  assign(object, {{c, 0}, {a, 1}, {b, 0}});
  KXBObjectToPolicyAssignmentList list{{KXBGUID(9, 9), 0}};  // appended to, not cleared
  ASSERT_EQ(local.getPolicyAssignment(&list, object), 0);
  EXPECT_EQ(list, (KXBObjectToPolicyAssignmentList{{KXBGUID(9, 9), 0}, {c, 0}, {a, 1}, {b, 0}}));
  // Traced in list order: c fills x, a replaces it because its flag is 1, and b with flag 0 leaves
  // it alone.
  EXPECT_EQ(effective(object), (Effective{{"x", {"a", 1}}}));

  assign(object, {});
  // Needed because getPolicyAssignment appends; the old entries would otherwise hide an empty
  // answer.
  list.clear();
  ASSERT_EQ(local.getPolicyAssignment(&list, object), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(effective(object).empty());
  EXPECT_EQ(local.setPolicyAssignment(KXBGUID(3, 3), {{a, 0}}), PolicyCode::kInvalidParameters);
}

TEST_F(PolicyStoreTest, AssignmentsWithoutOrdinalComeFirstInTheOrderTheyWereMade) {
  // Made with their policies: no ordinal. The merge must not depend on how the database
  // happens to return rows of equal ordinal: the earlier one fills, the later (flag 0)
  // keeps off.
  const KXBGUID object = makeObject();
  // Round 0 stores x as 0; rounds 1 to 3 add later assignments with flag 0, so x must still be 0
  // after each of them.
  for (int round = 0; round < 4; ++round) {
    KXBPolicy policy;
    policy.rules = Rules{{"x", std::to_string(round)}};
    policy.assignments = KXBPolicyAssignmentMap{{object, 0}};
    KXBGUID id;
    ASSERT_EQ(local.addPolicy(&id, policy), 0) << getErrorMessage();
    EXPECT_EQ(effective(object), (Effective{{"x", {"0", 0}}})) << round;
  }
  KXBObjectToPolicyAssignmentList list;
  ASSERT_EQ(local.getPolicyAssignment(&list, object), 0);
  ASSERT_EQ(list.size(), 4u);
  // Checks the listing as well as the merge: the first entry must be the policy made in round 0.
  KXBPolicy first;
  ASSERT_EQ(local.getPolicy(&first, list[0].policy), 0);
  EXPECT_EQ(first.rules.get().at("x"), "0");
}

TEST_F(PolicyStoreTest, RemovePolicyIsAllOrNothingAndTakesRulesAndAssignments) {
  const KXBGUID object = makeObject();
  const KXBGUID kept = makePolicy({{"k", "1"}}), gone = makePolicy({{"g", "1"}});
  assign(object, {{kept, 0}, {gone, 0}});
  const std::string before = snapshot();
  // The valid policy comes first in the list, so its removal must be undone when the second id is
  // refused.
  EXPECT_EQ(local.removePolicy({gone, object}), PolicyCode::kNoPolicy);  // the object is no policy
  EXPECT_EQ(snapshot(), before);

  EXPECT_EQ(local.removePolicy({}), 0);
  ASSERT_EQ(local.removePolicy({gone}), 0) << getErrorMessage();
  EXPECT_EQ(policyRuleRows(gone), 0);
  KXBObjectToPolicyAssignmentList list;
  ASSERT_EQ(local.getPolicyAssignment(&list, object), 0);
  EXPECT_EQ(list, (KXBObjectToPolicyAssignmentList{{kept, 0}}));
  // The rule g is gone without a separate call, so the removal also regenerated the object it was
  // assigned to.
  EXPECT_EQ(effective(object), (Effective{{"k", {"1", 0}}}));
  KXBPolicy read;
  EXPECT_EQ(local.getPolicy(&read, gone), PolicyCode::kNoPolicy);
}

}  // namespace
}  // namespace KXB::testing
