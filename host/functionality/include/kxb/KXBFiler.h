// KXBFiler: the functionality kind of a node's file manager: its operations (KXBFilerBase)
// under the host's request modifiers, so that
//   agent.remote(node.toString(), false).realPath(path, &resolved)
// chains.
#pragma once

#include "kxb/KXBFilerBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBFiler : public virtual KXBFilerBase, public virtual KXBRequestModificator<KXBFiler> {
 public:
  ~KXBFiler() override = default;
};

}  // namespace KXB
