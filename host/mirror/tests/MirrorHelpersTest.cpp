// The mirror's schema helpers: dictionaries give one id per text, removal takes whole
// subtrees, setting rows are replaced (and cleared by a list that was not given), and
// unspecified values become NULL.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorColumns.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorObjects.h"
#include "kxb/mirror/MirrorRows.h"
#include "kxb/mirror/MirrorSettings.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/VtType.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {
namespace {

using Text = KXBOptionalProperty<std::string>;

class MirrorHelpersTest : public ::testing::Test {
 protected:
  static void addObject(KXBRdbmsTran& tran, const KXBGUID& id, const KXBGUID& parent, int type = 2) {
    BaseObject o;
    o.id = guidToRDBMSGuid(id);
    o.type = type;
    o.parent = guidToRDBMSGuid(parent);
    tran->Insert(o);
    Environment e;
    e.id = o.id.Get();
    tran->Insert(e);
  }
  static bool exists(KXBRdbmsTran& tran, const KXBGUID& id) {
    BaseObject o;
    ASCursor cursor(*tran, o);
    cursor.Filter().Where(o.Attr(o.id) == guidToRDBMSGuid(id));
    return cursor.Fetch();
  }
  static std::vector<std::string> settings(KXBRdbmsTran& tran, const Guid& env, NetworkSettingType type) {
    NetworkSettings row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.owner) == env && row.Attr(row.kind) == static_cast<int>(type)).OrderBy(row.Attr(row.id));
    std::vector<std::string> out;
    while (cursor.Fetch()) out.push_back(row.value.Get());
    return out;
  }

  KXBTestDatabase db;
};

TEST_F(MirrorHelpersTest, DictionariesGiveOneIdPerTextAndKeepUnspecifiedApartFromEmpty) {
  KXBRdbmsTran tran;
  const int vt = gainVtTypeId(tran, "taluvenco");
  EXPECT_EQ(gainVtTypeId(tran, "taluvenco"), vt);
  EXPECT_NE(gainVtTypeId(tran, "hemiradix"), vt);
  EXPECT_NE(gainPlatformId(tran, "linux"), gainPlatformId(tran, "Linux"));  // byte-wise
  EXPECT_EQ(gainCpuArchitectureId(tran, "x86_64"), gainCpuArchitectureId(tran, "x86_64"));
  EXPECT_EQ(gainQosNameId(tran, "diskspace"), gainQosNameId(tran, "diskspace"));
  EXPECT_EQ(gainOfflineServiceNameId(tran, "ssh"), gainOfflineServiceNameId(tran, "ssh"));

  const int full = gainOSInfoId(tran, Text("linux"), Text("centos"), Text("7"), Text("x"));
  const int noFourth = gainOSInfoId(tran, Text("linux"), Text("centos"), Text("7"), Text());
  const int emptyFourth = gainOSInfoId(tran, Text("linux"), Text("centos"), Text("7"), Text(""));
  const int nothing = gainOSInfoId(tran, Text(), Text(), Text(), Text());
  EXPECT_EQ(std::set<int>({full, noFourth, emptyFourth, nothing}).size(), 4u);
  EXPECT_EQ(gainOSInfoId(tran, Text("linux"), Text("centos"), Text("7"), Text()), noFourth);
  EXPECT_EQ(gainOSInfoId(tran, Text("linux"), Text("centos"), Text("7"), Text("")), emptyFourth);
  EXPECT_EQ(gainOSInfoId(tran, Text(), Text(), Text(), Text()), nothing);
}

TEST_F(MirrorHelpersTest, OnlyCommittedIdsAreRememberedAndForgettingLooksAgain) {
  auto exists = [](int id) {
    KXBRdbmsTran tran;
    VtType row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == id);
    return cursor.Fetch();
  };
  int rolledBack = 0;
  {
    KXBMirrorDictionaryScope scope;
    KXBRdbmsTran tran;
    rolledBack = gainVtTypeId(tran, "hemiradix");
  }  // no commit: the row is gone, and so must its id be
  int kept = 0;
  {
    KXBMirrorDictionaryScope scope;
    KXBRdbmsTran tran;
    kept = gainVtTypeId(tran, "hemiradix");
    tran.commit();
    scope.commit();
  }
  EXPECT_TRUE(exists(kept));
  EXPECT_FALSE(exists(rolledBack));
  {
    // Remembered: the row's removal behind the dictionary's back goes unseen...
    KXBRdbmsTran tran;
    VtType row;
    ASDeleter(*tran, row).Where(row.Attr(row.id) == kept).Execute();
    EXPECT_EQ(gainVtTypeId(tran, "hemiradix"), kept);
    tran.commit();
  }
  forgetMirrorIds();  // ...until the memory is dropped, as after a failure
  KXBRdbmsTran tran;
  const int again = gainVtTypeId(tran, "hemiradix");
  tran.commit();
  EXPECT_NE(again, kept);
  EXPECT_TRUE(exists(again));
}

// Two writers that meet a new name at once (the sample store and the mirror's refresh, or
// two sample requests): the later one's snapshot is older than the row the earlier one
// committed, and it must still get that row's id instead of failing.
TEST_F(MirrorHelpersTest, ANameAnotherTransactionAddedSinceTheSnapshotGivesThatRowsId) {
  std::promise<void> snapshotTaken, otherCommitted;
  int late = 0;
  std::string failure;
  std::thread writer([&] {
    KXBRdbmsTran tran;
    gainPlatformId(tran, "earlier");  // a first read: the transaction's snapshot
    snapshotTaken.set_value();
    otherCommitted.get_future().wait();
    try {
      late = gainPlatformId(tran, "shared");
      tran.commit();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  snapshotTaken.get_future().wait();
  int early = 0;
  {
    KXBRdbmsTran tran;
    early = gainPlatformId(tran, "shared");
    tran.commit();
  }
  otherCommitted.set_value();
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(late, early);
}

TEST_F(MirrorHelpersTest, RemovalTakesTheWholeSubtreeAndNothingElse) {
  const KXBGUID node(0x40, 1), container(0x40, 2), below(0x40, 3), other(0x40, 4);
  // A byte that ends a quoted text in SQL: the id is bound, never spliced.
  const KXBGUID quoted(0x2727272727272727ULL, 0x27);
  {
    KXBRdbmsTran tran;
    addObject(tran, node, KXBSchema::physicalRootId(), 1);
    addObject(tran, container, node);
    addObject(tran, below, container);
    addObject(tran, other, KXBSchema::physicalRootId(), 1);
    addObject(tran, quoted, other);
    tran.commit();
  }
  EXPECT_EQ(removeBaseObject(KXBEID(node)), 0);
  EXPECT_EQ(removeBaseObject(KXBEID(KXBGUID(0x40, 99))), 0);  // nothing there
  KXBRdbmsTran tran;
  EXPECT_FALSE(exists(tran, node));
  EXPECT_FALSE(exists(tran, container));
  EXPECT_FALSE(exists(tran, below));
  EXPECT_TRUE(exists(tran, other));
  EXPECT_EQ(removeObjectsAndDescendants(*tran, {guidToRDBMSGuid(quoted)}), 1u);
  EXPECT_TRUE(exists(tran, other));
  Environment e;
  ASCursor cursor(*tran, e);
  int environments = 0;
  while (cursor.Fetch()) ++environments;
  EXPECT_EQ(environments, 1);  // the removed objects' rows went with them
}

TEST_F(MirrorHelpersTest, LinkingNeedsAnExistingParentAndTheRootIsReadFromTheDatabase) {
  KXBRdbmsTran tran;
  const BaseObject* root = getPhysicalRoot();
  ASSERT_NE(root, nullptr);
  const KXBGUID node(0x41, 1), env(0x41, 2);
  addObject(tran, node, getGlobalScope(), 1);
  BaseObject nodeRow;
  nodeRow.id = guidToRDBMSGuid(node);
  EXPECT_EQ(linkNonFolder(nodeRow, *root, *tran), 0);
  addObject(tran, env, node);
  BaseObject envRow;
  envRow.id = guidToRDBMSGuid(env);
  envRow.parent = guidToRDBMSGuid(KXBGUID(0x41, 77));  // no such object
  EXPECT_EQ(linkEnv(envRow, *tran), -1);
  envRow.parent = guidToRDBMSGuid(node);
  EXPECT_EQ(linkEnv(envRow, *tran), 0);

  BaseObject rootRow = *root;
  EXPECT_EQ(tran->Delete(rootRow), 1u);
  EXPECT_EQ(getPhysicalRoot(), nullptr);
}

TEST_F(MirrorHelpersTest, SettingsAreReplacedInOrderAndAnUnspecifiedListClearsThem) {
  const KXBGUID env(0x42, 1);
  KXBRdbmsTran tran;
  addObject(tran, env, KXBSchema::physicalRootId());
  const Guid id = guidToRDBMSGuid(env);
  using List = KXBOptionalProperty<std::vector<std::string>>;
  MirrorRows rows(tran, false);
  refreshNetworkSettings(rows, id, NameServerSetting, List({"10.0.0.2", "10.0.0.1"}));
  refreshNetworkSettings(rows, id, SearchDomainSetting, List({"example.org"}));
  EXPECT_EQ(settings(tran, id, NameServerSetting), (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
  refreshNetworkSettings(rows, id, NameServerSetting, List({"10.0.0.3"}));
  EXPECT_EQ(settings(tran, id, NameServerSetting), (std::vector<std::string>{"10.0.0.3"}));
  refreshNetworkSettings(rows, id, NameServerSetting, List());
  EXPECT_TRUE(settings(tran, id, NameServerSetting).empty());
  EXPECT_EQ(settings(tran, id, SearchDomainSetting), (std::vector<std::string>{"example.org"}));
}

TEST(MirrorColumnsTest, UnspecifiedValuesAreNullAndGivenOnesAreKept) {
  ASInt column;
  column = 7;
  assignBool(column, KXBOptionalProperty<bool>());
  EXPECT_TRUE(column.IsNull());
  EXPECT_TRUE(column.IsAssigned());
  assignBool(column, KXBOptionalProperty<bool>(false));
  EXPECT_EQ(column.Get(), 0);
  EXPECT_TRUE(column.IsNotNull());
  assignInt(column, KXBOptionalProperty<int>(-5));
  EXPECT_EQ(column.Get(), -5);
  assignInt(column, KXBOptionalProperty<int>());
  EXPECT_TRUE(column.IsNull());

  Environment row;
  assignEnvironmentIPList(row, KXBOptionalProperty<std::vector<KXBIPAddress>>(
                                   std::vector<KXBIPAddress>{KXBIPAddress("10.0.0.2", "255.0.0.0"), KXBIPAddress("::1")}));
  EXPECT_EQ(row.addresses.Get(), "10.0.0.2,::1");
  assignEnvironmentIPList(row, KXBOptionalProperty<std::vector<KXBIPAddress>>());
  EXPECT_TRUE(row.addresses.IsNull());
}

}  // namespace
}  // namespace KXB
