// The package-list monitor's database writes: each change of the template catalogue runs
// in one transaction of its own, again when the server chose it as a deadlock's victim
// (concurrent writers of the catalogue and the mirror meet in its dictionaries). Any other
// database failure is reported (onRdbmsError) and leaves the rows as they were; the caller
// has the node synchronised whole later.
#pragma once

#include "kxb/KXBEnv.h"
#include "kxb/KXBPackageListModificationData.h"

namespace KXB::PackageListMonitor {

// Applies a change set of the management node's own package list. 0, or -1 after a
// database failure.
int applyOwnChange(const KXBPackageListModificationData& change);

// Replaces a node's deployments with those of change (a full synchronisation). 0, or -1
// after a database failure.
int replaceNodeDeployments(const KXBEID& node, const KXBPackageListModificationData& change);

}  // namespace KXB::PackageListMonitor
