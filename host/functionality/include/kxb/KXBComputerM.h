// KXBComputerM: the functionality kind of a node's computer manager: its operations
// (KXBComputerMBase) under the host's request modifiers, so that
//   agent.remote(node.toString(), false).getDisks(&disks)
// chains.
#pragma once

#include "kxb/KXBComputerMBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBComputerM : public virtual KXBComputerMBase, public virtual KXBRequestModificator<KXBComputerM> {
 public:
  ~KXBComputerM() override = default;
};

}  // namespace KXB
