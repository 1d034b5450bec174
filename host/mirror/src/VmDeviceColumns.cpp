/*
 * Binds each virtual device to its rows: one HM_VMDevice row with the common fields and one row in
 * the table of its class. Most columns are plain field copies; the common row has its own rules
 * for the image path, the location and the text. For an optical disk on a share, the writer folds
 * path, user and password into the location, and takeBackShareLocation unfolds them after the
 * common row has been read.
 */
#include "kxb/mirror/VmDeviceColumns.h"

#include "kxb/KXNShareConnection.h"

namespace KXB {
namespace {

using namespace KXN;

bool isOpticalDisk(const KXNVMDevice& d) { return dynamic_cast<const KXNVMOpticalDiskDevice*>(&d) != nullptr; }

// The image path as it is, also when not given (then empty, never NULL).
void writeSystemName(HM_VMDevice& row, const KXNVMDevice& d) { row.systemName = d.imagePath.get(); }

// Text is assigned directly in both directions, without the putValue and assignIfNotNull rules of
// the plain fields.
void writeText(HM_VMDevice& row, const KXNVMDevice& d) { row.text = d.text; }
// Runs for a NULL column too, so the device's earlier text is replaced in any case.
void readText(const HM_VMDevice& row, KXNVMDevice& d) { d.text = row.text.Get(); }

// An optical disk's image on a share keeps its credentials in the location (samba form).
void writeLocation(HM_VMDevice& row, const KXNVMDevice& d) {
  // A UNC image path takes precedence here: the device's own imageLocation is then not written.
  // For \\srv\iso\a.iso, systemName holds that path and location holds its samba form with user
  // and password. Other devices, and optical disks with a local path, store imageLocation as it
  // is.
  if (isOpticalDisk(d) && d.imagePath.isSpecified() && KXNShareConnection::isUNCPath(d.imagePath.get()))
    row.location =
        KXNShareConnection::convertToSamba(KXNShareParams(d.imagePath.get(), d.shareUser.get(), d.sharePassword.get()));
  else
    assignVStr(row.location, d.imageLocation);
}

}  // namespace

const MirrorTable<HM_VMDevice, KXNVMDevice>& vmDeviceColumns() {
  using T = MirrorTable<HM_VMDevice, KXNVMDevice>;
  using R = HM_VMDevice;
  using D = KXNVMDevice;
  // systemName and location have custom write rules but are read back as plain fields. A location
  // in samba form therefore arrives in imageLocation unchanged and still has to be taken apart.
  static const T table{
      T::field<&R::flagB, &D::secondFlag>(),
      T::field<&R::flagA, &D::firstFlag>(),
      T::field<&R::flagC, &D::thirdFlag>(),
      T::field<&R::flagE, &D::fourthFlag>(),
      T::field<&R::flagD, &D::plainFlag>(),
      T::field<&R::deviceType, &D::deviceType>(),
      T::field<&R::number, &D::number>(),
      T::custom<&R::systemName>(&writeSystemName, &T::takeField<&R::systemName, &D::imagePath>),
      T::custom<&R::location>(&writeLocation, &T::takeField<&R::location, &D::imageLocation>),
      T::custom<&R::text>(&writeText, &readText),
  };
  return table;
}

// Call this after vmDeviceColumns().read(), which fills imageLocation. The device must already be
// an object of its class, because an optical disk is recognised by dynamic_cast.
void takeBackShareLocation(KXNVMDevice& d) {
  if (!isOpticalDisk(d) || !d.imageLocation.isSpecified() || !KXNShareConnection::isSambaPath(d.imageLocation.get()))
    return;
  const KXNShareParams share = KXNShareConnection::convertFromSamba(d.imageLocation.get());
  // A location that yields no path leaves the image path and the credentials as read.
  if (share.path.empty()) return;
  // Replaces the path read from systemName. imageLocation keeps the samba form, but a later write
  // builds the location anew from these three values as long as the path is a UNC path.
  d.imagePath.set(share.path);
  d.shareUser.set(share.user);
  d.sharePassword.set(share.password);
}

const MirrorTable<HM_VMFloppyDiskDevice, KXNVMFloppyDiskDevice>& floppyDiskColumns() {
  using T = MirrorTable<HM_VMFloppyDiskDevice, KXNVMFloppyDiskDevice>;
  // The key column is not listed, so the caller has to set device before inserting the row.
  static const T table{T::field<&HM_VMFloppyDiskDevice::value1, &KXNVMFloppyDiskDevice::value1>()};
  return table;
}

const MirrorTable<HM_VMOpticalDiskDevice, KXNVMOpticalDiskDevice>& opticalDiskColumns() {
  using T = MirrorTable<HM_VMOpticalDiskDevice, KXNVMOpticalDiskDevice>;
  using R = HM_VMOpticalDiskDevice;
  using D = KXNVMOpticalDiskDevice;
  // Share path and credentials are not here; they travel in the common HM_VMDevice row.
  static const T table{T::field<&R::value1, &D::value1>(), T::field<&R::value2, &D::value2>(),
                       T::field<&R::value3, &D::value3>()};
  return table;
}

const MirrorTable<HM_VMHardDiskDevice, KXNVMHardDiskDevice>& hardDiskColumns() {
  using T = MirrorTable<HM_VMHardDiskDevice, KXNVMHardDiskDevice>;
  using R = HM_VMHardDiskDevice;
  using D = KXNVMHardDiskDevice;
  // value9 has no read rule, so it is missing from the loader's projection and the device keeps
  // the value it had.
  static const T table{
      T::field<&R::value1, &D::value1>(), T::field<&R::value2, &D::value2>(), T::field<&R::value3, &D::value3>(),
      T::field<&R::value4, &D::value4>(), T::field<&R::value5, &D::value5>(), T::field<&R::value6, &D::value6>(),
      T::field<&R::value7, &D::value7>(), T::field<&R::value8, &D::value8>(),
      // Kept in the mirror, never taken back into a sample.
      T::writtenField<&R::value9, &D::value9>(),
  };
  return table;
}

const MirrorTable<HM_VMSCSIDevice, KXNVMSCSIDevice>& scsiColumns() {
  // This class has no columns besides the caller's. The empty list makes write() and read() do
  // nothing, and readProjection() returns just the keys.
  static const MirrorTable<HM_VMSCSIDevice, KXNVMSCSIDevice> table{};
  return table;
}

const MirrorTable<HM_VMPCIDevice, KXNVMPCIDevice>& pciColumns() {
  using T = MirrorTable<HM_VMPCIDevice, KXNVMPCIDevice>;
  // No updater writes the text; a value found there goes into the device's further text.
  static const T table{T::readField<&HM_VMPCIDevice::text, &KXNVMPCIDevice::extraText>()};
  // With no write rule, write() leaves the text column of the row untouched.
  return table;
}

const MirrorTable<HM_VMSerialPortDevice, KXNVMSerialPortDevice>& serialPortColumns() {
  using T = MirrorTable<HM_VMSerialPortDevice, KXNVMSerialPortDevice>;
  static const T table{T::field<&HM_VMSerialPortDevice::value1, &KXNVMSerialPortDevice::value1>()};
  return table;
}

const MirrorTable<HM_VMParallelPortDevice, KXNVMParallelPortDevice>& parallelPortColumns() {
  // Empty like the SCSI table: the row records only which device it belongs to.
  static const MirrorTable<HM_VMParallelPortDevice, KXNVMParallelPortDevice> table{};
  return table;
}

const MirrorTable<HM_VMNetDevice, KXNVMNetworkDevice>& networkAdapterColumns() {
  using T = MirrorTable<HM_VMNetDevice, KXNVMNetworkDevice>;
  using R = HM_VMNetDevice;
  using D = KXNVMNetworkDevice;
  // The number column is bound to adapterNumber; the device's common number goes into the
  // HM_VMDevice row.
  static const T table{
      T::field<&R::name, &D::name>(), T::field<&R::text4, &D::text4>(), T::field<&R::number, &D::adapterNumber>(),
      // Kept in the mirror, never taken back into a sample.
      T::writtenField<&R::text2, &D::text2>(),
  };
  return table;
}

const MirrorTable<HM_VMSoundDevice, KXNVMSoundDevice>& soundColumns() {
  using T = MirrorTable<HM_VMSoundDevice, KXNVMSoundDevice>;
  // Both values are copied in either direction, each independently of the other.
  static const T table{T::field<&HM_VMSoundDevice::value1, &KXNVMSoundDevice::value1>(),
                       T::field<&HM_VMSoundDevice::value2, &KXNVMSoundDevice::value2>()};
  return table;
}

const MirrorTable<HM_VMUSBDevice, KXNVMUSBDevice>& usbColumns() {
  using T = MirrorTable<HM_VMUSBDevice, KXNVMUSBDevice>;
  // One value, copied both ways.
  static const T table{T::field<&HM_VMUSBDevice::value1, &KXNVMUSBDevice::value1>()};
  return table;
}

}  // namespace KXB
