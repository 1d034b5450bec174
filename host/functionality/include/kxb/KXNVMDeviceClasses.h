// The ten device classes of a virtual machine's configuration. Each adds its own fields
// to KXN::KXNVMDevice in the order the class holds them (the mirror stores them in that
// order); valueN is the class's N-th own value. They are plain records, kept together
// because each is a handful of fields and nothing more.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBIPAddress.h"
#include "kxb/KXNVMDevice.h"

namespace KXN {

// Declares the class's kind text, clone and its own-field codec.
#define KXN_VM_DEVICE_CLASS(Class)                                   \
 public:                                                             \
  static constexpr const char* kind = Class##Kind;                   \
  const char* getKind() const noexcept override { return kind; }     \
  std::shared_ptr<KXNVMDevice> clone() const override;               \
                                                                     \
 protected:                                                          \
  int readOwn(const KXB::KXBMessageIterator& it) override;           \
  int writeOwn(KXB::KXBMessageIterator& it) const override;          \
                                                                     \
 public:

inline constexpr const char* KXNVMFloppyDiskDeviceKind = "floppy_disk";
inline constexpr const char* KXNVMOpticalDiskDeviceKind = "optical_disk";
inline constexpr const char* KXNVMHardDiskDeviceKind = "hard_disk";
inline constexpr const char* KXNVMSCSIDeviceKind = "scsi";
inline constexpr const char* KXNVMPCIDeviceKind = "pci";
inline constexpr const char* KXNVMSerialPortDeviceKind = "serial_port";
inline constexpr const char* KXNVMParallelPortDeviceKind = "parallel_port";
inline constexpr const char* KXNVMNetworkDeviceKind = "network";
inline constexpr const char* KXNVMSoundDeviceKind = "sound";
inline constexpr const char* KXNVMUSBDeviceKind = "usb";

class KXNVMFloppyDiskDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMFloppyDiskDevice)
  KXB::KXBOptionalProperty<bool> value1;
};

class KXNVMOpticalDiskDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMOpticalDiskDevice)
  KXB::KXBOptionalProperty<int> value1;
  KXB::KXBOptionalProperty<int> value2;
  KXB::KXBOptionalProperty<bool> value3;
};

class KXNVMHardDiskDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMHardDiskDevice)
  KXB::KXBOptionalProperty<int> value1;
  KXB::KXBOptionalProperty<int> value2;
  KXB::KXBOptionalProperty<bool> value3;
  KXB::KXBOptionalProperty<int> value4;
  KXB::KXBOptionalProperty<bool> value5;
  KXB::KXBOptionalProperty<int> value6;
  KXB::KXBOptionalProperty<int> value7;
  KXB::KXBOptionalProperty<bool> value8;
  KXB::KXBOptionalProperty<bool> value9;
};

class KXNVMSCSIDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMSCSIDevice)
};

class KXNVMPCIDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMPCIDevice)
};

class KXNVMSerialPortDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMSerialPortDevice)
  KXB::KXBOptionalProperty<int> value1;
};

class KXNVMParallelPortDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMParallelPortDevice)
};

// A network adapter: its name, a number, text 2, its addresses, flag 1, flag 2, text 3
// and text 4, in that order.
class KXNVMNetworkDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMNetworkDevice)
  KXB::KXBOptionalProperty<std::string> name;
  KXB::KXBOptionalProperty<int> adapterNumber;
  KXB::KXBOptionalProperty<std::string> text2;
  KXB::KXBOptionalProperty<std::vector<KXB::KXBIPAddress>> addresses;
  KXB::KXBOptionalProperty<bool> flag1;
  KXB::KXBOptionalProperty<bool> flag2;
  KXB::KXBOptionalProperty<std::string> text3;
  KXB::KXBOptionalProperty<std::string> text4;
};

class KXNVMSoundDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMSoundDevice)
  KXB::KXBOptionalProperty<std::string> value1;
  KXB::KXBOptionalProperty<std::string> value2;
};

class KXNVMUSBDevice : public KXNVMDevice {
  KXN_VM_DEVICE_CLASS(KXNVMUSBDevice)
  KXB::KXBOptionalProperty<int> value1;
};

#undef KXN_VM_DEVICE_CLASS

// A device of a kind none of the ten classes has (a node newer than this code may send
// one): it keeps its kind text and the common fields, and belongs to no class, so the
// mirror gives it its HM_VMDevice row only. Its own fields are not read.
class KXNVMOtherDevice : public KXNVMDevice {
 public:
  explicit KXNVMOtherDevice(std::string kind) : kind_(std::move(kind)) {}
  const char* getKind() const noexcept override { return kind_.c_str(); }
  std::shared_ptr<KXNVMDevice> clone() const override { return std::make_shared<KXNVMOtherDevice>(*this); }

 protected:
  int readOwn(const KXB::KXBMessageIterator&) override { return 0; }
  int writeOwn(KXB::KXBMessageIterator&) const override { return 0; }

 private:
  std::string kind_;
};

}  // namespace KXN
