#include "VmDeviceClasses.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "RowReads.h"
#include "kxb/mirror/VmDeviceColumns.h"

namespace KXB::SampleLoaders {
namespace {

using namespace KXN;

// The device of its class from the class row that readClass fetched.
template <class Row, class Device>
std::shared_ptr<KXNVMDevice> makeDevice(const Row& row, const MirrorTable<Row, Device>& columns) {
  auto d = std::make_shared<Device>();
  columns.read(row, *d);
  return d;
}

// Appends the class's devices of machines vms, by id; of a class table that fails
// part-way, what came before the failure.
template <class Row, class Device>
void readClass(const std::vector<Guid>& vms, const MirrorTable<Row, Device>& columns,
               std::vector<std::pair<int, KXNVMDeviceSP>>& devices) {
  readInTransaction([&](const KXBRdbmsTran& tran) {
    forEachChunk(vms, [&](const std::vector<Guid>& chunk) {
      Row row;
      HM_VMDevice device;
      ASCursor cursor(*tran);
      cursor.Filter()
          .Project(columns.readProjection(row, {0}))
          .Where(row.Attr(row.device) == device.Attr(device.id) && device.Attr(device.vm).In(chunk));
      while (cursor.Fetch()) devices.emplace_back(row.device.Get(), makeDevice(row, columns));
    });
    return 0;
  });
}

}  // namespace

VmDeviceClasses::VmDeviceClasses(const std::vector<Guid>& vms) {
  readClass(vms, floppyDiskColumns(), devices_);
  readClass(vms, hardDiskColumns(), devices_);
  readClass(vms, networkAdapterColumns(), devices_);
  readClass(vms, opticalDiskColumns(), devices_);
  readClass(vms, parallelPortColumns(), devices_);
  readClass(vms, pciColumns(), devices_);
  readClass(vms, scsiColumns(), devices_);
  readClass(vms, serialPortColumns(), devices_);
  readClass(vms, soundColumns(), devices_);
  readClass(vms, usbColumns(), devices_);
  // By id, and of an id in two class tables the class read first: the sort keeps the
  // order of equal ids, which is the order of the classes.
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(devices_.begin(), devices_.end(), byId);
  devices_.erase(std::unique(devices_.begin(), devices_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 devices_.end());
}

KXNVMDeviceSP VmDeviceClasses::makeVmDevice(const HM_VMDevice& row) {
  const int id = row.id.Get();
  const auto found = std::lower_bound(devices_.begin(), devices_.end(), id,
                                      [](const auto& entry, int key) { return entry.first < key; });
  if (found == devices_.end() || found->first != id) return nullptr;
  return std::move(found->second);  // handed out once: the entry is left empty
}

}  // namespace KXB::SampleLoaders
