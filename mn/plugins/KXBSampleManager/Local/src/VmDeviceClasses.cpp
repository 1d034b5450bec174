#include "VmDeviceClasses.h"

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

// Adds the class's devices of machines vms whose id no earlier class took; of a class
// table that fails part-way, what came before the failure.
template <class Row>
void readClass(const std::vector<Guid>& vms, std::shared_ptr<KXNVMDevice> (*make)(const Row&),
               std::size_t lastColumn, std::unordered_map<int, KXNVMDeviceSP>& devices) {
  readInTransaction([&](const KXBRdbmsTran& tran) {
    forEachChunk(vms, [&](const std::vector<Guid>& chunk) {
      Row row;
      HM_VMDevice device;
      ASCursor cursor(*tran);
      cursor.Filter()
          .Project(columns(row, {{0, lastColumn}}))
          .Where(row.Attr(row.device) == device.Attr(device.id) && device.Attr(device.vm).In(chunk));
      while (cursor.Fetch()) {
        const auto [at, added] = devices.try_emplace(row.device.Get());
        if (added) at->second = make(row);
      }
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
}

KXNVMDeviceSP VmDeviceClasses::makeVmDevice(const HM_VMDevice& row) {
  const auto found = devices_.find(row.id.Get());
  if (found == devices_.end()) return nullptr;
  KXNVMDeviceSP device = std::move(found->second);
  devices_.erase(found);
  return device;
}

}  // namespace KXB::SampleLoaders
