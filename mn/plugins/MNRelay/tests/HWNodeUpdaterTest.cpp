// The hardware-node updater: first and later refreshes, the address a node was first
// known by, the missing physical root, and the synchronisation rule (the host's set is
// the truth; samples stay; removed objects take their subtrees along).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KXBHWNUpdaterSQL.h"
#include "kxb/KXBEnv.h"
#include "kxb/Debug.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXGEnv.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {
namespace {

using IdSet = std::set<KXBEID, KXBEnvIDComparator>;

// Builds a hardware-node environment with status 6 and no parent. Each address gets the mask
// 255.255.255.0. With an empty list setAddresses is not called at all, so the node reports no
// address property instead of an empty list.
KXBEnv makeNode(const KXBEID& id, std::vector<std::string> addresses = {}, const char* name = "node") {
  KXBVEnvConfig config;
  config.setName(KXBOptionalProperty<std::string>(name));
  std::vector<KXBIPAddress> list;
  for (auto& a : addresses) list.emplace_back(a, "255.255.255.0");
  if (!addresses.empty()) config.setAddresses(KXBEnvConfig::AddressList(list));
  config.setOS(KXBOS("Linux", "rhel", nullptr, nullptr));
  return KXBEnv(KXBEnv::type, id, EID_INVALID, KXBEnvStatus(6), std::move(config));
}

// Looks the row up by id in a transaction of its own, so a test sees what the updater has
// committed. No row gives nullopt, which the tests use as the proof of removal.
std::optional<BaseObject> object(const KXBEID& id) {
  KXBRdbmsTran tran;
  BaseObject o;
  ASCursor cursor(*tran, o);
  cursor.Filter().Where(o.Attr(o.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch()) return std::nullopt;
  return o;
}

std::optional<Environment> environment(const KXBEID& id) {
  KXBRdbmsTran tran;
  Environment e;
  ASCursor cursor(*tran, e);
  cursor.Filter().Where(e.Attr(e.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch()) return std::nullopt;
  return e;
}

// Writes the BaseObject and the Environment row under one id, whatever the type, so that a sync
// test can check that both disappear. The commit makes them visible to the updater, which works in
// other transactions.
void addChild(const KXBEID& id, const KXBEID& parent, int type) {
  KXBRdbmsTran tran;
  BaseObject o;
  o.id = guidToRDBMSGuid(id);
  o.type = type;
  o.parent = guidToRDBMSGuid(parent);
  tran->Insert(o);
  Environment e;
  e.id = o.id.Get();
  tran->Insert(e);
  tran.commit();
}

// googletest builds a new fixture for each test. db is declared before updater, so the database is
// set up first and outlives the updater.
class HWNodeUpdaterTest : public ::testing::Test {
 protected:
  KXBTestDatabase db;
  KXBHWNodeUpdaterSQL updater;
  const KXBEID node{0x60, 1};
};

TEST_F(HWNodeUpdaterTest, AFirstRefreshWritesAndLinksALaterOneUpdatesInPlace) {
  ASSERT_EQ(updater.insert(makeNode(node, {"10.0.0.1"})), 0);
  auto o = object(node);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->type.Get(), 1);
  EXPECT_EQ(rdbmsGuidToGuid(o->parent.Get()), KXBSchema::physicalRootId());
  auto e = environment(node);
  ASSERT_TRUE(e);
  // Value and presence are checked apart: the column must hold a real 0, not NULL.
  EXPECT_EQ(e->disabled.Get(), 0);
  EXPECT_TRUE(e->disabled.IsNotNull());
  EXPECT_TRUE(e->vtTypeId.IsNotNull());
  EXPECT_TRUE(e->osInfoId.IsNotNull());
  EXPECT_EQ(e->status.Get(), 6);
  EXPECT_EQ(e->addresses.Get(), "10.0.0.1");

  ASSERT_EQ(updater.update(makeNode(node, {"10.0.0.1"}, "renamed")), 0);
  o = object(node);
  EXPECT_EQ(o->name.Get(), "renamed");
  EXPECT_EQ(rdbmsGuidToGuid(o->parent.Get()), KXBSchema::physicalRootId());  // not moved
}

// Each case inserts a node with the stored addresses, refreshes it with the reported ones and
// compares the joined column.
TEST_F(HWNodeUpdaterTest, TheAddressANodeWasFirstKnownByStaysFirst) {
  struct Case {
    std::vector<std::string> stored, reported;
    const char* expected;
  };
  const Case cases[] = {
      {{"10.0.0.2", "10.0.0.1"}, {"10.0.0.1", "10.0.0.2"}, "10.0.0.2,10.0.0.1"},
      {{"10.0.0.2", "10.0.0.1"}, {"10.0.0.1", "10.0.0.3"}, "10.0.0.1,10.0.0.3"},
      {{}, {"10.0.0.1", "10.0.0.2"}, "10.0.0.1,10.0.0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_EQ(updater.insert(makeNode(node, c.stored)), 0);
    ASSERT_EQ(updater.update(makeNode(node, c.reported)), 0);
    EXPECT_EQ(environment(node)->addresses.Get(), c.expected);
    // Without the removal the next insert would find this case's addresses as the stored ones.
    ASSERT_EQ(updater.remove(node), 0);
  }
}

TEST_F(HWNodeUpdaterTest, WithoutAPhysicalRootNothingIsWritten) {
  {
    KXBRdbmsTran tran;
    BaseObject root;
    root.id = guidToRDBMSGuid(KXBSchema::physicalRootId());
    tran->Delete(root);
    tran.commit();
  }
  // The refresh has to fail as a whole: no node row may be left without a parent.
  EXPECT_EQ(updater.insert(makeNode(node)), -1);
  EXPECT_FALSE(object(node));
}

TEST_F(HWNodeUpdaterTest, ANodeComesBackAfterSyncAndAMissingEnvironmentRowIsWrittenAgain) {
  ASSERT_EQ(updater.insert(makeNode(node)), 0);
  // With an invalid id the set names the hardware nodes to keep. Id 99 was never inserted, so the
  // set is not empty but leaves node out, and node goes.
  ASSERT_EQ(updater.sync(EID_INVALID, IdSet{KXBEID(0x60, 99)}), 0);
  EXPECT_FALSE(object(node));
  EXPECT_EQ(updater.insert(makeNode(node)), 0);
  EXPECT_TRUE(environment(node));
  {
    KXBRdbmsTran tran;
    Environment e;
    // Only the Environment row is deleted. The BaseObject row stays, so the update meets a known
    // node whose second row is missing and has to write it anew.
    ASDeleter(*tran, e).Where(e.Attr(e.id) == guidToRDBMSGuid(node)).Execute();
    tran.commit();
  }
  EXPECT_EQ(updater.update(makeNode(node)), 0);
  EXPECT_TRUE(environment(node));
}

// The tree is node with kept, dropped, vm and sample, grandchild below dropped, and otherChild
// below other. Each case builds it, syncs once and checks both lists.
TEST_F(HWNodeUpdaterTest, SyncKeepsWhatTheHostReportsAndNeverTouchesSamples) {
  const KXBEID other(0x60, 2), kept(0x60, 10), dropped(0x60, 11), vm(0x60, 12), sample(0x60, 13),
      grandchild(0x60, 14), otherChild(0x60, 15);
  // validId chooses the scope: true syncs the children of node, false syncs the hardware nodes
  // themselves.
  struct Case {
    const char* what;
    bool validId;
    IdSet keep;
    std::vector<KXBEID> gone, stay;
  };
  // In the first case dropped and vm are not in the set and go, and grandchild goes with dropped;
  // sample stays although it is not listed. In the third, dropped stays because its node is kept.
  // In the last, even sample goes, as part of its node's subtree.
  const Case cases[] = {
      {"node, some kept", true, IdSet{kept}, {dropped, vm, grandchild}, {node, kept, sample, other, otherChild}},
      {"node, none kept", true, IdSet{}, {kept, dropped, vm, grandchild}, {node, sample, other, otherChild}},
      {"nodes, one kept", false, IdSet{node}, {other, otherChild}, {node, kept, dropped, vm, sample, grandchild}},
      {"nodes, none kept", false, IdSet{}, {node, other, kept, sample, grandchild, otherChild}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(updater.insert(makeNode(node)), 0);
    ASSERT_EQ(updater.insert(makeNode(other)), 0);
    addChild(kept, node, 2);
    addChild(dropped, node, 2);
    addChild(vm, node, 3);
    // Type 10 marks the sample, the one child of node that a sync of its children leaves alone.
    addChild(sample, node, 10);
    addChild(grandchild, dropped, 2);
    addChild(otherChild, other, 3);
    ASSERT_EQ(updater.sync(c.validId ? node : EID_INVALID, c.keep), 0);
    for (const KXBEID& id : c.gone) EXPECT_FALSE(object(id)) << id.toString();
    for (const KXBEID& id : c.stay) EXPECT_TRUE(object(id)) << id.toString();
    for (const KXBEID& id : c.gone) EXPECT_FALSE(environment(id)) << id.toString();
    ASSERT_EQ(updater.sync(EID_INVALID, IdSet{}), 0);  // a clean mirror for the next case
  }
}

// What the updaters' type checks report.
std::string gAbortComponent, gAbortFunction;
// Returns instead of ending the process, so refreshHWNode can go on to its -1. A plain function
// has no state of its own, hence the globals.
void recordAbort(const char* component, const char*, int, const char* function, const char*) {
  gAbortComponent = component;
  gAbortFunction = function;
}

TEST_F(HWNodeUpdaterTest, AnEnvironmentOfAnotherTypeIsAFailedCheckAndWritesNothing) {
  const AbortHandler previous = setAbortHandler(&recordAbort);
  KXBEnv container = makeNode(node);
  // Only the type differs from a node that would be accepted, so the failure comes from the type
  // check.
  container.setType(KXG::KXGEnv::type);
  EXPECT_EQ(updater.refreshHWNode(container), -1);
  setAbortHandler(previous);
  EXPECT_EQ(gAbortComponent, "MNRelay");
  EXPECT_EQ(gAbortFunction, "refreshHWNode");
  EXPECT_FALSE(object(node));
}

TEST(HWNodeUpdaterRegistration, RegisteringReplacesAndRemovingLeavesNoEntry) {
  KXBEnvFactory& factory = *KXBEnvFactory::getInstance();
  registerHWNodeUpdater();
  // Holding first keeps the old object alive during the second registration; otherwise the new one
  // could get the same address and the comparison would prove nothing.
  KXBEnvUpdaterSP first = factory.getEnvUpdater(KXBEnv::type);
  ASSERT_TRUE(first);
  registerHWNodeUpdater();
  EXPECT_NE(factory.getEnvUpdater(KXBEnv::type), first);
  first.reset();
  removeHWNodeUpdater();
  EXPECT_FALSE(factory.getEnvUpdater(KXBEnv::type));
}

}  // namespace
}  // namespace KXB
