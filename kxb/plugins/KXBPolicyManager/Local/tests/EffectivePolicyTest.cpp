// Effective policies: the merge with its override flag, inheritance down the objects
// tree (by parent link and by tree rows), and walks that meet the same object twice.
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "kxb/KXBException.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/PolicyTestFixture.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"

namespace KXB::testing {
namespace {

class EffectivePolicyTest : public PolicyTestFixture {};

TEST(EffectivePolicyMerge, MergeTable) {
  const struct Case {
    const char* what;
    Effective incoming;
    Effective target;
    Effective merged;
  } cases[] = {
      {"new names are added with their flags", {{"a", {"1", 0}}, {"b", {"2", 1}}}, {},
       {{"a", {"1", 0}}, {"b", {"2", 1}}}},
      {"flag 0 keeps the value in place", {{"a", {"new", 0}}}, {{"a", {"old", 1}}}, {{"a", {"old", 1}}}},
      {"a non-zero flag replaces value and flag", {{"a", {"new", 2}}}, {{"a", {"old", 0}}}, {{"a", {"new", 2}}}},
      {"names only in place stay", {{"b", {"2", 1}}}, {{"a", {"1", 0}}}, {{"a", {"1", 0}}, {"b", {"2", 1}}}},
      {"nothing incoming", {}, {{"a", {"1", 0}}}, {{"a", {"1", 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effective target = c.target;
    KXBPolicyMLocal::mergePolicies(c.incoming, target);
    EXPECT_EQ(target, c.merged);
  }
  // A list merges in its order: the first fills, later ones replace only with a flag.
  Effective target;
  KXBPolicyMLocal::mergePolicies(
      KXBPolicyMLocal::RuleMapList{{{"x", {"first", 0}}}, {{"x", {"second", 0}}}, {{"y", {"third", 0}}}}, target);
  EXPECT_EQ(target, (Effective{{"x", {"first", 0}}, {"y", {"third", 0}}}));
}

TEST_F(EffectivePolicyTest, ThreeLevelsInheritWithTheirFlags) {
  const KXBGUID node = makeObject(1, getGlobalScope());
  const KXBGUID container = makeObject(2, node);
  const KXBGUID bare = makeObject(2, node);  // no assignments of its own
  assign(getGlobalScope(), {{makePolicy({{"forced", "global"}, {"default", "global"}}), 1}});
  // forced: flag 1 from the global scope overrides below; default: flag 0 at the node.
  assign(node, {{makePolicy({{"default", "node"}, {"forced", "node"}}), 0}});
  assign(container, {{makePolicy({{"default", "container"}, {"own", "container"}}), 0}});

  EXPECT_EQ(effective(getGlobalScope()), (Effective{{"default", {"global", 1}}, {"forced", {"global", 1}}}));
  // The global scope's flag-1 values override the node's own.
  EXPECT_EQ(effective(node), (Effective{{"default", {"global", 1}}, {"forced", {"global", 1}}}));
  EXPECT_EQ(effective(container),
            (Effective{{"default", {"global", 1}}, {"forced", {"global", 1}}, {"own", {"container", 0}}}));
  EXPECT_EQ(effective(bare), effective(node));

  // A flag-0 parent rule applies only where the child has none; the change at the global
  // scope recomputes everything below it.
  assign(getGlobalScope(), {{makePolicy({{"default", "global"}}), 0}});
  EXPECT_EQ(effective(node), (Effective{{"default", {"node", 0}}, {"forced", {"node", 0}}}));
  EXPECT_EQ(effective(container),
            (Effective{{"default", {"container", 0}}, {"forced", {"node", 0}}, {"own", {"container", 0}}}));
  EXPECT_EQ(effective(bare), effective(node));
}

TEST_F(EffectivePolicyTest, EachAssignmentMergesWithItsOwnFlag) {
  // One policy assigned twice is two maps, each with its assignment's flag; a policy
  // without rules adds nothing, whatever its flag.
  const KXBGUID object = makeObject();
  const KXBGUID p = makePolicy({{"x", "p"}, {"y", "p"}}), q = makePolicy({{"x", "q"}}), none = makePolicy({});
  assign(object, {{p, 0}, {none, 1}, {q, 1}, {p, 1}});
  EXPECT_EQ(effective(object), (Effective{{"x", {"p", 1}}, {"y", {"p", 1}}}));
  assign(object, {{p, 0}, {q, 1}, {none, 1}});
  EXPECT_EQ(effective(object), (Effective{{"x", {"q", 1}}, {"y", {"p", 0}}}));
}

TEST_F(EffectivePolicyTest, TheObjectsTreeReachesChildrenButNotThoseOfTypeSix) {
  const KXBGUID top = makeObject(1);             // parent column NULL: under the global scope
  const KXBGUID treeChild = makeObject(2);
  const KXBGUID skipped = makeObject(6);
  linkInTree(getGlobalScope(), top);
  linkInTree(top, treeChild);
  linkInTree(top, skipped);
  assign(getGlobalScope(), {{makePolicy({{"a", "1"}}), 0}});
  EXPECT_EQ(effective(top), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(effective(treeChild), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(stored(skipped).first, KXBGUID());
}

TEST_F(EffectivePolicyTest, AWalkThatMeetsAnObjectAgainEnds) {
  // a and b are each other's children in the objects tree, and b is also a's child by
  // its parent link: broken data, which must not loop.
  const KXBGUID a = makeObject(1);
  const KXBGUID b = makeObject(2, a);
  linkInTree(a, b);
  linkInTree(b, a);
  assign(a, {{makePolicy({{"a", "1"}}), 1}});
  EXPECT_EQ(effective(b), (Effective{{"a", {"1", 1}}}));
  EXPECT_EQ(local.generateEffectivePolicy(a), 0) << getErrorMessage();
}

TEST_F(EffectivePolicyTest, ASaveGivesANewPendingVersion) {
  const KXBGUID object = makeObject();
  ASSERT_EQ(local.generateEffectivePolicy(object), 0) << getErrorMessage();
  const auto [first, firstCount] = stored(object);
  ASSERT_TRUE(first.isValid());
  EXPECT_EQ(firstCount, 0);
  ASSERT_EQ(local.generateEffectivePolicy(object), 0);
  EXPECT_NE(stored(object).first, first);
  EXPECT_EQ(local.generateEffectivePolicy(KXBGUID(8, 8)), PolicyCode::kNoObject);
}

TEST_F(EffectivePolicyTest, GetEffectivePolicyAnswersTheStoredRules) {
  const KXBGUID node = makeObject(1);
  const KXBGUID policy = makePolicy({{"a", "1"}});
  assign(node, {{policy, 0}});
  // getEffectivePolicy answers what was stored, as rule name to value.
  std::map<std::string, std::string> rules;
  ASSERT_EQ(local.getEffectivePolicy(&rules, node), 0);
  EXPECT_EQ(rules, (Rules{{"a", "1"}}));
}

// The mirror deletes a container while a computation over its node runs: the
// computation's reads (its snapshot) still show the container, the rows no longer do. The
// computation leaves it out instead of failing on the foreign key, and an assignment to
// it is refused as one to an object that does not exist.
TEST_F(EffectivePolicyTest, AnObjectDeletedDuringAComputationIsLeftOut) {
  const KXBGUID node = makeObject(1, getGlobalScope());
  const KXBGUID gone = makeObject(2, node), kept = makeObject(2, node);
  const KXBGUID policy = makePolicy({{"a", "1"}});
  const auto deleteElsewhere = [](const KXBGUID& object) {
    std::thread([&] {
      KXBRdbmsTran other;
      BaseObject row;
      row.id = guidToRDBMSGuid(object);
      other->Delete(row);
      other.commit();
    }).join();
  };
  const auto beginSnapshot = [](KXBRdbmsTran& tran) {
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id)});
    while (cursor.Fetch()) {
    }
  };
  {
    KXBRdbmsTran tran;
    beginSnapshot(tran);
    deleteElsewhere(gone);
    KXBPolicyMLocal::savePolicyAssignments(tran, node, {{policy, 0}});
    tran.commit();
  }
  EXPECT_EQ(effective(node), (Effective{{"a", {"1", 0}}}));
  EXPECT_EQ(effective(kept), (Effective{{"a", {"1", 0}}}));
  EXPECT_FALSE(stored(gone).first.isValid());

  KXBRdbmsTran tran;
  beginSnapshot(tran);
  deleteElsewhere(kept);
  try {
    KXBPolicyMLocal::savePolicyAssignments(tran, kept, {{policy, 0}});
    ADD_FAILURE() << "an assignment to a deleted object was stored";
  } catch (const KXBException& e) {
    EXPECT_EQ(e.code(), PolicyCode::kInvalidParameters);
  }
}

// The rows a computation from the global scope reads grow as the objects it computes, with
// the server's statistics of a tree it has held a while (containers below two nodes:
// thousands of children a parent). Rows read per object, for each size of the tree, within
// 1.5 of the smallest tree's.
TEST_F(EffectivePolicyTest, RowsReadPerObjectStayAsTheTreeGrows) {
  const KXBGUID nodes[] = {makeObject(1, getGlobalScope()), makeObject(1, getGlobalScope())};
  struct Size {
    std::size_t containers;
    double rowsPerObject = 0;
  } sizes[] = {{1000}, {6000}};
  std::size_t made = 0;
  for (Size& size : sizes) {
    SCOPED_TRACE(size.containers);
    {
      KXBRdbmsTran tran;
      BaseObject row;
      row.type = 2;
      for (; made < size.containers; ++made) {
        KXBGUID id;
        id.generate();
        row.id = guidToRDBMSGuid(id);
        row.parent = guidToRDBMSGuid(nodes[made % 2]);
        tran->Insert(row);
      }
      tran.commit();
      ASVStr table, operation, kind, text;
      ASCursor analyze(*tran, "ANALYZE TABLE BaseObject", {}, {&table, &operation, &kind, &text});
      while (analyze.Fetch()) {
      }
    }
    KXBRdbmsTran tran;  // the computation joins it, so this connection counts its reads
    const auto rowsRead = [&] {
      ASInt64 read;
      ASCursor cursor(*tran, "SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME IN "
                             "('HANDLER_READ_FIRST', 'HANDLER_READ_KEY', 'HANDLER_READ_NEXT', 'HANDLER_READ_RND_NEXT')",
                      {}, {&read});
      return cursor.Fetch() ? static_cast<double>(read.Get()) : -1;
    };
    const double before = rowsRead();
    KXBPolicyMLocal::generateEffectivePolicy(tran, getGlobalScope());
    size.rowsPerObject = (rowsRead() - before) / static_cast<double>(size.containers + 3);
    // Not committed: the next size starts from no stored effective policy either.
  }
  EXPECT_LE(sizes[1].rowsPerObject, 1.5 * sizes[0].rowsPerObject)
      << sizes[0].rowsPerObject << " rows an object at " << sizes[0].containers << " containers";
}

// A change waits for the computation in progress however long that takes, past the
// server's lock wait timeout (1 s here), as a change queued behind another always did,
// and is then stored. The computation in progress is a transaction that holds the
// computations' lock row; it ends once the change has begun a second wait for it (a new
// wait start of its transaction), or has given up.
TEST_F(EffectivePolicyTest, AChangeWaitsForTheComputationInProgressPastTheLockWaitTimeout) {
  const KXBGUID object = makeObject();
  const KXBGUID policy = makePolicy({{"zone", "waited"}});
  std::promise<void> held, release;
  std::thread computing([&] {
    KXBRdbmsTran tran;
    tran->Execute("SELECT id FROM PolicyComputationLock WHERE id = 1 FOR UPDATE");
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();

  KXBRdbmsTran change;  // the change joins it, on a connection that waits 1 s for a lock
  change->Execute("SET SESSION innodb_lock_wait_timeout = 1");
  const ASInt64 connection(static_cast<long long>(change->ConnectionId()));
  std::atomic<bool> changed{false};
  std::thread watcher([&] {
    KXBRdbmsTran tran;
    std::optional<long long> first;
    while (!changed.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the server's list is redone after 100 ms
      ASInt64 started;
      ASCursor cursor(*tran, "SELECT UNIX_TIMESTAMP(trx_wait_started) FROM information_schema.INNODB_TRX "
                             "WHERE trx_mysql_thread_id = ? AND trx_state = 'LOCK WAIT'",
                      {&connection}, {&started});
      if (!cursor.Fetch()) continue;
      if (!first) first = started.Get();
      else if (started.Get() != *first) break;
    }
    release.set_value();
  });
  const int result = local.setPolicyAssignment(object, {{policy, 0}});
  changed = true;
  watcher.join();
  computing.join();
  ASSERT_EQ(result, 0) << getErrorMessage();
  change.commit();
  EXPECT_EQ(effective(object), (Effective{{"zone", {"waited", 0}}}));
}

}  // namespace
}  // namespace KXB::testing
