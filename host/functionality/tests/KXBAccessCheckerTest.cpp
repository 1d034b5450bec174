// Access checks against the rights table of a real database.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/ObjectRight.h"

namespace {

using KXB::KXBAccessChecker;

// A uid that is not the test's own (the test may run as root or as anyone else).
uid_t otherUid() {
  // A run as uid 4242 gets 4243 and a run as any other uid gets 4242, so the result differs from
  // geteuid() in both branches.
  return geteuid() == 4242 ? 4243 : 4242;
}

// Writes one rights row in a transaction of its own, committed before the return, so the checks
// that follow find it. The sid goes through securityIdOf, so the row carries the "uid:<number>"
// form, for example "uid:4242".
void grant(uid_t uid, const KXB::KXBGUIDBase& object, int right) {
  KXB::KXBRdbmsTran tran;
  ObjectRight row;
  row.sid = KXBAccessChecker::securityIdOf(uid);
  row.object = KXB::guidToRDBMSGuid(object);
  row.rightId = right;
  tran->Insert(row);
  tran.commit();
}

class KXBAccessCheckerTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this member is constructed before every test body
  // and destroyed after it. The check made before any grant relies on finding no row left by
  // another test.
  KXB::KXBTestDatabase database_;
};

TEST_F(KXBAccessCheckerTest, SecurityIdIsTheUidInDecimal) {
  EXPECT_EQ("uid:1000", KXBAccessChecker::securityIdOf(1000));
  EXPECT_EQ("uid:0", KXBAccessChecker::securityIdOf(0));
}

TEST_F(KXBAccessCheckerTest, HostsOwnUserHoldsEveryRightWithoutRows) {
  // No grant comes first, so success can't come from a row this test wrote. accessCheck answers 0
  // when the right is held.
  const auto checker = KXBAccessChecker::getClientContext(geteuid());
  EXPECT_EQ(0, checker.accessCheck(KXB::getGlobalScope(), 126));
  EXPECT_EQ(0, checker.accessCheck(KXB::KXBSchema::physicalRootId(), 9999));
}

TEST_F(KXBAccessCheckerTest, UnknownClientHoldsNoRight) {
  // The row exists for the very object and right checked below, but for another client. A context
  // without a uid has an empty security id and must not profit from it.
  grant(otherUid(), KXB::getGlobalScope(), 128);
  const auto checker = KXBAccessChecker::getClientContext(std::nullopt);
  EXPECT_TRUE(checker.securityId().empty());
  EXPECT_NE(0, checker.accessCheck(KXB::getGlobalScope(), 128));
}

TEST_F(KXBAccessCheckerTest, GrantedRightHoldsOnTheObjectAndBelowOnlyForThatRightAndClient) {
  const uid_t client = otherUid();
  const auto checker = KXBAccessChecker::getClientContext(client);
  // Refused before the grant, so the success in the first case below is due to the row.
  EXPECT_NE(0, checker.accessCheck(KXB::getGlobalScope(), 128)) << "no row yet";

  grant(client, KXB::getGlobalScope(), 128);
  const struct {
    const char* what;
    uid_t uid;
    KXB::KXBGUID object;
    int right;
    bool granted;
  } cases[] = {
      {"the granted right on the object", client, KXB::getGlobalScope(), 128, true},
      {"the right below the object", client, KXB::KXBSchema::physicalRootId(), 128, true},
      {"another right", client, KXB::getGlobalScope(), 127, false},
      {"another client", client + 1, KXB::getGlobalScope(), 128, false},
  };
  // Each case builds its own context because the uid varies. The result is reduced to zero or not
  // zero: the exact code of a refusal is not part of the rule.
  for (const auto& c : cases) {
    const auto check = KXBAccessChecker::getClientContext(c.uid);
    EXPECT_EQ(c.granted, check.accessCheck(c.object, c.right) == 0) << c.what;
  }
}

TEST_F(KXBAccessCheckerTest, RightOnALowerObjectDoesNotHoldAbove) {
  const uid_t client = otherUid();
  // The reverse of the case above where a right on the global scope reaches the physical root:
  // rights pass down the tree, not up.
  grant(client, KXB::KXBSchema::physicalRootId(), 128);
  const auto checker = KXBAccessChecker::getClientContext(client);
  EXPECT_EQ(0, checker.accessCheck(KXB::KXBSchema::physicalRootId(), 128));
  EXPECT_NE(0, checker.accessCheck(KXB::getGlobalScope(), 128));
}

TEST_F(KXBAccessCheckerTest, CheckInsideAnOpenTransactionLeavesItCommittable) {
  const uid_t client = otherUid();
  // Stays open while the check reads the rights table on the same thread. A refusal is an ordinary
  // answer and must not spoil the caller's transaction.
  KXB::KXBRdbmsTran outer;
  EXPECT_NE(0, KXBAccessChecker::getClientContext(client).accessCheck(KXB::getGlobalScope(), 128));
  EXPECT_NO_THROW(outer.commit());
}

}  // namespace
