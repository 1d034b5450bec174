// The virtual machine updater: settings with NULL for what a getter cannot give, each
// device class in its own table (a configuration carries no device of another class), network adapters, optical disks on a share, sample-only
// rows, and devices that go with a refresh that lists none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXNEnvUpdaterSQL.h"
#include "kxb/mirror/ColumnValues.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNShareConnection.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMFloppyDiskDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/HM_VMOpticalDiskDevice.h"
#include "schema/mirror/HM_VMPCIDevice.h"
#include "schema/mirror/HM_VMParallelPortDevice.h"
#include "schema/mirror/HM_VMSCSIDevice.h"
#include "schema/mirror/HM_VMSerialPortDevice.h"
#include "schema/mirror/HM_VMSoundDevice.h"
#include "schema/mirror/HM_VMUSBDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/OfflineService.h"
#include "schema/mirror/Qos.h"
#include "schema/objects/BaseObject.h"
#include "MirrorTestRows.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXN {
namespace {

using namespace KXB;

using mirror_test::count;
using mirror_test::rows;

// Every environment made here has the same id and parent node, so an insert followed by an update
// addresses one machine. The node is added in SetUp, before any machine is placed under it.
class VirtualMachineUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override { mirror_test::addNode(node); }
  // Takes the configuration by value, so a test can pass its own, change it afterwards and pass it
  // again for the refresh.
  KXNEnv makeVm(KXNEnvConfig config) { return KXNEnv(vm, node, KXBEnvStatus(6), std::move(config)); }
  static KXNEnvConfig withDevices(KXNVMDeviceList devices) {
    KXNEnvConfig c;
    c.setCPUCount(2);
    c.setDevices(KXBOptionalProperty<KXNVMDeviceList>(std::move(devices)));
    return c;
  }

  KXBTestDatabase db;
  KXNEnvUpdaterSQL updater;
  const KXBEID node{0x80, 1}, vm{0x80, 10};
};

TEST_F(VirtualMachineUpdaterTest, SettingsAGetterCannotGiveAreNullAndSecretsAreKept) {
  KXNEnvConfig c;
  // The memory size is deliberately not set, so its column must be NULL. Host sharing is set to
  // false, which must be stored as 0 and stay distinguishable from a setting that was not given.
  c.setCPUCount(4);
  c.setHostSharingLocal(false);
  // The quote inside the password checks that the text reaches the column unchanged.
  c.setVNCPassword("s3cr'et");
  ASSERT_EQ(updater.insert(makeVm(c)), 0);
  HM_VirtualMachine row = rows<HM_VirtualMachine>().at(0);
  EXPECT_TRUE(row.memorySize.IsNull());
  EXPECT_EQ(row.cpuCount.Get(), 4);
  EXPECT_TRUE(row.hostSharingLocal.IsNotNull());
  EXPECT_EQ(row.hostSharingLocal.Get(), 0);
  EXPECT_EQ(row.vncPassword.Get(), "s3cr'et");

  // A settings row that went missing is written again by the next refresh.
  {
    KXBRdbmsTran tran;
    HM_VirtualMachine gone;
    // With no filter this deletes every settings row, here just the one. The environment itself
    // was inserted earlier, so the update below meets a known machine without settings.
    ASDeleter(*tran, gone).Execute();
    tran.commit();
  }
  c.setMemorySize(2048);
  ASSERT_EQ(updater.update(makeVm(c)), 0);
  ASSERT_EQ(count<HM_VirtualMachine>(), 1);
  EXPECT_EQ(rows<HM_VirtualMachine>().at(0).memorySize.Get(), 2048);
}

TEST_F(VirtualMachineUpdaterTest, EachDeviceClassWritesItsOwnRow) {
  // Only a few fields are filled in; those left unset must come out as NULL, such as value1 of the
  // hard disk beside its value4 of 65536.
  auto floppy = std::make_shared<KXNVMFloppyDiskDevice>();
  floppy->value1 = true;
  auto hard = std::make_shared<KXNVMHardDiskDevice>();
  hard->value4 = 65536;
  auto usb = std::make_shared<KXNVMUSBDevice>();
  auto sound = std::make_shared<KXNVMSoundDevice>();
  sound->value2 = std::string("ac97");
  ASSERT_EQ(updater.insert(makeVm(withDevices(
                {floppy, std::make_shared<KXNVMOpticalDiskDevice>(), hard, std::make_shared<KXNVMSCSIDevice>(),
                 std::make_shared<KXNVMPCIDevice>(), std::make_shared<KXNVMSerialPortDevice>(),
                 std::make_shared<KXNVMParallelPortDevice>(), sound, usb}))),
            0);
  // Nine devices of nine classes give nine common rows, plus exactly one row in the table of each
  // class.
  EXPECT_EQ(count<HM_VMDevice>(), 9);
  EXPECT_EQ(count<HM_VMFloppyDiskDevice>(), 1);
  EXPECT_EQ(count<HM_VMOpticalDiskDevice>(), 1);
  EXPECT_EQ(count<HM_VMHardDiskDevice>(), 1);
  EXPECT_EQ(count<HM_VMSCSIDevice>(), 1);
  EXPECT_EQ(count<HM_VMPCIDevice>(), 1);
  EXPECT_EQ(count<HM_VMSerialPortDevice>(), 1);
  EXPECT_EQ(count<HM_VMParallelPortDevice>(), 1);
  EXPECT_EQ(count<HM_VMSoundDevice>(), 1);
  EXPECT_EQ(count<HM_VMUSBDevice>(), 1);
  EXPECT_EQ(rows<HM_VMFloppyDiskDevice>().at(0).value1.Get(), 1);
  const HM_VMHardDiskDevice disk = rows<HM_VMHardDiskDevice>().at(0);
  EXPECT_EQ(disk.value4.Get(), 65536);
  EXPECT_TRUE(disk.value1.IsNull());
  EXPECT_TRUE(rows<HM_VMSoundDevice>().at(0).value1.IsNull());
  EXPECT_EQ(rows<HM_VMSoundDevice>().at(0).value2.Get(), "ac97");
  for (const HM_VMDevice& d : rows<HM_VMDevice>()) EXPECT_TRUE(d.number.IsNull());

  // A refresh that lists no devices leaves none, nor any class row.
  KXNEnvConfig none;
  // This configuration never calls setDevices(), so an unspecified device list clears the devices
  // just as an empty one would.
  ASSERT_EQ(updater.update(makeVm(none)), 0);
  EXPECT_EQ(count<HM_VMDevice>(), 0);
  EXPECT_EQ(count<HM_VMFloppyDiskDevice>(), 0);
  EXPECT_EQ(count<HM_VMHardDiskDevice>(), 0);
  EXPECT_EQ(count<HM_VMUSBDevice>(), 0);
}

TEST_F(VirtualMachineUpdaterTest, NetworkAdaptersGiveTheirNameFlagsAndAddresses) {
  // The three adapters cover the sources of the stored name in order of preference: the adapter's
  // own name, then its image path, then "Unknown" when neither has text.
  auto unnamed = std::make_shared<KXNVMNetworkDevice>();
  unnamed->imagePath = std::string();
  auto named = std::make_shared<KXNVMNetworkDevice>();
  named->name = std::string("en0");
  named->firstFlag = true;
  named->secondFlag = true;
  named->flag1 = true;
  named->adapterNumber = 3;
  named->addresses = std::vector<KXBIPAddress>{KXBIPAddress("192.168.1.5", "255.255.255.0")};
  auto bySystemName = std::make_shared<KXNVMNetworkDevice>();
  bySystemName->imagePath = std::string("vnic1");
  // Setting firstFlag alone changes nothing in the NetDevice row: vnic1 gets 0, 0 and 1, the same
  // as the adapter without flags. Only en0, which also has secondFlag and flag1, gets flag1 1 and
  // number 2.
  bySystemName->firstFlag = true;
  ASSERT_EQ(updater.insert(makeVm(withDevices({unnamed, named, bySystemName}))), 0);

  struct Expected {
    const char* name;
    int flag1, flag2, number;
  };
  // The rows are compared by position, so they are expected in the order in which the
  // configuration lists the adapters.
  const Expected expected[] = {{"Unknown", 0, 0, 1}, {"en0", 1, 0, 2}, {"vnic1", 0, 0, 1}};
  const auto nets = rows<NetDevice>();
  ASSERT_EQ(nets.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(nets[i].name.Get(), expected[i].name);
    EXPECT_EQ(nets[i].flag1.Get(), expected[i].flag1);
    EXPECT_EQ(nets[i].flag2.Get(), expected[i].flag2);
    EXPECT_EQ(nets[i].number.Get(), expected[i].number);
  }
  const auto addresses = rows<IPAddress>();
  ASSERT_EQ(addresses.size(), 1u);
  // The single address must hang on the second NetDevice row, en0, the one adapter that was given
  // addresses.
  EXPECT_EQ(addresses[0].netDevice.Get(), nets[1].id.Get());
  // The address is stored as a number with its first part highest: 192, 168, 1 and 5 are C0, A8,
  // 01 and 05. The value, 3232235781, exceeds a signed 32-bit integer, hence the wide literal.
  EXPECT_EQ(addresses[0].low.Get(), 0xC0A80105LL);
  const auto adapters = rows<HM_VMNetDevice>();
  ASSERT_EQ(adapters.size(), 3u);
  // The adapter number 3 goes to the device table; the NetDevice row of the same adapter has its
  // own number, 2.
  EXPECT_EQ(adapters[1].number.Get(), 3);
  // The fallback name "Unknown" is written only to NetDevice; the device row keeps NULL for a name
  // that was not given.
  EXPECT_TRUE(adapters[0].name.IsNull());

  // Removing the adapters must take along the address row that refers to one of them.
  ASSERT_EQ(updater.update(makeVm(KXNEnvConfig())), 0);
  EXPECT_EQ(count<NetDevice>(), 0);
  EXPECT_EQ(count<IPAddress>(), 0);
  EXPECT_EQ(count<HM_VMNetDevice>(), 0);
}

TEST_F(VirtualMachineUpdaterTest, AnOpticalDiskOnAShareKeepsItsCredentialsAHardDiskItsLocation) {
  // Unescaped, this is a share path with two leading backslashes and a space in the file name.
  // Both devices use it, so the difference in their locations comes from the device class.
  const std::string unc = "\\\\files\\iso\\disk 1.iso";
  auto optical = std::make_shared<KXNVMOpticalDiskDevice>();
  optical->imagePath = unc;
  // For an optical disk on a share the stored location is built from the path and the credentials,
  // so this value must not show up.
  optical->imageLocation = std::string("ignored");
  // The user name and password contain @, colon, slash and percent, characters that could be
  // mistaken for separators or escapes in the combined location. Reading them back intact shows
  // they are encoded properly.
  optical->shareUser = std::string("user@corp");
  optical->sharePassword = std::string("p:a/s%s");
  auto hard = std::make_shared<KXNVMHardDiskDevice>();
  hard->imagePath = unc;
  hard->imageLocation = std::string("local.hdd");
  ASSERT_EQ(updater.insert(makeVm(withDevices({optical, hard}))), 0);
  const auto devices = rows<HM_VMDevice>();
  ASSERT_EQ(devices.size(), 2u);
  // The system name keeps the plain path; only the location carries the credentials.
  EXPECT_EQ(devices[0].systemName.Get(), unc);
  ASSERT_TRUE(KXNShareConnection::isSambaPath(devices[0].location.Get()));
  const KXNShareParams back = KXNShareConnection::convertFromSamba(devices[0].location.Get());
  EXPECT_EQ(back.path, unc);
  EXPECT_EQ(back.user, "user@corp");
  EXPECT_EQ(back.password, "p:a/s%s");
  // The hard disk has the same share path, yet its own location is stored as given.
  EXPECT_EQ(devices[1].location.Get(), "local.hdd");
}

TEST_F(VirtualMachineUpdaterTest, OnlyASampleGetsItsSettingRows) {
  KXNEnvConfig c;
  c.setNameServers(KXBEnvConfig::StringList({"10.0.0.53"}));
  c.setSearchDomains(KXBEnvConfig::StringList({"example.org"}));
  KXBQoS q("cpulimit");
  q.plain.set(50);
  c.setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>{q}));
  c.setOfflineServices(KXBEnvConfig::StringSet(std::set<std::string>{"vnc"}));
  // The machine is not a template yet, so the name server, search domain, limit and service are
  // all accepted but leave no rows.
  ASSERT_EQ(updater.insert(makeVm(c)), 0);
  EXPECT_EQ(count<NetworkSettings>(), 0);
  EXPECT_EQ(count<Qos>(), 0);
  EXPECT_EQ(count<OfflineService>(), 0);

  // Turning the same configuration into a template makes the update write the rows that the insert
  // left out.
  c.setTemplate(true);
  ASSERT_EQ(updater.update(makeVm(c)), 0);
  // One name server and one search domain make two rows.
  EXPECT_EQ(count<NetworkSettings>(), 2);
  EXPECT_EQ(count<Qos>(), 1);
  // Only the plain value of the limit was set, so the limit column stays NULL.
  EXPECT_TRUE(rows<Qos>().at(0).limitValue.IsNull());
  EXPECT_EQ(count<OfflineService>(), 1);
  for (const BaseObject& o : rows<BaseObject>())
    if (o.id.Get() == guidToRDBMSGuid(vm)) {
      EXPECT_EQ(o.type.Get(), 10);
    }
  EXPECT_EQ(rows<HM_VirtualMachine>().at(0).isTemplate.Get(), 1);
}

// A configuration whose getters deliver a value and then report failure.
struct FailingConfig {
  // Writes 7 before failing, so a caller that looked only at the output would store a value the
  // getter disowned.
  int getNumber(int& v) const {
    v = 7;
    return -1;
  }
  int getFlag(bool& v) const {
    v = true;
    return 1;  // any result but -1 counts as delivered
  }
  // The optional counterpart of getNumber(): the property is already specified when the failure is
  // reported, so it must be discarded as a whole.
  int getOptional(KXBOptionalProperty<std::string>& v) const {
    v = std::string("half-read");
    return -1;
  }
};

TEST(CfgGetters, AGetterThatReportsFailureNeverLeavesItsValueInAColumn) {
  const FailingConfig config;
  ASInt number;
  // The column starts with a value so that the check shows a failed getter clears it: neither the
  // old 3 nor the delivered 7 may remain.
  number = 3;
  cfgGetterSafe(number, config, &FailingConfig::getNumber);
  EXPECT_TRUE(number.IsNull());
  ASInt flag;
  // The getter returns 1, which is not -1, so its true is stored as 1.
  cfgGetterSafe(flag, config, &FailingConfig::getFlag);
  EXPECT_EQ(flag.Get(), 1);
  // cfgGetter() returns the property instead of filling a column. After a failure it must come
  // back unspecified, without the text "half-read".
  const auto text = KXB::cfgGetter(config, &FailingConfig::getOptional);
  EXPECT_FALSE(text.isSpecified());
  EXPECT_EQ(text.get(), "");
}

}  // namespace
}  // namespace KXN
