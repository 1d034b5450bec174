// KXBNodeDiskQuestions: the two questions the disk counter asks a hardware node: the
// mount points of its partitions and where a path lies as the node resolves it. The
// summary operator asks through the nodes' computer and file managers
// (KXBNodeDiskAgents); tests script the answers.
// Implementations are called from several request threads at once: thread-safe.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBGUID.h"

namespace KXB {

class KXBNodeDiskQuestions {
 public:
  virtual ~KXBNodeDiskQuestions() = default;
  // 0 with the mount points of every partition of every disk, in the node's order.
  virtual int mountPoints(const KXBEID& node, std::vector<std::string>& points) = 0;
  // 0 with the path as the node resolves it; a transport failure (-2 to -5, see
  // KXBRequestAgent) when the node gave no answer; another nonzero code when it cannot
  // resolve the path (no such path).
  virtual int resolvePath(const KXBEID& node, const std::string& path, std::string& resolved) = 0;
};

}  // namespace KXB
