// KXBDevMountInfo: one mounted file system of a node as its file manager lists it.
// Plain value.
#pragma once

#include <string>

namespace KXB {

struct KXBDevMountInfo {
  std::string device;      // the mounted device
  std::string mountPoint;  // where it is mounted
  std::string fileSystem;  // its type ("ext4", "ntfs")
};

}  // namespace KXB
