// The schema as applied to a fresh database: versions, seed rows, and the views over
// the objects tree.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/BaseObject.h"
#include "schema/ObjectRight.h"
#include "schema/vParents.h"
#include "schema/vSecurity.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

class SchemaTest : public ::testing::Test {
 protected:
  static void addObject(KXBRdbmsTran& tran, const KXBGUID& id, const KXBGUID& parent) {
    BaseObject o;
    o.id = guidToRDBMSGuid(id);
    o.type = 2;
    o.name = id.toString();
    o.parent = guidToRDBMSGuid(parent);
    tran->Insert(o);
  }

  // The ancestors vParents lists for an object.
  static std::set<KXBGUID> ancestors(const KXBGUID& id) {
    KXBRdbmsTran tran;
    vParents row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.object) == guidToRDBMSGuid(id));
    std::set<KXBGUID> out;
    while (cursor.Fetch()) out.insert(rdbmsGuidToGuid(row.ancestor.Get()));
    return out;
  }

  KXBTestDatabase db;
};

TEST_F(SchemaTest, GuidConversionRoundTripsAndKeepsHalvesInPlace) {
  const KXBGUID ids[] = {KXBGUID(), KXBGUID(1, 2), KXBGUID(~0ULL, 0x0123456789ABCDEFULL), getGlobalScope()};
  for (const KXBGUID& id : ids) EXPECT_EQ(rdbmsGuidToGuid(guidToRDBMSGuid(id)), id) << id.toString();
  Guid g = guidToRDBMSGuid(KXBGUID(0x0102030405060708ULL, 0));
  std::uint64_t first;
  std::memcpy(&first, g.Raw(), 8);
  EXPECT_EQ(first, 0x0102030405060708ULL);
}

TEST_F(SchemaTest, SeedsHoldTheGlobalScopeAndThePhysicalRootBelowIt) {
  KXBRdbmsTran tran;
  BaseObject root;
  ASCursor cursor(*tran, root);
  cursor.Filter().Where(root.Attr(root.id) == guidToRDBMSGuid(getGlobalScope()));
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_TRUE(root.parent.IsNull());
  EXPECT_EQ(ancestors(KXBSchema::physicalRootId()), std::set<KXBGUID>{getGlobalScope()});
}

TEST_F(SchemaTest, ApplyingAgainChangesNothing) {
  int version = KXBSchema::apply(db.settings(), KXBSchema::defaultDirectory());
  EXPECT_GE(version, 2);
  EXPECT_EQ(KXBSchema::apply(db.settings(), KXBSchema::defaultDirectory()), version);
}

TEST_F(SchemaTest, ParentsListEveryAncestorButTheObjectItself) {
  const KXBGUID top(0x10, 1), middle(0x10, 2), leaf(0x10, 3), sibling(0x10, 4);
  {
    KXBRdbmsTran tran;
    addObject(tran, top, getGlobalScope());
    addObject(tran, middle, top);
    addObject(tran, leaf, middle);
    addObject(tran, sibling, top);
    tran.commit();
  }
  EXPECT_EQ(ancestors(leaf), (std::set<KXBGUID>{middle, top, getGlobalScope()}));
  EXPECT_EQ(ancestors(middle), (std::set<KXBGUID>{top, getGlobalScope()}));
  EXPECT_EQ(ancestors(getGlobalScope()), std::set<KXBGUID>{});

  // Everything below top, as the summary asks it: DISTINCT objects by ancestor.
  KXBRdbmsTran tran;
  vParents row;
  ASCursor cursor(*tran);
  cursor.Filter().DistinctProject({row.Attr(row.object)}).Where(row.Attr(row.ancestor) == guidToRDBMSGuid(top));
  std::set<KXBGUID> below;
  while (cursor.Fetch()) below.insert(rdbmsGuidToGuid(row.object.Get()));
  EXPECT_EQ(below, (std::set<KXBGUID>{middle, leaf, sibling}));
}

TEST_F(SchemaTest, ARightOnAnObjectHoldsBelowIt) {
  const KXBGUID top(0x20, 1), middle(0x20, 2), leaf(0x20, 3), other(0x20, 4);
  {
    KXBRdbmsTran tran;
    addObject(tran, top, getGlobalScope());
    addObject(tran, middle, top);
    addObject(tran, leaf, middle);
    addObject(tran, other, getGlobalScope());
    ObjectRight r;
    r.sid = "S-1-5-21-7";
    r.object = guidToRDBMSGuid(middle);
    r.rightId = 61;
    tran->Insert(r);
    tran.commit();
  }
  KXBRdbmsTran tran;
  vSecurity sec;
  ASCursor cursor(*tran, sec);
  cursor.Filter().Where(sec.Attr(sec.sid).In(std::vector<std::string>{"S-1-5-21-7", "S-1-1-0"}) &&
                        sec.Attr(sec.rightId) == 61);
  std::set<KXBGUID> granted;
  while (cursor.Fetch()) granted.insert(rdbmsGuidToGuid(sec.object.Get()));
  EXPECT_EQ(granted, (std::set<KXBGUID>{middle, leaf}));
}

}  // namespace
}  // namespace KXB
