// KXBDiskPartition: one partition of a node's disk as the node's computer manager lists it.
// Plain value.
#pragma once

#include <cstdint>
#include <string>

namespace KXB {

struct KXBDiskPartition {
  std::string device;      // the partition's device ("/dev/sda1", "\\Device\\HarddiskVolume1")
  std::string mountPoint;  // where it is mounted, in the node's own spelling ("/data", "C:\")
  std::int64_t size = 0;   // bytes; 0 when the node does not say
  std::int64_t free = 0;   // bytes; 0 when the node does not say
};

}  // namespace KXB
