/*
 * Turns a virtual machine's configuration into mirror rows. fillVirtualMachineRow fills the
 * settings row and leaves writing it to the caller, while insertDevice writes at once: the general
 * device row first, because the id the database gives it keys the class row that follows. Column
 * values come from shared column tables such as hardDiskColumns(); the network adapter is the one
 * class with an insert function of its own, as it spreads over several tables.
 */
#include "KXNVMRows.h"

#include "kxb/AssignVStr.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/mirror/AddressColumns.h"
#include "kxb/mirror/VirtualMachineColumns.h"
#include "kxb/mirror/VmDeviceColumns.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/NetDevice.h"

namespace KXN {
namespace {

using KXB::assignVStr;
using KXB::KXBRdbmsTran;

// Two ids are in play here: the addresses hang on the id of the new NetDevice row, while
// HM_VMNetDevice is keyed by the device's id, like the class rows of other devices.
void insertNetworkAdapter(const KXBRdbmsTran& tran, const Guid& vm, int deviceId, const KXNVMNetworkDevice& d) {
  NetDevice net;
  net.owner = vm;
  // An empty name counts as none: the image path is next, and Unknown keeps the column filled when
  // both are missing.
  if (d.name.isSpecified() && !d.name.get().empty())
    net.name = d.name.get();
  else if (d.imagePath.isSpecified() && !d.imagePath.get().empty())
    net.name = d.imagePath.get();
  else
    net.name = "Unknown";
  net.flag1 = d.flag1.isSpecified() && d.flag1.get() ? 1 : 0;
  net.flag2 = d.flag2.isSpecified() && d.flag2.get() ? 1 : 0;
  // An unset flag counts as off, so the number is 2 only when both flags are set and true; one
  // true flag and one unset give 1.
  const bool bothOn = d.firstFlag.isSpecified() && d.firstFlag.get() && d.secondFlag.isSpecified() && d.secondFlag.get();
  net.number = bothOn ? 2 : 1;
  assignVStr(net.text2, d.text3);
  tran->Insert(net);
  // Read before the address inserts, which could replace the last insert id.
  const int netId = static_cast<int>(tran->GetInsertId());
  if (d.addresses.isSpecified())
    for (const KXB::KXBIPAddress& a : d.addresses.get()) {
      IPAddress address;
      KXB::fillIPAddress(address, netId, a);
      tran->Insert(address);
    }
  HM_VMNetDevice row;
  row.device = deviceId;
  KXB::networkAdapterColumns().write(row, d);
  tran->Insert(row);
}

// Inserts the class row of the class Device, keyed by the device's id.
template <class Row, class Device>
void insertClassRow(const KXBRdbmsTran& tran, int id, const Device& device,
                    const KXB::MirrorTable<Row, Device>& columns) {
  Row row;
  row.device = id;
  columns.write(row, device);
  tran->Insert(row);
}

// Inserts the class row of the first class the device is of; false when none.
bool insertClassRow(const KXBRdbmsTran& tran, const Guid& vm, int id, const KXNVMDevice& device) {
  // The order of the tests matters for a device that fits more than one class: the first match
  // gets the row and the rest are not tried.
  if (auto* d = dynamic_cast<const KXNVMFloppyDiskDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::floppyDiskColumns());
  else if (auto* d = dynamic_cast<const KXNVMOpticalDiskDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::opticalDiskColumns());
  else if (auto* d = dynamic_cast<const KXNVMHardDiskDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::hardDiskColumns());
  else if (auto* d = dynamic_cast<const KXNVMSCSIDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::scsiColumns());
  else if (auto* d = dynamic_cast<const KXNVMPCIDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::pciColumns());
  else if (auto* d = dynamic_cast<const KXNVMSerialPortDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::serialPortColumns());
  else if (auto* d = dynamic_cast<const KXNVMParallelPortDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::parallelPortColumns());
  else if (auto* d = dynamic_cast<const KXNVMNetworkDevice*>(&device))
    insertNetworkAdapter(tran, vm, id, *d);
  else if (auto* d = dynamic_cast<const KXNVMSoundDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::soundColumns());
  else if (auto* d = dynamic_cast<const KXNVMUSBDevice*>(&device))
    insertClassRow(tran, id, *d, KXB::usbColumns());
  else
    return false;
  return true;
}

}  // namespace

void fillVirtualMachineRow(HM_VirtualMachine& row, const Guid& id, const KXNEnvConfig& config) {
  row.id = id;
  KXB::virtualMachineColumns().write(row, config);
}

void insertDevice(const KXBRdbmsTran& tran, const Guid& vm, const KXNVMDevice& device) {
  HM_VMDevice row;
  row.vm = vm;
  KXB::vmDeviceColumns().write(row, device);
  tran->Insert(row);
  insertClassRow(tran, vm, static_cast<int>(tran->GetInsertId()), device);
}

}  // namespace KXN
