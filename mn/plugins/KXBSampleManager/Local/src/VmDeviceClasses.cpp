#include "VmDeviceClasses.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ColumnSetters.h"
#include "RowReads.h"
#include "kxb/KXNVMDeviceClasses.h"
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

namespace KXB::SampleLoaders {
namespace {

using namespace KXN;

// One loader per class: the device of its class from the class row that readClass fetched.
std::shared_ptr<KXNVMDevice> loadFloppyDiskDevice(const HM_VMFloppyDiskDevice& r) {
  auto d = std::make_shared<KXNVMFloppyDiskDevice>();
  assignIfNotNull(r.value1, d->value1);
  return d;
}

std::shared_ptr<KXNVMDevice> loadHardDiskDevice(const HM_VMHardDiskDevice& r) {
  auto d = std::make_shared<KXNVMHardDiskDevice>();
  assignIfNotNull(r.value1, d->value1);
  assignIfNotNull(r.value2, d->value2);
  assignIfNotNull(r.value3, d->value3);
  assignIfNotNull(r.value4, d->value4);
  assignIfNotNull(r.value5, d->value5);
  assignIfNotNull(r.value6, d->value6);
  assignIfNotNull(r.value7, d->value7);
  assignIfNotNull(r.value8, d->value8);
  return d;
}

std::shared_ptr<KXNVMDevice> loadNetworkDevice(const HM_VMNetDevice& r) {
  auto d = std::make_shared<KXNVMNetworkDevice>();
  assignIfNotNull(r.name, d->name);
  assignIfNotNull(r.text4, d->text4);
  assignIfNotNull(r.number, d->adapterNumber);
  return d;
}

std::shared_ptr<KXNVMDevice> loadOpticalDiskDevice(const HM_VMOpticalDiskDevice& r) {
  auto d = std::make_shared<KXNVMOpticalDiskDevice>();
  assignIfNotNull(r.value1, d->value1);
  assignIfNotNull(r.value2, d->value2);
  assignIfNotNull(r.value3, d->value3);
  return d;
}

std::shared_ptr<KXNVMDevice> loadParallelPortDevice(const HM_VMParallelPortDevice&) {
  return std::make_shared<KXNVMParallelPortDevice>();
}

std::shared_ptr<KXNVMDevice> loadPCIDevice(const HM_VMPCIDevice& r) {
  auto d = std::make_shared<KXNVMPCIDevice>();
  assignIfNotNull(r.text, d->extraText);
  return d;
}

std::shared_ptr<KXNVMDevice> loadSCSIDevice(const HM_VMSCSIDevice&) { return std::make_shared<KXNVMSCSIDevice>(); }

std::shared_ptr<KXNVMDevice> loadSerialPortDevice(const HM_VMSerialPortDevice& r) {
  auto d = std::make_shared<KXNVMSerialPortDevice>();
  assignIfNotNull(r.value1, d->value1);
  return d;
}

std::shared_ptr<KXNVMDevice> loadSoundDevice(const HM_VMSoundDevice& r) {
  auto d = std::make_shared<KXNVMSoundDevice>();
  assignIfNotNull(r.value1, d->value1);
  assignIfNotNull(r.value2, d->value2);
  return d;
}

std::shared_ptr<KXNVMDevice> loadUSBDevice(const HM_VMUSBDevice& r) {
  auto d = std::make_shared<KXNVMUSBDevice>();
  assignIfNotNull(r.value1, d->value1);
  return d;
}

// Appends the class's devices of machines vms, by id; of a class table that fails
// part-way, what came before the failure.
template <class Row>
void readClass(const std::vector<Guid>& vms, std::shared_ptr<KXNVMDevice> (*make)(const Row&),
               std::size_t lastColumn, std::vector<std::pair<int, KXNVMDeviceSP>>& devices) {
  readInTransaction([&](const KXBRdbmsTran& tran) {
    forEachChunk(vms, [&](const std::vector<Guid>& chunk) {
      Row row;
      HM_VMDevice device;
      ASCursor cursor(*tran);
      cursor.Filter()
          .Project(columns(row, {{0, lastColumn}}))
          .Where(row.Attr(row.device) == device.Attr(device.id) && device.Attr(device.vm).In(chunk));
      while (cursor.Fetch()) devices.emplace_back(row.device.Get(), make(row));
    });
    return 0;
  });
}

}  // namespace

VmDeviceClasses::VmDeviceClasses(const std::vector<Guid>& vms) {
  // The last column each class reads.
  readClass<HM_VMFloppyDiskDevice>(vms, loadFloppyDiskDevice, 1, devices_);
  readClass<HM_VMHardDiskDevice>(vms, loadHardDiskDevice, 8, devices_);
  readClass<HM_VMNetDevice>(vms, loadNetworkDevice, 3, devices_);
  readClass<HM_VMOpticalDiskDevice>(vms, loadOpticalDiskDevice, 3, devices_);
  readClass<HM_VMParallelPortDevice>(vms, loadParallelPortDevice, 0, devices_);
  readClass<HM_VMPCIDevice>(vms, loadPCIDevice, 1, devices_);
  readClass<HM_VMSCSIDevice>(vms, loadSCSIDevice, 0, devices_);
  readClass<HM_VMSerialPortDevice>(vms, loadSerialPortDevice, 1, devices_);
  readClass<HM_VMSoundDevice>(vms, loadSoundDevice, 2, devices_);
  readClass<HM_VMUSBDevice>(vms, loadUSBDevice, 1, devices_);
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
