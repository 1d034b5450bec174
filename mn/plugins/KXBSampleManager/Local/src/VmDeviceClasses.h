// VmDeviceClasses: the class rows of every device of many virtual machines, read with one
// query per class table and chunk of machines rather than one per device and class, and
// made into devices of their class. The classes are tried in a fixed order (floppy disk, hard disk, network
// adapter, optical disk, parallel port, PCI, SCSI, serial port, sound, USB): a device id
// found in two class tables becomes a device of the class tried first. A class table that
// cannot be read (reported to onRdbmsError) is as one without the machine's rows.
//
// Each class table is read through its column list (kxb/mirror/VmDeviceColumns.h), which
// says which columns come back. Lives on the stack of one load; not thread-safe.
#pragma once

#include <utility>
#include <vector>

#include "kxb/KXNVMDevice.h"
#include "sqbind/Guid.h"

class HM_VMDevice;

namespace KXB::SampleLoaders {

class VmDeviceClasses {
 public:
  // Reads the class rows of the devices of machines vms, inside the caller's transaction
  // when there is one.
  explicit VmDeviceClasses(const std::vector<Guid>& vms);
  VmDeviceClasses(const VmDeviceClasses&) = delete;
  VmDeviceClasses& operator=(const VmDeviceClasses&) = delete;

  // The device of the row's id (column 0) as its class made it, with only its class's
  // own fields set; null when no class table holds the id. Each id is handed out once.
  KXN::KXNVMDeviceSP makeVmDevice(const HM_VMDevice& row);

 private:
  std::vector<std::pair<int, KXN::KXNVMDeviceSP>> devices_;  // by device id, each id once
};

}  // namespace KXB::SampleLoaders
