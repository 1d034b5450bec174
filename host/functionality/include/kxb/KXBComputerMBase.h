// KXBComputerMBase: the operations of a node's computer manager (the functionality kind
// KXBComputerM). The manager runs on each node, outside this system; the management node
// reaches it through KXBComputerMAgent.
#pragma once

#include <vector>

#include "kxb/KXBDisk.h"

namespace KXB {

class KXBComputerMBase {
 public:
  virtual ~KXBComputerMBase() = default;

  // The node's disks with their partitions, in the node's order. disks is filled when
  // the outcome is ok (for an async request it must live until then). 0 when answered
  // (or sent, async); else the error or failure code of the request.
  virtual int getDisks(std::vector<KXBDisk>* disks) = 0;
};

}  // namespace KXB
