// VmDeviceLists: the device lists of many virtual machines, read inside the caller's
// transaction with one statement per table and chunk of machines: the HM_VMDevice rows
// and the class rows of their devices (VmDeviceClasses). A row of no device class is left
// out. The devices are made usable from this node on the way: one whose image lies below
// the Library Template Storage's path (device type 10) gets the storage's credentials,
// and an optical disk whose location the mirror stored in samba form gets its share path
// and credentials back.
//
// Lives on the stack of one load; not thread-safe.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXNVMDevice.h"
#include "sqbind/Guid.h"

namespace KXB {
class KXBRdbmsTran;
}

namespace KXB::SampleLoaders {

class VmDeviceLists {
 public:
  explicit VmDeviceLists(const std::vector<Guid>& vms);
  VmDeviceLists(const VmDeviceLists&) = delete;
  VmDeviceLists& operator=(const VmDeviceLists&) = delete;

  // The devices of machine vm, in the order the database gave them, into devices, which
  // becomes specified (also when empty); -1 when the device rows could not be read. Each
  // machine's list is handed out once.
  int take(KXBOptionalProperty<KXN::KXNVMDeviceList>& devices, const KXBGUID& vm);

 private:
  struct StorageCredentials {
    std::string path;
    std::string user;
    std::string password;
  };

  void read(const KXBRdbmsTran& tran, const std::vector<Guid>& vms);
  // The storage's settings, looked up at the first device that needs them.
  const std::optional<StorageCredentials>& storage();

  bool readable_ = false;
  std::vector<std::pair<KXBGUID, KXN::KXNVMDeviceSP>> devices_;  // by machine, in the order read
  bool storageLooked_ = false;
  std::optional<StorageCredentials> storage_;
};

}  // namespace KXB::SampleLoaders
