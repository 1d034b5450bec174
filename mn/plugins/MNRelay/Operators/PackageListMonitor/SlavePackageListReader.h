// SlavePackageListReader: reads a node's answer to "synchronize_slave" of "kxgpkgmonitor"
// and replaces the node's deployments with it: an empty list deletes them all, packages
// that are no container template add nothing. Writes nothing (and fails, so the node is
// asked again) when the answer has no package list or a package does not read.
// The answer's list comes in one of two forms: typed items under 1915, or bare items.
// One per request: the request takes it and calls read once, on the host's event loop.
#pragma once

#include "kxb/KXBEnv.h"
#include "kxb/KXBMsgReader.h"
#include "kxb/KXBPackageListModificationData.h"

namespace KXB::PackageListMonitor {

class SlavePackageListReader : public KXBMsgReader {
 public:
  explicit SlavePackageListReader(const KXBEID& node) : node_(node) {}
  // 0 when the answer was read and written.
  int read(KXBMessageIterator& answer) override;

 private:
  // The answer's packages as an addition for the node; non-zero when they do not read.
  int parse(KXBMessageIterator& answer, KXBPackageListModificationData& change) const;

  const KXBEID node_;
};

}  // namespace KXB::PackageListMonitor
