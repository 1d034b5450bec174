// KXBFilerBase: the operations of a node's file manager (the functionality kind
// KXBFiler). The manager runs on each node, outside this system; the management node
// reaches it through KXBFilerAgent.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBDevMountInfo.h"

namespace KXB {

class KXBFilerBase {
 public:
  virtual ~KXBFilerBase() = default;

  // The node's mounted file systems. Filled when the outcome is ok.
  virtual int getMountInfo(std::vector<KXBDevMountInfo>* mounts) = 0;
  // The path as the node resolves it (links followed, made absolute). 0 with resolved
  // filled; nonzero for a path the node cannot resolve (it does not exist there).
  virtual int realPath(const std::string& path, std::string* resolved) = 0;
};

}  // namespace KXB
