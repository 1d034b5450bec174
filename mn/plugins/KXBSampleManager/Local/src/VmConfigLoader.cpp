// A virtual-machine sample from its rows: the settings row, the device rows with their
// class rows, the environment's type, OS and architecture, and the offline services.
#include <optional>
#include <vector>

#include "ColumnSetters.h"
#include "kxb/KXNShareConnection.h"
#include "RowReads.h"
#include "SampleLoaders.h"
#include "TemplateRows.h"
#include "TemplateStorageLayout.h"
#include "VmDeviceClasses.h"
#include "VmSettings.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/Log2.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kStorageDeviceType = 10;  // the image lies on the Library Template Storage

struct StorageCredentials {
  std::string path;
  std::string user;
  std::string password;
};

// The storage's settings, looked up once per device list and only when a device needs them.
class StorageLookup {
 public:
  const std::optional<StorageCredentials>& get() {
    if (!looked_) {
      looked_ = true;
      StorageCredentials c;
      bool writable = false;
      if (KXBSampleMLocal::getDefaultShareSettings(c.path, c.user, c.password, writable) == 0) credentials_ = c;
    }
    return credentials_;
  }

 private:
  bool looked_ = false;
  std::optional<StorageCredentials> credentials_;
};

void copyCommonColumns(const HM_VMDevice& r, KXN::KXNVMDevice& d) {
  assignIfNotNull(r.flagB, d.secondFlag);
  assignIfNotNull(r.flagA, d.firstFlag);
  assignIfNotNull(r.flagC, d.thirdFlag);
  assignIfNotNull(r.flagE, d.fourthFlag);
  assignIfNotNull(r.flagD, d.plainFlag);
  assignIfNotNull(r.deviceType, d.deviceType);
  assignIfNotNull(r.number, d.number);
  assignIfNotNull(r.systemName, d.imagePath);
  assignIfNotNull(r.location, d.imageLocation);
  d.text = r.text.Get();
}

// An optical disk whose location the mirror stored in samba form gets its share path and
// credentials back.
void restoreSambaLocation(KXN::KXNVMDevice& d) {
  if (dynamic_cast<KXN::KXNVMOpticalDiskDevice*>(&d) == nullptr || !d.imageLocation.isSpecified() ||
      !KXN::KXNShareConnection::isSambaPath(d.imageLocation.get()))
    return;
  const KXN::KXNShareParams share = KXN::KXNShareConnection::convertFromSamba(d.imageLocation.get());
  if (share.path.empty()) return;
  d.imagePath.set(share.path);
  d.shareUser.set(share.user);
  d.sharePassword.set(share.password);
}

}  // namespace

int loadVmDeviceList(KXBOptionalProperty<KXN::KXNVMDeviceList>& devices, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    const Guid vm = guidToRDBMSGuid(id);
    std::vector<HM_VMDevice> rows;
    {
      HM_VMDevice row;
      ASCursor cursor(*tran);
      cursor.Filter().Project(row).Where(row.Attr(row.vm) == vm);
      while (cursor.Fetch()) rows.push_back(row);
    }
    // A machine without devices needs no look into the class tables.
    std::optional<VmDeviceClasses> classes;
    if (!rows.empty()) classes.emplace(vm);
    StorageLookup storage;
    for (const HM_VMDevice& row : rows) {
      const KXN::KXNVMDeviceSP device = classes->makeVmDevice(row);
      if (!device) continue;
      copyCommonColumns(row, *device);
      // The storage's credentials go only with an image below the storage path: a sample's
      // device names its own path, and one pointing elsewhere must not carry them there.
      if (device->deviceType == kStorageDeviceType && device->imagePath.isSpecified() && storage.get() &&
          TemplateStorageLayout::liesInStorage(device->imagePath.get(), storage.get()->path)) {
        device->shareUser.set(storage.get()->user);
        device->sharePassword.set(storage.get()->password);
      }
      restoreSambaLocation(*device);
      devices.get().push_back(device);
    }
    devices.specify(true);
    return 0;
  });
}

namespace {

int loadVmConfigRows(const HM_VirtualMachine& row, KXBEnvSample* sample) {
  const KXBGUID id = rdbmsGuidToGuid(row.id.Get());
  auto config = std::make_shared<KXN::KXNEnvConfig>();
  fillVmSettings(row, *config);
  sample->guid = id;
  sample->config = config;

  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (loadVmDeviceList(devices, id) == 0)
    config->setDevices(devices);
  else
    KXB_LOG2(kComponent).put(Log2::Warning, "The devices of template %s cannot be read", id.toString().c_str());
  if (loadEnvironmentOf(*config, id) != 0) return -1;
  KXBOptionalProperty<std::set<std::string>> services;
  if (loadOfflineServices(services, id) != 0) return -1;
  if (services.isSpecified()) config->setOfflineServices(services);
  return 0;
}

}  // namespace

int loadVmConfig(const HM_VirtualMachine& row, KXBEnvSample* sample) {
  // One transaction for the machine's rows: the loaders below join it, which spares each
  // its own and reads the machine from one snapshot.
  return readInTransaction([&](const KXBRdbmsTran&) { return loadVmConfigRows(row, sample); });
}

}  // namespace KXB::SampleLoaders
