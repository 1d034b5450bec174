// KXN::KXNVMDevice: one device of a virtual machine's configuration, the polymorphic base
// of the ten device classes (kxb/KXNVMDeviceClasses.h), with the fields every device
// carries; KXN::KXNVMDeviceList: the configuration's devices, in order.
//
// In a configuration message a device is one element <Device> whose <Kind> names its
// class and whose other children are its fields, each named as the field (FirstFlag,
// ImagePath, ...); see kxb/KXBEnvConfigKeys.h. An unspecified optional field has no
// element.
//
// Secrets: sharePassword is what a node needs to reach the image; never log it.
// Plain values: no locking; a list shares its devices, so copy a device before changing
// one that another list may hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kxb/KXBMessageFwd.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXN {

class KXNVMDevice {
 public:
  virtual ~KXNVMDevice();

  // The class's name in a configuration message ("hard_disk", "network", ...).
  virtual const char* getKind() const noexcept = 0;
  // A new device of the same class with the same fields.
  virtual std::shared_ptr<KXNVMDevice> clone() const = 0;

  // The device's fields from / into the element standing under the iterator (the
  // <Device> element). read returns 0, or -1 when a present field cannot be read.
  int read(const KXB::KXBMessageIterator& it);
  int write(KXB::KXBMessageIterator& it) const;

  // A new device of the class named kind; null for a name no class has.
  static std::shared_ptr<KXNVMDevice> create(const std::string& kind);

  KXB::KXBOptionalProperty<bool> firstFlag;
  KXB::KXBOptionalProperty<bool> secondFlag;
  int deviceType = 0;  // 10: the image lies on the library template storage
  KXB::KXBOptionalProperty<bool> thirdFlag;
  KXB::KXBOptionalProperty<std::string> imagePath;
  KXB::KXBOptionalProperty<std::string> imageLocation;
  KXB::KXBOptionalProperty<std::string> extraText;
  std::string text;
  bool plainFlag = false;
  KXB::KXBOptionalProperty<bool> fourthFlag;
  KXB::KXBOptionalProperty<int> number;
  KXB::KXBOptionalProperty<std::string> shareUser;
  KXB::KXBOptionalProperty<std::string> sharePassword;  // secret
  KXB::KXBOptionalProperty<int> extraNumber;

 protected:
  KXNVMDevice() = default;
  KXNVMDevice(const KXNVMDevice&) = default;
  KXNVMDevice& operator=(const KXNVMDevice&) = default;

  // The class's own fields; the base reads and writes the common ones first.
  virtual int readOwn(const KXB::KXBMessageIterator& it) = 0;
  virtual int writeOwn(KXB::KXBMessageIterator& it) const = 0;
};

using KXNVMDeviceSP = std::shared_ptr<KXNVMDevice>;

class KXNVMDeviceList : public std::vector<KXNVMDeviceSP> {
 public:
  using std::vector<KXNVMDeviceSP>::vector;
};

}  // namespace KXN
