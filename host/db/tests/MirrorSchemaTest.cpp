// The mirror tables as applied: removing an environment's object row, or one of its
// devices, removes every row that hangs off it, and texts order byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/ServerIPAddress.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {
namespace {

// Each test writes its rows in one uncommitted transaction and reads them back in that same
// transaction. The first test builds an environment with its devices, deletes parent rows through
// ASDeleter, and then uses countRows to see what is left in each mirror table. The deletes touch
// parent tables alone, so the zero counts of the child tables depend on the database removing
// those rows itself. The second test inserts names out of order and lets the database sort them.
template <typename Record>
int countRows(KXBRdbmsTran& tran) {
  Record r;
  ASCursor cursor(*tran, r);
  int n = 0;
  while (cursor.Fetch()) ++n;
  return n;
}

class MirrorSchemaTest : public ::testing::Test {
 protected:
  // This one id ties the rows together: it is the object's id, the environment's id, the network
  // device's owner and the machine device's vm.
  const Guid vm = guidToRDBMSGuid(KXBGUID(0x30, 1));

  // One environment with a network device (address, server address, container
  // settings) and a machine device with its class row and adapter row.
  void addEnvironmentWithDevices(KXBRdbmsTran& tran) {
    // Parents go in before the rows that carry their key, from the object row down to the device
    // details.
    BaseObject o;
    o.id = vm;
    o.type = 3;
    o.parent = guidToRDBMSGuid(KXBSchema::physicalRootId());
    tran->Insert(o);
    Environment e;
    e.id = vm;
    tran->Insert(e);
    NetDevice nd;
    nd.owner = vm;
    tran->Insert(nd);
    // The key comes from the insert just before, so it has to be read before the next Insert; the
    // three rows below carry it.
    const int netId = static_cast<int>(tran->GetInsertId());
    IPAddress ip;
    ip.netDevice = netId;
    tran->Insert(ip);
    ServerIPAddress sip;
    sip.netDevice = netId;
    tran->Insert(sip);
    KX_NetDevice kx;
    kx.netDevice = netId;
    tran->Insert(kx);
    HM_VMDevice d;
    d.vm = vm;
    tran->Insert(d);
    const int devId = static_cast<int>(tran->GetInsertId());
    HM_VMHardDiskDevice hd;
    hd.device = devId;
    tran->Insert(hd);
    HM_VMNetDevice vnd;
    vnd.device = devId;
    tran->Insert(vnd);
  }

  KXBTestDatabase db;
};

TEST_F(MirrorSchemaTest, RemovingDevicesOrTheObjectRemovesWhatHangsOffThem) {
  struct Case {
    const char* removed;
    void (*remove)(KXBRdbmsTran&, const Guid&);
    // Environment rows that must remain: deleting devices leaves the 1 environment, deleting the
    // object row leaves 0.
    int environments;
  };
  const Case cases[] = {
      {"the devices",
       [](KXBRdbmsTran& tran, const Guid& id) {
         NetDevice nd;
         ASDeleter(*tran, nd).Where(nd.Attr(nd.owner) == id).Execute();
         HM_VMDevice d;
         ASDeleter(*tran, d).Where(d.Attr(d.vm) == id).Execute();
       },
       1},
      {"the object row",
       [](KXBRdbmsTran& tran, const Guid& id) {
         BaseObject o;
         ASDeleter(*tran, o).Where(o.Attr(o.id) == id).Execute();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    KXBRdbmsTran tran;
    addEnvironmentWithDevices(tran);
    c.remove(tran, vm);
    EXPECT_EQ(countRows<Environment>(tran), c.environments);
    EXPECT_EQ(countRows<NetDevice>(tran), 0);
    EXPECT_EQ(countRows<IPAddress>(tran), 0);
    EXPECT_EQ(countRows<ServerIPAddress>(tran), 0);
    EXPECT_EQ(countRows<KX_NetDevice>(tran), 0);
    EXPECT_EQ(countRows<HM_VMDevice>(tran), 0);
    EXPECT_EQ(countRows<HM_VMHardDiskDevice>(tran), 0);
    EXPECT_EQ(countRows<HM_VMNetDevice>(tran), 0);
    // Rolled back at scope end: the next case starts from an empty mirror.
  }
}

TEST_F(MirrorSchemaTest, TemplateNamesSortByteByByte) {
  KXBRdbmsTran tran;
  for (const char* name : {"b", "B", "a", "_", "\xc3\xa9"}) {
    KX_Template t;
    t.name = name;
    tran->Insert(t);
  }
  KX_Template t;
  ASCursor cursor(*tran, t);
  cursor.Filter().OrderBy(t.Attr(t.name));
  std::vector<std::string> names;
  while (cursor.Fetch()) names.push_back(t.name.Get());
  // The first bytes decide: B is 0x42, _ is 0x5f, a is 0x61, b is 0x62 and the accented letter
  // starts with 0xc3. A collation that ignores case would put a before B.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "_", "a", "b", "\xc3\xa9"}));
}

}  // namespace
}  // namespace KXB
