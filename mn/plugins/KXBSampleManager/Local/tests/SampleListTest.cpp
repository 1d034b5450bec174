// A list of templates is read a chunk of templates at a time, each table once per chunk:
// every template must come back from the list as it comes back alone, whatever its
// neighbours are (machines with devices of every class, machines without devices,
// containers, a device row of no class) and on either side of a chunk's edge.
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "RowReads.h"
#include "SampleStoreTest.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBSchema.h"
#include "schema/mirror/HM_VMDevice.h"

namespace KXB::sample_test {
namespace {

using namespace KXN;

// More than one chunk, with rich templates on both sides of the first chunk's edge.
constexpr int kTemplates = static_cast<int>(SampleLoaders::kKeysPerStatement) + 10;
constexpr int kEdge = static_cast<int>(SampleLoaders::kKeysPerStatement);
const std::set<int> kMachinesWithDevices{0, 3, kEdge - 2, kEdge, kTemplates - 1};
const std::set<int> kContainers{1, kEdge - 1, kEdge + 1};
constexpr int kDeviceOfNoClass = kEdge;  // gets a device row of no class besides its own

KXBGUID idOf(int i) { return KXBGUID(0x5A, static_cast<std::uint64_t>(i) + 1); }

std::string mark(int i, const char* what) { return std::to_string(i) + ":" + what; }

// One device of every class, each marked with its machine and class.
KXNVMDeviceList everyClass(int i) {
  KXNVMDeviceList devices{std::make_shared<KXNVMFloppyDiskDevice>(), std::make_shared<KXNVMHardDiskDevice>(),
                          std::make_shared<KXNVMNetworkDevice>(),    std::make_shared<KXNVMOpticalDiskDevice>(),
                          std::make_shared<KXNVMParallelPortDevice>(), std::make_shared<KXNVMPCIDevice>(),
                          std::make_shared<KXNVMSCSIDevice>(),         std::make_shared<KXNVMSerialPortDevice>(),
                          std::make_shared<KXNVMSoundDevice>(),        std::make_shared<KXNVMUSBDevice>()};
  for (const KXNVMDeviceSP& d : devices) {
    d->text = mark(i, typeid(*d).name());
    d->imagePath.set("/vz/" + d->text);
  }
  return devices;
}

// The sample in its message form, everything it carries.
std::string textOf(const KXBEnvSample& sample) {
  KXBMessage message("answer");
  std::unique_ptr<KXBMessageIterator> out(message.getIterator());
  EXPECT_EQ(out->putObject(sample, KXBEnvSample::Writer(), KXBEnvSample::kElement), 0);
  return message.toText();
}

std::string osNameOf(const KXBEnvSample& sample) {
  KXBOS os;
  return sample.config->getOS(os) == 0 && os.name.isSpecified() ? os.name.get() : "<none>";
}

class SampleListTest : public SampleStoreTest {
 protected:
  // Template i as the mirror's updaters write it: its own OS name and offline service.
  void write(int i) {
    const KXBEID id(idOf(i));
    const KXBEID root(KXBSchema::physicalRootId());
    const KXBOS os("Linux", ("os" + std::to_string(i)).c_str(), nullptr, nullptr);
    const KXBEnvConfig::StringSet services(std::set<std::string>{"svc" + std::to_string(i % 7)});
    if (kContainers.count(i) != 0) {
      KXG::KXGEnvConfig c;
      c.setSample(KXBOptionalProperty<bool>(true));
      c.setName(KXBOptionalProperty<std::string>("t" + std::to_string(i)));
      c.setOS(os);
      c.setOfflineServices(services);
      c.setCapabilities(KXG::KXGEnvConfig::CapabilitySet(std::set<KXG::KXGEnvCapability>{{mark(i, "cap"), true}}));
      KXBQoS qos("cpuunits");
      qos.plain.set(1000 + i);
      c.setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>{qos}));
      KXG::KXGNetVEth veth;
      veth.name = mark(i, "eth");
      veth.lastFlag = true;
      veth.ipv4Addresses = {"10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)};
      veth.ipv6Addresses = {"2001:db8::" + std::to_string(i)};
      c.setNetVEths(KXG::KXGEnvConfig::NetVEthList(std::vector<KXG::KXGNetVEth>{veth}));
      c.setNameServers(KXBEnvConfig::StringList({"10.1.0." + std::to_string(i % 256)}));
      c.setFeatures(KXG::KXGEnvConfig::StringMap(std::map<std::string, std::string>{{mark(i, "feature"), "on"}}));
      c.setOsTemplate(KXBOptionalProperty<KXG::KXGTemplate>(KXG::KXGTemplate(mark(i, "os"), "1")));
      ASSERT_EQ(sample_test::MirrorUpdaters::of(KXG::KXGEnv::type)->insert(KXG::KXGEnv(id, root, KXBEnvStatus(1), c)), 0);
      return;
    }
    KXNEnvConfig c;
    c.setTemplate(true);
    c.setName(KXBOptionalProperty<std::string>("t" + std::to_string(i)));
    c.setOS(os);
    c.setMemorySize(1024 + i);
    c.setOfflineServices(services);
    if (kMachinesWithDevices.count(i) != 0) c.setDevices(KXBOptionalProperty<KXNVMDeviceList>(everyClass(i)));
    ASSERT_EQ(sample_test::MirrorUpdaters::of(KXNEnv::type)->insert(KXNEnv(id, root, KXBEnvStatus(1), c)), 0);
  }

  static void addDeviceOfNoClass(int i) {
    KXBRdbmsTran tran;
    HM_VMDevice row;
    row.vm = guidToRDBMSGuid(idOf(i));
    row.text = mark(i, "no class");
    tran->Insert(row);
    tran.commit();
  }
};

TEST_F(SampleListTest, EveryTemplateOfAListComesBackAsItDoesAlone) {
  for (int i = 0; i < kTemplates; ++i) ASSERT_NO_FATAL_FAILURE(write(i));
  addDeviceOfNoClass(kDeviceOfNoClass);

  const KXBEnvSampleList all = stored();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kTemplates));
  for (int i = 0; i < kTemplates; ++i) {
    const KXBEnvSample& listed = all[static_cast<std::size_t>(i)];
    ASSERT_EQ(listed.guid, idOf(i));
    SCOPED_TRACE("template " + std::to_string(i));
    const bool container = kContainers.count(i) != 0;
    KXBEnvTypeName type;
    ASSERT_EQ(listed.config->getType(type), 0);
    EXPECT_EQ(type, container ? KXG::KXGEnv::type : KXNEnv::type);
    EXPECT_EQ(nameOf(listed), "t" + std::to_string(i));
    EXPECT_EQ(osNameOf(listed), "os" + std::to_string(i));
    KXBEnvConfig::StringSet services;
    ASSERT_EQ(KXBVEnvConfig(*listed.config).getOfflineServices(services), 0);
    EXPECT_EQ(services.get(), std::set<std::string>{"svc" + std::to_string(i % 7)});
    if (container) {
      // Each container has its own parts.
      const KXG::KXGEnvConfig ct(KXBVEnvConfig(*listed.config));
      KXG::KXGEnvConfig::NetVEthList veths;
      ASSERT_EQ(ct.getNetVEths(veths), 0);
      ASSERT_EQ(veths.get().size(), 1u);
      EXPECT_EQ(veths.get()[0].name, mark(i, "eth"));
      KXG::KXGEnvConfig::StringMap features;
      ASSERT_EQ(ct.getFeatures(features), 0);
      EXPECT_EQ(features.get().count(mark(i, "feature")), 1u);
    } else {
      // Each machine has its own devices, every class once in the order written, and a
      // machine without devices a given, empty list.
      const KXNVMDeviceList devices = devicesOf(listed);
      const KXNVMDeviceList expected = kMachinesWithDevices.count(i) != 0 ? everyClass(i) : KXNVMDeviceList();
      ASSERT_EQ(devices.size(), expected.size());
      for (std::size_t d = 0; d < devices.size(); ++d) {
        EXPECT_EQ(typeid(*devices[d]), typeid(*expected[d]));
        EXPECT_EQ(devices[d]->text, expected[d]->text);
      }
    }
    // Alone, by id, it reads the same, whatever the list held beside it.
    if (i % 50 == 0 || i + 2 >= kEdge || kContainers.count(i) != 0 || kMachinesWithDevices.count(i) != 0) {
      const KXBEnvSampleList alone = stored({idOf(i)});
      ASSERT_EQ(alone.size(), 1u);
      EXPECT_EQ(textOf(listed), textOf(alone.front()));
    }
  }

  // Asked by ids across both chunks, some of them no template, the same again.
  KXBEnvSampleList some;
  ASSERT_EQ(samples.get(&some, {idOf(1), idOf(kEdge), idOf(kTemplates - 1), KXBGUID(9, 9)}), 0) << getErrorMessage();
  ASSERT_EQ(some.size(), 3u);
  EXPECT_EQ(textOf(some[0]), textOf(all[1]));
  EXPECT_EQ(textOf(some[1]), textOf(all[kEdge]));
  EXPECT_EQ(textOf(some[2]), textOf(all[kTemplates - 1]));
}

}  // namespace
}  // namespace KXB::sample_test
