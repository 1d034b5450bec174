// Virtual-machine samples read back from the mirror's rows: written by the mirror's own
// updater and loaded again, and rows written by hand for what the updater never writes
// (NULL settings, ids in two class tables, devices of no class, refused values).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MirrorRowInsert.h"
#include "MirrorUpdaters.h"
#include "kxb/KXNShareConnection.h"
#include "SampleLoaders.h"
#include "kxb/Debug.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMFloppyDiskDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/HM_VMOpticalDiskDevice.h"
#include "schema/mirror/HM_VMPCIDevice.h"
#include "schema/mirror/HM_VMSerialPortDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/OSInfo.h"
#include "schema/mirror/VtType.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::SampleLoaders {
namespace {

using KXN::KXNEnvConfig;
using KXN::KXNVMDeviceList;

// The settings a sample keeps, by their configuration key, with a value of their type.
const std::pair<const char*, const char*> kSettings[] = {
    {"MemorySize", "2048"}, {"VideoMemorySize", "64"}, {"CPUCount", "4"}, {"CPUAccelLevel", "2"},
    {"OfflineManagementEnabled", "true"}, {"CPUMode", "1"}, {"CPUUnits", "1000"}, {"CPULimit", "80"},
    {"IoLimit", "7"}, {"IopsLimit", "4000000000"}, {"AutoStart", "1"}, {"AutoStartDelay", "30"},
    {"StartLoginMode", "2"}, {"StartUserLogin", "operator"}, {"AutoStop", "3"}, {"WindowMode", "1"},
    {"LastModifiedDate", "2026-12-01"}, {"LastModifierName", "ana"}, {"OriginSample", "base"},
    {"GuestSharingEnabled", "true"}, {"GuestSharingAutoMount", "false"}, {"HostSharingEnabled", "true"},
    {"HostSharingLocal", "false"}, {"HostSharingGlobal", "true"}, {"DiskCacheWriteBack", "true"},
    {"CloseAppOnShutdown", "false"}, {"SystemFlags", "a=1;b=2"}, {"ForegroundPriority", "5"},
    {"BackgroundPriority", "6"}, {"IoPriority", "4"}, {"Icon", "web.png"}, {"ShowTaskBar", "true"},
    {"RelocateTaskBar", "false"}, {"ExcludeDock", "true"}, {"MultiDisplay", "false"},
    {"AdditionalScreenResolutionsEnabled", "true"}, {"OSScreenResolutionInFullScreenModeEnabled", "false"},
    {"AppInDockMode", "2"}, {"DockIconType", "1"}, {"VNCMode", "1"}, {"VNCPort", "5901"},
    {"VNCNetworkInterface", "eth0"}, {"VNCPassword", "s3cret"}, {"ToolsStatus", "3"}, {"AccessForOthers", "1"},
    {"Template", "true"},
};

using sample_test::insertRow;

// The tests work on the single id in sample. Its rows are written either by store, through the
// mirror's updater, or straight into the tables with insertBareSample and insertDevice; load or
// loadVmDeviceList then reads them back.
class VmSampleLoadTest : public ::testing::Test {
 protected:
  // Writes config as a sample through the mirror's updater.
  void store(KXNEnvConfig config) {
    // These three replace whatever the test put in config, so a test cannot choose its own
    // template mark, OS or architecture here.
    config.setTemplate(true);
    config.setOS(KXBOS("Windows", "Windows 11", nullptr, nullptr));
    config.setArchitecture(KXBOptionalProperty<std::string>("x86_64"));
    ASSERT_EQ(updaters.of(KXN::KXNEnv::type)->insert(KXN::KXNEnv(KXBEID(sample), KXBEID(KXBSchema::physicalRootId()), KXBEnvStatus(1), config)), 0);
  }
  // Loads the sample as the store does: its base object, its settings row, its configuration.
  int load(KXBEnvSample& out) {
    // object is read for its check alone: loading it fails for an id that is no sample. The result
    // -2 marks a failure on the object or settings row and keeps it apart from the codes of
    // loadVmConfig, such as -1 for a missing Environment row.
    BaseObject object;
    HM_VirtualMachine row;
    if (loadTemplateBaseObject(object, sample) != 0 || loadVirtualMachineRow(row, sample) != 0) return -2;
    return loadVmConfig(row, &out);
  }
  // Needs a sample whose config is a KXNEnvConfig, since the cast gives null otherwise. The
  // reference is good as long as s holds its config.
  KXNEnvConfig& loaded(KXBEnvSample& s) { return *std::dynamic_pointer_cast<KXNEnvConfig>(s.config); }

  // The rows of a sample without the updater: its object, Environment and settings rows.
  void insertBareSample(const std::string& typeName, const std::string& firstOsText) {
    BaseObject object;
    object.id = guidToRDBMSGuid(sample);
    object.type = 10;
    object.name = "bare";
    object.parent = guidToRDBMSGuid(KXBSchema::physicalRootId());
    insertRow(object);
    // The type and OS rows go in before the Environment row, which refers to them by the ids that
    // lastId reads.
    VtType type;
    type.name = typeName;
    insertRow(type);
    OSInfo os;
    os.platform = firstOsText;
    os.name = "Name";
    os.third = "";
    os.fourth = "4";
    insertRow(os);
    Environment environment;
    environment.id = guidToRDBMSGuid(sample);
    environment.envType = 3;
    environment.vtTypeId = lastId<VtType>();
    environment.osInfoId = lastId<OSInfo>();
    environment.architecture = "";
    insertRow(environment);
    HM_VirtualMachine vm;
    // With the id alone set, the setting columns stay NULL.
    vm.id = guidToRDBMSGuid(sample);
    insertRow(vm);
  }
  // Reads the whole table without a filter or an order and keeps the id of the last row fetched, 0
  // when there is none. Call it after insertRow: it gives the new row's id as long as rows come
  // back in insert order.
  template <class Row>
  static int lastId() {
    KXBRdbmsTran tran;
    Row row;
    ASCursor cursor(*tran, row);
    int id = 0;
    while (cursor.Fetch()) id = row.id.Get();
    return id;
  }
  // Adds the general device row and returns its generated id. The caller uses the id to add a row
  // to a class table; without one the device is left out of the loaded list.
  int insertDevice(int deviceType, const char* location = nullptr) {
    HM_VMDevice row;
    row.vm = guidToRDBMSGuid(sample);
    row.deviceType = deviceType;
    row.systemName = "\\\\files\\iso\\x.iso";
    row.text = "dev";
    if (location != nullptr) row.location = location;
    KXBRdbmsTran tran;
    tran->Insert(row);
    // Read before the commit, while the insert is the latest one of this transaction.
    const int id = static_cast<int>(tran->GetInsertId());
    tran.commit();
    return id;
  }

  // Registers the Library Template Storage (a share flagged 0x8) with its credentials.
  static void addStorage(const std::string& path) {
    KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
    KXBFileShare share;
    share.name = path;
    share.path = path;
    share.user = std::string("store");
    share.password = std::string("st0re-pw");
    share.flags = static_cast<int>(FileShareTemplateStorage);
    KXBGUID id;
    ASSERT_EQ(library.addFileShare(&id, share, false), 0);
  }

  KXBTestDatabase db;
  sample_test::MirrorUpdaters updaters;
  const KXBGUID sample{0x5a, 0x10};
};

TEST_F(VmSampleLoadTest, EverySettingComesBackButTheRunningMachinesOwn) {
  KXNEnvConfig config;
  // The settings are written and read as text by key, so a value must survive the trip through its
  // typed column. "4000000000" for IopsLimit is above 2147483647 and would not fit a signed 32-bit
  // number.
  for (const auto& [key, value] : kSettings) ASSERT_EQ(config.setStringAttr(key, std::string(value)), 0) << key;
  config.setHomePath("/vz/vm1");
  config.setVNCStarted(true);
  config.setOfflineServices(KXBEnvConfig::StringSet(std::set<std::string>{"rdp", "ssh"}));
  store(config);

  KXBGUIDSet ids;
  ASSERT_EQ(loadTemplateIds(ids), 0);
  EXPECT_EQ(ids, KXBGUIDSet{sample});
  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  EXPECT_EQ(s.guid, sample);
  const KXNEnvConfig& back = loaded(s);
  for (const auto& [key, value] : kSettings) {
    KXBOptionalProperty<std::string> text;
    ASSERT_EQ(back.getStringAttr(key, text), 0);
    EXPECT_EQ(text.get(), value) << key;
  }
  std::string home;
  bool started = false;
  // A getter that fills a plain value returns non-zero for an absent property, unlike
  // getStringAttr, which returns 0 and leaves its optional property unspecified.
  EXPECT_NE(back.getHomePath(home), 0);
  EXPECT_NE(back.getVNCStarted(started), 0);
  KXBEnvTypeName type;
  ASSERT_EQ(back.getType(type), 0);
  EXPECT_EQ(type, KXN::KXNEnv::type);
  KXBOS os;
  ASSERT_EQ(back.getOS(os), 0);
  EXPECT_EQ(os.platform.get(), "Windows");
  EXPECT_EQ(os.name.get(), "Windows 11");
  // store passed a null third text, and it must come back absent rather than empty.
  EXPECT_FALSE(os.third.isSpecified());
  KXBEnvConfig::StringSet services;
  ASSERT_EQ(back.getOfflineServices(services), 0);
  EXPECT_EQ(services.get(), (std::set<std::string>{"rdp", "ssh"}));
  KXBOptionalProperty<KXNVMDeviceList> devices;
  ASSERT_EQ(back.getDevices(devices), 0);
  EXPECT_TRUE(devices.isSpecified());  // given, and empty
  EXPECT_TRUE(devices.get().empty());
}

TEST_F(VmSampleLoadTest, NullColumnsCallNoSetterAndMissingRowsFail) {
  // The empty string becomes the OS platform; the helper also writes an empty third text and an
  // empty architecture. The checks below thus cover both treatments of "": dropped in the OS, kept
  // as given in the architecture.
  insertBareSample("hemiradix", "");
  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  const KXNEnvConfig& back = loaded(s);
  for (const auto& [key, value] : kSettings) {
    KXBOptionalProperty<std::string> text;
    ASSERT_EQ(back.getStringAttr(key, text), 0);
    EXPECT_FALSE(text.isSpecified()) << key;
  }
  KXBOS os;
  ASSERT_EQ(back.getOS(os), 0);
  EXPECT_FALSE(os.platform.isSpecified());  // an empty text is no text
  EXPECT_EQ(os.name.get(), "Name");
  EXPECT_FALSE(os.third.isSpecified());
  EXPECT_EQ(os.fourth.get(), "4");
  KXBOptionalProperty<std::string> architecture;
  ASSERT_EQ(back.getArchitecture(architecture), 0);
  EXPECT_TRUE(architecture.isSpecified());  // given, also when empty
  KXBEnvConfig::StringSet services;
  ASSERT_EQ(back.getOfflineServices(services), 0);
  EXPECT_FALSE(services.isSpecified());

  // An object of another type is no sample; a sample without Environment row fails its
  // load but keeps the id and what was read.
  BaseObject object;
  EXPECT_NE(loadTemplateBaseObject(object, KXBSchema::physicalRootId()), 0);
  {
    KXBRdbmsTran tran;
    Environment environment;
    environment.id = guidToRDBMSGuid(sample);
    // The id is the one field set, and so what picks the row. The block ends the transaction
    // before load runs.
    tran->Delete(environment);
    tran.commit();
  }
  KXBEnvSample partial;
  // -1 comes from loadVmConfig, as load itself would give -2; so the object and settings rows were
  // still found.
  EXPECT_EQ(load(partial), -1);
  EXPECT_EQ(partial.guid, sample);
  ASSERT_NE(partial.config, nullptr);
}

TEST_F(VmSampleLoadTest, DevicesComeBackAsTheirClassWithTheColumnsTheMirrorStores) {
  auto floppy = std::make_shared<KXN::KXNVMFloppyDiskDevice>();
  floppy->value1.set(true);
  // The three flags cover true, false and not set; the load must keep a stored false apart from an
  // absent one.
  floppy->firstFlag.set(true);
  floppy->secondFlag.set(false);
  floppy->plainFlag = true;
  floppy->number.set(3);
  floppy->text = "fd0";
  auto disk = std::make_shared<KXN::KXNVMHardDiskDevice>();
  disk->value1.set(10);
  disk->value3.set(true);
  disk->value8.set(false);
  disk->value9.set(true);  // not read back
  disk->imagePath.set("/vz/disk.hdd");
  auto net = std::make_shared<KXN::KXNVMNetworkDevice>();
  net->name.set("eth0");
  net->adapterNumber.set(2);
  net->text2.set("not read back");
  net->text4.set("virtio");
  auto serial = std::make_shared<KXN::KXNVMSerialPortDevice>();  // value1 stays unspecified
  auto cd = std::make_shared<KXN::KXNVMOpticalDiskDevice>();
  cd->imagePath.set("\\\\files\\iso\\os.iso");
  cd->shareUser.set("reader");
  // Holds @, : and /, which also divide the parts of an smb-style location, so the password comes
  // back whole only if those characters are not taken for separators.
  cd->sharePassword.set("p@ss:word/");
  cd->value2.set(1);
  KXNEnvConfig config;
  config.setDevices(KXBOptionalProperty<KXNVMDeviceList>(KXNVMDeviceList{floppy, disk, net, serial, cd}));
  store(config);

  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  KXBOptionalProperty<KXNVMDeviceList> devices;
  ASSERT_EQ(loaded(s).getDevices(devices), 0);
  // An ASSERT, because the lines below index five elements, in the order in which they were put
  // into the configuration.
  ASSERT_EQ(devices.get().size(), 5u);
  // The cast gives null for another class, so it checks which class the loader chose before a
  // field is read.
  const auto* f = dynamic_cast<KXN::KXNVMFloppyDiskDevice*>(devices.get()[0].get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->value1.get(), true);
  EXPECT_EQ(f->firstFlag.get(), true);
  EXPECT_TRUE(f->secondFlag.isSpecified());
  EXPECT_FALSE(f->thirdFlag.isSpecified());
  EXPECT_TRUE(f->plainFlag);
  EXPECT_EQ(f->number.get(), 3);
  EXPECT_EQ(f->text, "fd0");
  const auto* d = dynamic_cast<KXN::KXNVMHardDiskDevice*>(devices.get()[1].get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value1.get(), 10);
  EXPECT_FALSE(d->value2.isSpecified());
  EXPECT_EQ(d->value3.get(), true);
  EXPECT_TRUE(d->value8.isSpecified());
  EXPECT_FALSE(d->value9.isSpecified());
  EXPECT_EQ(d->imagePath.get(), "/vz/disk.hdd");
  const auto* n = dynamic_cast<KXN::KXNVMNetworkDevice*>(devices.get()[2].get());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name.get(), "eth0");
  EXPECT_EQ(n->adapterNumber.get(), 2);
  EXPECT_EQ(n->text4.get(), "virtio");
  EXPECT_FALSE(n->text2.isSpecified());
  const auto* p = dynamic_cast<KXN::KXNVMSerialPortDevice*>(devices.get()[3].get());
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->value1.isSpecified());
  // The optical disk's samba-form location gives its share path and credentials back.
  const auto* o = dynamic_cast<KXN::KXNVMOpticalDiskDevice*>(devices.get()[4].get());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->imagePath.get(), "\\\\files\\iso\\os.iso");
  EXPECT_EQ(o->shareUser.get(), "reader");
  EXPECT_EQ(o->sharePassword.get(), "p@ss:word/");
  EXPECT_EQ(o->value2.get(), 1);
}

TEST_F(VmSampleLoadTest, ClassTablesAreTriedInOrderAndRowsOfNoClassAreLeftOut) {
  insertBareSample("hemiradix", "Linux");
  const int both = insertDevice(0);  // in the floppy and the hard disk table
  const int none = insertDevice(0);  // in no class table
  const int pci = insertDevice(0);
  const int plainCd = insertDevice(0, "plain location");
  const int storage = insertDevice(10);
  // The same device id goes into two class tables; the floppy table is tried first, so the device
  // comes back once, as a floppy.
  HM_VMFloppyDiskDevice floppyRow;
  floppyRow.device = both;
  insertRow(floppyRow);
  HM_VMHardDiskDevice diskRow;
  diskRow.device = both;
  diskRow.value1 = 5;
  insertRow(diskRow);
  HM_VMPCIDevice pciRow;
  pciRow.device = pci;
  pciRow.text = "0000:00:1f.2";
  insertRow(pciRow);
  for (int id : {plainCd, storage}) {
    // With no other column set, it is the row's presence that makes the device an optical disk.
    HM_VMOpticalDiskDevice cdRow;
    cdRow.device = id;
    insertRow(cdRow);
  }
  (void)none;

  KXBOptionalProperty<KXNVMDeviceList> devices;
  ASSERT_EQ(loadVmDeviceList(devices, sample), 0);
  // Five devices went in: the one of no class is dropped and the one in two tables counts once,
  // leaving both, pci, plainCd and storage at indexes 0 to 3.
  ASSERT_EQ(devices.get().size(), 4u);
  EXPECT_NE(dynamic_cast<KXN::KXNVMFloppyDiskDevice*>(devices.get()[0].get()), nullptr);
  EXPECT_EQ(devices.get()[1]->extraText.get(), "0000:00:1f.2");
  // A plain location stays as it is and brings no credentials.
  EXPECT_EQ(devices.get()[2]->imageLocation.get(), "plain location");
  EXPECT_EQ(devices.get()[2]->imagePath.get(), "\\\\files\\iso\\x.iso");
  EXPECT_FALSE(devices.get()[2]->shareUser.isSpecified());
  // Without a Library Template Storage a storage device gets no credentials.
  EXPECT_EQ(devices.get()[3]->deviceType, 10);
  EXPECT_FALSE(devices.get()[3]->shareUser.isSpecified());
  EXPECT_FALSE(devices.get()[3]->sharePassword.isSpecified());
}

TEST_F(VmSampleLoadTest, OnlyStorageDevicesBelowTheStoragePathGetItsCredentials) {
  insertBareSample("hemiradix", "Linux");
  addStorage("\\\\files\\templates");
  struct Case {
    int deviceType;
    const char* imagePath;
    bool credentials;
  };
  // Credentials need both the storage type, 10, and a path strictly below the storage once case is
  // ignored. The ".." row begins with the storage path but leads out of it, and the storage path
  // alone names nothing below it.
  const Case cases[] = {
      {10, "\\\\files\\templates\\web\\disk.hdd", true},
      {10, "\\\\FILES\\Templates\\web\\disk.hdd", true},  // the share ignores case
      {10, "\\\\elsewhere\\share\\disk.hdd", false},      // a path the sample names itself
      {10, "\\\\files\\templates\\..\\other\\disk.hdd", false},
      {10, "\\\\files\\templates", false},
      {0, "\\\\files\\templates\\web\\disk.hdd", false},  // not a storage device
  };
  for (const Case& c : cases) {
    // A case becomes one device row and one hard disk row in a single transaction; without the
    // class row the device would be missing and the count below would fail.
    HM_VMDevice row;
    row.vm = guidToRDBMSGuid(sample);
    row.deviceType = c.deviceType;
    row.systemName = c.imagePath;
    row.text = "";
    KXBRdbmsTran tran;
    tran->Insert(row);
    HM_VMHardDiskDevice disk;
    // Read right after the device's insert, before the next insert can change it.
    disk.device = static_cast<int>(tran->GetInsertId());
    tran->Insert(disk);
    tran.commit();
  }
  KXBOptionalProperty<KXNVMDeviceList> devices;
  ASSERT_EQ(loadVmDeviceList(devices, sample), 0);
  ASSERT_EQ(devices.get().size(), std::size(cases));
  // Relies on the devices coming back in insert order, so that index i means the same case in both
  // lists.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].imagePath);
    const KXN::KXNVMDevice& d = *devices.get()[i];
    // The path must come back as written whether or not the credentials are given.
    EXPECT_EQ(d.imagePath.get(), cases[i].imagePath);
    EXPECT_EQ(d.shareUser.isSpecified(), cases[i].credentials);
    EXPECT_EQ(d.sharePassword.isSpecified(), cases[i].credentials);
    if (cases[i].credentials) {
      EXPECT_EQ(d.shareUser.get(), "store");
      EXPECT_EQ(d.sharePassword.get(), "st0re-pw");
    }
  }
}

// Serves as the abort handler so that a failed check is counted and the load goes on. The members
// are static because the handler is passed as a plain function without an object, so count keeps
// its value until it is set to 0 again.
struct RecordedChecks {
  static void record(const char*, const char*, int, const char* function, const char*) {
    ++count;
    last = function;
  }
  static inline int count = 0;
  static inline std::string last;
};

TEST_F(VmSampleLoadTest, ValuesTheConfigurationRefusesAreFailedChecksAndTheLoadGoesOn) {
  insertBareSample("a-type-name-longer-than-fifteen", "Linux");
  {
    KXBRdbmsTran tran;
    HM_VirtualMachine vm;
    vm.id = guidToRDBMSGuid(sample);
    // The hex escape ends at t, which is no hex digit, so the text is "bad", the byte 1 and
    // "text".
    vm.startUserLogin = std::string("bad\x01text");  // XML cannot carry it
    vm.toolsStatus = 3;
    tran->Update(vm);
    tran.commit();
  }
  RecordedChecks::count = 0;
  // The recorder is installed around load alone, and the former handler is put back before the
  // ASSERT: a failed ASSERT returns at once and would leave the recorder in place for later tests.
  const AbortHandler previous = setAbortHandler(&RecordedChecks::record);
  KXBEnvSample s;
  const int result = load(s);
  setAbortHandler(previous);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(RecordedChecks::count, 2);  // the refused login and the long type name
  int tools = 0;
  ASSERT_EQ(loaded(s).getToolsStatus(tools), 0);  // a column set after the refused one
  EXPECT_EQ(tools, 3);
  KXBEnvTypeName type;
  ASSERT_EQ(loaded(s).getType(type), 0);
  // The type name keeps its first 15 characters: "a-type-name-longer-than-fifteen" is cut after
  // "lon".
  EXPECT_EQ(std::string(type.c_str()), "a-type-name-lon");
}

}  // namespace
}  // namespace KXB::SampleLoaders
