// Node settings on a real database: what setHnSettings stores, what getHnSettings
// gives back, failures that commit nothing, and concurrent writers of one name.
#include <gtest/gtest.h>

#include <thread>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBManagementNodeLocal.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mnrelay/HNsettings.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

using Settings = std::map<std::string, std::string>;

class KXBManagementNodeLocalTest : public ::testing::Test {
 protected:
  // What getHnSettings gives for the node into an empty map; fails the test on error.
  Settings stored(const KXBEID& node) {
    Settings s;
    EXPECT_EQ(local.getHnSettings(node, &s), 0);
    return s;
  }

  // Rows of the node, counted in the table itself.
  static int rowCount(const KXBEID& node) {
    KXBRdbmsTran tran;
    HNsettings row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.node) == guidToRDBMSGuid(node));
    int n = 0;
    while (cursor.Fetch()) ++n;
    return n;
  }

  KXBTestDatabase db;
  KXBManagementNodeLocal local{KXBAccessProviderSP(), 60};
  const KXBEID nodeA{0x1111, 0xA};
  const KXBEID nodeB{0x2222, 0xB};
};

TEST_F(KXBManagementNodeLocalTest, SetInsertsNewNamesUpdatesKnownOnesAndKeepsTheRest) {
  ASSERT_EQ(local.setHnSettings(nodeA, {{"cpu", "4"}, {"ram", "8G"}}), 0);
  ASSERT_EQ(local.setHnSettings(nodeB, {{"cpu", "16"}}), 0);
  ASSERT_EQ(local.setHnSettings(nodeA, {{"cpu", "6"}, {"disk", "1T"}, {"Cpu", "case differs"}}), 0);

  EXPECT_EQ(stored(nodeA), (Settings{{"Cpu", "case differs"}, {"cpu", "6"}, {"disk", "1T"}, {"ram", "8G"}}));
  EXPECT_EQ(stored(nodeB), (Settings{{"cpu", "16"}}));
  EXPECT_EQ(rowCount(nodeA), 4);
}

TEST_F(KXBManagementNodeLocalTest, EmptyMapStoresNothingAndSucceeds) {
  EXPECT_EQ(local.setHnSettings(nodeA, {}), 0);
  EXPECT_EQ(rowCount(nodeA), 0);
}

TEST_F(KXBManagementNodeLocalTest, GetKeepsTheCallersEntriesAndOverwritesTheNodesNames) {
  ASSERT_EQ(local.setHnSettings(nodeA, {{"cpu", "4"}}), 0);
  Settings s{{"cpu", "old"}, {"mine", "kept"}};
  EXPECT_EQ(local.getHnSettings(nodeA, &s), 0);
  EXPECT_EQ(s, (Settings{{"cpu", "4"}, {"mine", "kept"}}));

  Settings untouched{{"x", "y"}};
  EXPECT_EQ(local.getHnSettings(nodeB, &untouched), 0);  // no rows
  EXPECT_EQ(untouched, (Settings{{"x", "y"}}));
}

TEST_F(KXBManagementNodeLocalTest, NullValueReadsAsEmpty) {
  {
    KXBRdbmsTran tran;
    HNsettings row;
    row.node = guidToRDBMSGuid(nodeA);
    row.name = "unset";
    tran->Insert(row);  // value never assigned: NULL
    tran.commit();
  }
  EXPECT_EQ(stored(nodeA), (Settings{{"unset", ""}}));
}

TEST_F(KXBManagementNodeLocalTest, FailureAtTheThirdPairCommitsNothing) {
  ASSERT_EQ(local.setHnSettings(nodeA, {{"a", "before"}}), 0);
  // Names go in ascending order; the third is longer than the column allows.
  Settings s{{"a", "1"}, {"b", "2"}, {"c" + std::string(300, 'x'), "3"}, {"d", "4"}};
  clearErrorMessage();
  EXPECT_EQ(local.setHnSettings(nodeA, s), -1);
  EXPECT_STRNE(getErrorMessage(), "");
  EXPECT_EQ(stored(nodeA), (Settings{{"a", "before"}}));
}

TEST_F(KXBManagementNodeLocalTest, DatabaseUnreachableGivesMinusOne) {
  KXBRdbmsPool::instance().reset();
  Settings s{{"kept", "1"}};
  EXPECT_EQ(local.getHnSettings(nodeA, &s), -1);
  EXPECT_EQ(s, (Settings{{"kept", "1"}}));
  EXPECT_EQ(local.setHnSettings(nodeA, {{"a", "1"}}), -1);
  KXBRdbmsPool::instance().configure(db.settings());
}

TEST_F(KXBManagementNodeLocalTest, ConcurrentWritersOfOneNameLeaveOneRow) {
  constexpr int kThreads = 8, kRounds = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      KXBManagementNodeLocal mine(KXBAccessProviderSP(), 60);
      for (int i = 0; i < kRounds; ++i)
        if (mine.setHnSettings(nodeA, {{"shared", std::to_string(t)}}) != 0) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(rowCount(nodeA), 1);
  EXPECT_EQ(stored(nodeA).size(), 1u);
}

TEST_F(KXBManagementNodeLocalTest, ACallersTransactionAroundASetAndAGetCommitsBoth) {
  // The get's own transaction only reads and does not commit; joined into the caller's,
  // that must not roll back the set before it.
  Settings read;
  {
    KXBRdbmsTran outer;
    ASSERT_EQ(local.setHnSettings(nodeA, {{"cpu", "4"}}), 0);
    ASSERT_EQ(local.getHnSettings(nodeA, &read), 0);
    EXPECT_NO_THROW(outer.commit());
  }
  EXPECT_EQ(read, (Settings{{"cpu", "4"}}));
  EXPECT_EQ(stored(nodeA), (Settings{{"cpu", "4"}}));

  // A set that failed inside the caller's transaction still fails the whole.
  {
    KXBRdbmsTran outer;
    ASSERT_EQ(local.setHnSettings(nodeA, {{"cpu", "6"}}), 0);
    ASSERT_EQ(local.setHnSettings(nodeA, {{std::string(300, 'x'), "too long a name"}}), -1);
    EXPECT_THROW(outer.commit(), AException);
  }
  EXPECT_EQ(stored(nodeA), (Settings{{"cpu", "4"}}));
}

TEST_F(KXBManagementNodeLocalTest, LookupAnswersAtOnceAndTouchesNothing) {
  std::list<KXBHNLookupInfoType> list(3);
  EXPECT_EQ(local.hnLookup(&list), 0);
  EXPECT_EQ(local.hnLookupImpl(&list), 0);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(local.parameter(), 60);
}

}  // namespace
}  // namespace KXB
