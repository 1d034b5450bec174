// The virtual machine's configuration: every setting reads back what its setter wrote
// and fails (-1, target kept) when absent; the devices keep their classes and every field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kxb/KXBMessage.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"

namespace {

using KXB::KXBOptionalProperty;
using KXN::KXNEnvConfig;

// One setting with its type hidden behind functions, so settings of int, bool, unsigned and string
// can share one table and one loop. The expected value is held inside the functions.
struct SettingCase {
  const char* name;
  std::function<int(KXNEnvConfig&)> set;
  std::function<bool(const KXNEnvConfig&)> readsBack;
  std::function<bool(const KXNEnvConfig&)> absentFails;
};

// T is named by the caller, while Arg is deduced from the setter, because a setter's parameter
// type need not be the same as the type its getter fills.
template <class T, class Arg>
SettingCase setting(const char* name, int (KXNEnvConfig::*setter)(Arg), int (KXNEnvConfig::*getter)(T&) const,
                    T value) {
  // Capturing by value is needed because the functions are stored in the table and run long after
  // name, the member pointers and value have gone out of scope here.
  return {name, [=](KXNEnvConfig& c) { return (c.*setter)(value); },
          [=](const KXNEnvConfig& c) {
            T read{};
            return (c.*getter)(read) == 0 && read == value;
          },
          [=](const KXNEnvConfig& c) {
            // The target starts out holding the expected value, so the check passes only if the
            // getter returns -1 and also leaves the target alone. A getter that cleared it first
            // would fail here.
            T read = value;
            return (c.*getter)(read) == -1 && read == value;
          }};
}

TEST(KXNEnvConfigTest, EverySettingReadsBackAndIsMissingWhenAbsent) {
  using C = KXNEnvConfig;
  // The ints are mostly different from one another, so a value read from the wrong setting shows
  // up. IopsLimit uses 4000000000, above the signed 32-bit maximum of 2147483647, so it must stay
  // unsigned all the way through.
  const std::vector<SettingCase> cases = {
      setting<int>("MemorySize", &C::setMemorySize, &C::getMemorySize, -20),
      setting<int>("VideoMemorySize", &C::setVideoMemorySize, &C::getVideoMemorySize, -13),
      setting<int>("CPUCount", &C::setCPUCount, &C::getCPUCount, -6),
      setting<int>("CPUAccelLevel", &C::setCPUAccelLevel, &C::getCPUAccelLevel, 1),
      setting<bool>("OfflineManagementEnabled", &C::setOfflineManagementEnabled, &C::getOfflineManagementEnabled, false),
      setting<int>("CPUMode", &C::setCPUMode, &C::getCPUMode, 15),
      setting<int>("CPUUnits", &C::setCPUUnits, &C::getCPUUnits, 22),
      setting<int>("CPULimit", &C::setCPULimit, &C::getCPULimit, 29),
      setting<int>("IoLimit", &C::setIoLimit, &C::getIoLimit, 36),
      setting<unsigned int>("IopsLimit", &C::setIopsLimit, &C::getIopsLimit, 4000000000u),
      setting<int>("AutoStart", &C::setAutoStart, &C::getAutoStart, 50),
      setting<int>("AutoStartDelay", &C::setAutoStartDelay, &C::getAutoStartDelay, 57),
      setting<int>("StartLoginMode", &C::setStartLoginMode, &C::getStartLoginMode, 64),
      setting<std::string>("StartUserLogin", &C::setStartUserLogin, &C::getStartUserLogin, std::string("startuserlogin text")),
      setting<int>("AutoStop", &C::setAutoStop, &C::getAutoStop, 78),
      setting<int>("WindowMode", &C::setWindowMode, &C::getWindowMode, 85),
      setting<std::string>("LastModifiedDate", &C::setLastModifiedDate, &C::getLastModifiedDate, std::string("lastmodifieddate text")),
      setting<std::string>("LastModifierName", &C::setLastModifierName, &C::getLastModifierName, std::string("lastmodifiername text")),
      setting<std::string>("OriginSample", &C::setOriginSample, &C::getOriginSample, std::string("originsample text")),
      setting<bool>("GuestSharingEnabled", &C::setGuestSharingEnabled, &C::getGuestSharingEnabled, true),
      setting<bool>("GuestSharingAutoMount", &C::setGuestSharingAutoMount, &C::getGuestSharingAutoMount, false),
      setting<bool>("HostSharingEnabled", &C::setHostSharingEnabled, &C::getHostSharingEnabled, true),
      setting<bool>("HostSharingLocal", &C::setHostSharingLocal, &C::getHostSharingLocal, false),
      setting<bool>("HostSharingGlobal", &C::setHostSharingGlobal, &C::getHostSharingGlobal, true),
      setting<bool>("DiskCacheWriteBack", &C::setDiskCacheWriteBack, &C::getDiskCacheWriteBack, false),
      setting<bool>("CloseAppOnShutdown", &C::setCloseAppOnShutdown, &C::getCloseAppOnShutdown, true),
      setting<std::string>("SystemFlags", &C::setSystemFlags, &C::getSystemFlags, std::string("systemflags text")),
      setting<int>("ForegroundPriority", &C::setForegroundPriority, &C::getForegroundPriority, 169),
      setting<int>("BackgroundPriority", &C::setBackgroundPriority, &C::getBackgroundPriority, 176),
      setting<int>("IoPriority", &C::setIoPriority, &C::getIoPriority, 183),
      setting<std::string>("HomePath", &C::setHomePath, &C::getHomePath, std::string("homepath text")),
      setting<std::string>("Icon", &C::setIcon, &C::getIcon, std::string("icon text")),
      setting<bool>("ShowTaskBar", &C::setShowTaskBar, &C::getShowTaskBar, false),
      setting<bool>("RelocateTaskBar", &C::setRelocateTaskBar, &C::getRelocateTaskBar, true),
      setting<bool>("ExcludeDock", &C::setExcludeDock, &C::getExcludeDock, false),
      setting<bool>("MultiDisplay", &C::setMultiDisplay, &C::getMultiDisplay, true),
      setting<bool>("AdditionalScreenResolutionsEnabled", &C::setAdditionalScreenResolutionsEnabled, &C::getAdditionalScreenResolutionsEnabled, false),
      setting<bool>("OSScreenResolutionInFullScreenModeEnabled", &C::setOSScreenResolutionInFullScreenModeEnabled, &C::getOSScreenResolutionInFullScreenModeEnabled, true),
      setting<int>("AppInDockMode", &C::setAppInDockMode, &C::getAppInDockMode, 246),
      setting<int>("DockIconType", &C::setDockIconType, &C::getDockIconType, 253),
      setting<int>("VNCMode", &C::setVNCMode, &C::getVNCMode, 260),
      setting<int>("VNCPort", &C::setVNCPort, &C::getVNCPort, 267),
      setting<bool>("VNCStarted", &C::setVNCStarted, &C::getVNCStarted, false),
      setting<std::string>("VNCNetworkInterface", &C::setVNCNetworkInterface, &C::getVNCNetworkInterface, std::string("vncnetworkinterface text")),
      setting<std::string>("VNCPassword", &C::setVNCPassword, &C::getVNCPassword, std::string("vncpassword text")),
      setting<int>("ToolsStatus", &C::setToolsStatus, &C::getToolsStatus, 295),
      setting<int>("AccessForOthers", &C::setAccessForOthers, &C::getAccessForOthers, 302),
      setting<bool>("Template", &C::setTemplate, &C::getTemplate, true),
  };
  KXNEnvConfig all;
  // All settings go into one configuration before any is read. Two setters that wrote to the same
  // element would overwrite each other, which testing them one at a time would not reveal.
  for (const SettingCase& c : cases) ASSERT_EQ(0, c.set(all)) << c.name;
  // The configuration is turned into text and parsed into a new message, so what back returns can
  // come only from the text and not from state kept in the first object.
  auto reread = std::make_unique<KXB::KXBMessage>();
  ASSERT_EQ(0, reread->fromText(all.getMessage()->toText()));
  const KXNEnvConfig back{KXB::KXBVEnvConfig(std::move(reread))};
  KXNEnvConfig none;
  // Gives the otherwise empty configuration a name, so the getters are tested on one that has
  // content but none of the settings in the table.
  ASSERT_EQ(0, none.setName(std::string("vm")));
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.readsBack(all));
    EXPECT_TRUE(c.readsBack(back));
    EXPECT_TRUE(c.absentFails(none));
  }
}

// Creates a device of the given class with the same common fields filled in for each class. The
// path contains backslashes and the password contains & and angle brackets, characters that XML
// text has to escape or carry through unchanged.
template <class Device>
std::shared_ptr<Device> make() {
  auto device = std::make_shared<Device>();
  device->secondFlag = true;
  device->deviceType = 10;
  device->imagePath = std::string("\\\\server\\share\\disk.iso");
  device->text = "plain";
  device->plainFlag = true;
  device->shareUser = std::string("user");
  device->sharePassword = std::string("p&ss<word>");
  return device;
}

TEST(KXNEnvConfigTest, DevicesKeepTheirClassesOrderAndFields) {
  auto floppy = make<KXN::KXNVMFloppyDiskDevice>();
  floppy->value1 = false;
  auto optical = make<KXN::KXNVMOpticalDiskDevice>();
  optical->value2 = 2;
  optical->value3 = true;
  auto disk = make<KXN::KXNVMHardDiskDevice>();
  disk->value1 = 1;
  disk->value9 = true;
  disk->extraNumber = 99;
  auto network = make<KXN::KXNVMNetworkDevice>();
  // An empty name is still a given name. It must come back as specified and empty, whereas flag1,
  // which is never set, must come back as unspecified.
  network->name = std::string("");
  network->adapterNumber = 0;
  network->addresses = std::vector<KXB::KXBIPAddress>{KXB::KXBIPAddress("10.1.1.1", "255.255.0.0")};
  network->flag2 = false;
  network->text4 = std::string("bridge");
  auto sound = make<KXN::KXNVMSoundDevice>();
  sound->value2 = std::string("hda");
  auto pci = make<KXN::KXNVMPCIDevice>();
  pci->extraText = std::string("0000:00:1f.2");
  // The order matters to the checks below, which take the hard disk from index 2 and the network
  // device from index 7.
  const KXN::KXNVMDeviceList list = {floppy, optical, disk, make<KXN::KXNVMSCSIDevice>(), pci,
                                     make<KXN::KXNVMSerialPortDevice>(), make<KXN::KXNVMParallelPortDevice>(),
                                     network, sound, make<KXN::KXNVMUSBDevice>()};
  KXNEnvConfig config;
  ASSERT_EQ(0, config.setDevices(list));

  KXBOptionalProperty<KXN::KXNVMDeviceList> read;
  ASSERT_EQ(0, config.getDevices(read));
  ASSERT_TRUE(read.isSpecified());
  ASSERT_EQ(list.size(), read.get().size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i]->getKind());
    // The kinds are compared as text, position by position, so this checks the order of the
    // devices as well as their classes.
    EXPECT_STREQ(list[i]->getKind(), read.get()[i]->getKind());
    // Written again, each device gives the same text: every field came back.
    KXNEnvConfig one, two;
    // Each device is written alone into a new configuration, once from the original and once from
    // the copy that was read. Comparing the two texts covers the written fields without needing a
    // comparison operator for each device class.
    ASSERT_EQ(0, one.setDevices(KXN::KXNVMDeviceList{list[i]}));
    ASSERT_EQ(0, two.setDevices(KXN::KXNVMDeviceList{read.get()[i]}));
    EXPECT_EQ(one.getMessage()->toText(), two.getMessage()->toText());
  }
  // The cast succeeds only if the reader created the concrete class; a general device that merely
  // reported the same kind would give null here.
  const auto* readNetwork = dynamic_cast<const KXN::KXNVMNetworkDevice*>(read.get()[7].get());
  ASSERT_NE(nullptr, readNetwork);
  EXPECT_TRUE(readNetwork->name.isSpecified());
  EXPECT_EQ("", readNetwork->name.get());
  EXPECT_FALSE(readNetwork->flag1.isSpecified());
  EXPECT_EQ("p&ss<word>", readNetwork->sharePassword.get());
  EXPECT_EQ(1u, readNetwork->addresses.get().size());
  const auto* readDisk = dynamic_cast<const KXN::KXNVMHardDiskDevice*>(read.get()[2].get());
  ASSERT_NE(nullptr, readDisk);
  // extraNumber and value2 belong to the same device, one set and one not, so a field that was
  // left out must not come back with a default value.
  EXPECT_EQ(99, readDisk->extraNumber.get());
  EXPECT_FALSE(readDisk->value2.isSpecified());

  // An unspecified list is absent; an empty one is given and empty.
  ASSERT_EQ(0, config.setDevices(KXBOptionalProperty<KXN::KXNVMDeviceList>()));
  // An absent list is a successful read with an unspecified result, unlike the plain settings,
  // whose getters return -1 when absent. The ten devices that read held from before must also be
  // gone.
  ASSERT_EQ(0, config.getDevices(read));
  EXPECT_FALSE(read.isSpecified());
  ASSERT_EQ(0, config.setDevices(KXN::KXNVMDeviceList()));
  ASSERT_EQ(0, config.getDevices(read));
  EXPECT_TRUE(read.isSpecified());
  EXPECT_TRUE(read.get().empty());
}

TEST(KXNEnvConfigTest, ADeviceOfAnUnknownKindIsADeviceOfNoClass) {
  auto message = std::make_unique<KXB::KXBMessage>();
  // The first device has a known kind. The second has an unknown kind, one common field, Number,
  // and an element, Reels, that must not stop it from being read.
  ASSERT_EQ(0, message->fromText("<configuration><Devices><Device><Kind>hard_disk</Kind></Device>"
                                 "<Device><Kind>tape</Kind><Number>7</Number><Reels>2</Reels></Device>"
                                 "</Devices></configuration>"));
  KXNEnvConfig config{KXB::KXBVEnvConfig(std::move(message))};
  KXBOptionalProperty<KXN::KXNVMDeviceList> read;
  ASSERT_EQ(0, config.getDevices(read));
  ASSERT_EQ(2u, read.get().size());
  EXPECT_NE(nullptr, dynamic_cast<const KXN::KXNVMHardDiskDevice*>(read.get()[0].get()));
  // An unknown kind becomes a KXNVMOtherDevice that keeps its kind text and its common fields, so
  // the device is neither dropped nor refused.
  const auto* tape = dynamic_cast<const KXN::KXNVMOtherDevice*>(read.get()[1].get());
  ASSERT_NE(nullptr, tape);
  EXPECT_STREQ("tape", tape->getKind());
  EXPECT_EQ(7, tape->number.get());
  // create knows no class for this kind and returns null, so its callers have to handle that;
  // reading a list does so with the general device checked above.
  EXPECT_EQ(nullptr, KXN::KXNVMDevice::create("tape"));

  // Written back with its kind and common fields.
  ASSERT_EQ(0, config.setDevices(read));
  KXBOptionalProperty<KXN::KXNVMDeviceList> again;
  ASSERT_EQ(0, config.getDevices(again));
  ASSERT_EQ(2u, again.get().size());
  // The device is still second in the list and still a tape after being written and read again, so
  // a configuration can be changed without losing devices of unknown kinds.
  EXPECT_STREQ("tape", again.get()[1]->getKind());
  EXPECT_EQ(7, again.get()[1]->number.get());
}

TEST(KXNEnvConfigTest, ADeviceThatCannotBeReadMakesTheListUnreadable) {
  // The four cases are a missing kind, an empty kind, a number that is not numeric on an unknown
  // kind, and an unreadable field on a known kind. An unknown kind is accepted, but a field that
  // cannot be parsed is not.
  for (const char* device : {"<Device><Number>1</Number></Device>", "<Device><Kind></Kind></Device>",
                             "<Device><Kind>tape</Kind><Number>many</Number></Device>",
                             "<Device><Kind>usb</Kind><Value1>x</Value1></Device>"}) {
    SCOPED_TRACE(device);
    auto message = std::make_unique<KXB::KXBMessage>();
    // A readable hard disk stands before the faulty device, so the test also shows that the
    // devices read up to the fault are not handed out as a partial list.
    ASSERT_EQ(0, message->fromText(std::string("<configuration><Devices><Device><Kind>hard_disk</Kind></Device>") +
                                   device + "</Devices></configuration>"));
    const KXNEnvConfig config{KXB::KXBVEnvConfig(std::move(message))};
    // Starts as a given but empty list. That lets get() be called after the failure, and finding
    // it still empty shows that the hard disk was not stored in it.
    KXBOptionalProperty<KXN::KXNVMDeviceList> read(KXN::KXNVMDeviceList{});
    EXPECT_EQ(-1, config.getDevices(read));
    EXPECT_TRUE(read.get().empty());  // untouched
  }
}

}  // namespace
