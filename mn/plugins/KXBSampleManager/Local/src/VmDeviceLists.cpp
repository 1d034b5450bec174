#include "VmDeviceLists.h"

#include <algorithm>

#include "RowReads.h"
#include "TemplateStorageLayout.h"
#include "VmDeviceClasses.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/VmDeviceColumns.h"
#include "schema/mirror/HM_VMDevice.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kStorageDeviceType = 10;  // the image lies on the Library Template Storage

}  // namespace

VmDeviceLists::VmDeviceLists(const std::vector<Guid>& vms) {
  readable_ = readPart([&](const KXBRdbmsTran& tran) { read(tran, vms); });
}

void VmDeviceLists::read(const KXBRdbmsTran& tran, const std::vector<Guid>& vms) {
  VmDeviceClasses classes(vms);
  forEachChunk(vms, [&](const std::vector<Guid>& chunk) {
    HM_VMDevice row;
    ASCursor cursor(*tran);
    cursor.Filter().Project(row).Where(row.Attr(row.vm).In(chunk));
    while (cursor.Fetch()) {
      const KXN::KXNVMDeviceSP device = classes.makeVmDevice(row);
      if (!device) continue;
      vmDeviceColumns().read(row, *device);
      // The storage's credentials go only with an image below the storage path: a sample's
      // device names its own path, and one pointing elsewhere must not carry them there.
      if (device->deviceType == kStorageDeviceType && device->imagePath.isSpecified() && storage() &&
          TemplateStorageLayout::liesInStorage(device->imagePath.get(), storage()->path)) {
        device->shareUser.set(storage()->user);
        device->sharePassword.set(storage()->password);
      }
      takeBackShareLocation(*device);
      devices_.emplace_back(rdbmsGuidToGuid(row.vm.Get()), device);
    }
  });
  // By machine, each machine's devices in the order they came.
  std::stable_sort(devices_.begin(), devices_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const std::optional<VmDeviceLists::StorageCredentials>& VmDeviceLists::storage() {
  if (!storageLooked_) {
    storageLooked_ = true;
    StorageCredentials c;
    bool writable = false;
    if (KXBSampleMLocal::getDefaultShareSettings(c.path, c.user, c.password, writable) == 0) storage_ = c;
  }
  return storage_;
}

int VmDeviceLists::take(KXBOptionalProperty<KXN::KXNVMDeviceList>& devices, const KXBGUID& vm) {
  if (!readable_) return -1;
  const auto byMachine = [](const auto& a, const auto& b) { return a.first < b.first; };
  const auto [first, last] =
      std::equal_range(devices_.begin(), devices_.end(), std::make_pair(vm, KXN::KXNVMDeviceSP()), byMachine);
  KXN::KXNVMDeviceList& list = devices.get();
  list.reserve(list.size() + static_cast<std::size_t>(last - first));
  for (auto at = first; at != last; ++at)
    if (at->second) list.push_back(std::move(at->second));  // handed out once
  devices.specify(true);
  return 0;
}

}  // namespace KXB::SampleLoaders
