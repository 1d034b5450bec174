// KXBDisk: one disk of a node with its partitions, in the order the node lists them.
// Plain value.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBDiskPartition.h"

namespace KXB {

struct KXBDisk {
  std::string name;  // the node's name of the disk ("sda")
  std::vector<KXBDiskPartition> partitions;
};

}  // namespace KXB
