// The device tables of the virtual-machine mirror: HM_VMDevice (the fields every device
// has) and one class table per device class, keyed by the HM_VMDevice id, each bound to
// its device class. The updater writes a device's rows from these lists and the sample
// loader reads them back through the same lists.
//
// What does not come back: a hard disk's ninth value and a network adapter's second text
// are written only; a PCI device's text is read but no updater writes it. An optical
// disk's image on a share is written in samba form (user and password inside the
// location) and taken apart again by takeBackShareLocation.
#pragma once

#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/mirror/MirrorTable.h"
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

namespace KXB {

// id and vm are the caller's.
const MirrorTable<HM_VMDevice, KXN::KXNVMDevice>& vmDeviceColumns();
// An optical disk whose location the mirror stored in samba form gets its share path and
// credentials back; any other device is left as it is.
void takeBackShareLocation(KXN::KXNVMDevice& device);

// The class tables; device (the HM_VMDevice id) is the caller's.
const MirrorTable<HM_VMFloppyDiskDevice, KXN::KXNVMFloppyDiskDevice>& floppyDiskColumns();
const MirrorTable<HM_VMOpticalDiskDevice, KXN::KXNVMOpticalDiskDevice>& opticalDiskColumns();
const MirrorTable<HM_VMHardDiskDevice, KXN::KXNVMHardDiskDevice>& hardDiskColumns();
const MirrorTable<HM_VMSCSIDevice, KXN::KXNVMSCSIDevice>& scsiColumns();
const MirrorTable<HM_VMPCIDevice, KXN::KXNVMPCIDevice>& pciColumns();
const MirrorTable<HM_VMSerialPortDevice, KXN::KXNVMSerialPortDevice>& serialPortColumns();
const MirrorTable<HM_VMParallelPortDevice, KXN::KXNVMParallelPortDevice>& parallelPortColumns();
const MirrorTable<HM_VMNetDevice, KXN::KXNVMNetworkDevice>& networkAdapterColumns();
const MirrorTable<HM_VMSoundDevice, KXN::KXNVMSoundDevice>& soundColumns();
const MirrorTable<HM_VMUSBDevice, KXN::KXNVMUSBDevice>& usbColumns();

}  // namespace KXB
