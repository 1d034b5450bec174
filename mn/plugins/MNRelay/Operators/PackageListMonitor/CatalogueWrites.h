// The package-list monitor's database writes: each change of the template catalogue runs
// in one transaction of its own, and a database failure is reported (onRdbmsError) and
// drops the change.
#pragma once

#include "kxb/KXBEnv.h"
#include "kxb/KXBPackageListModificationData.h"

namespace KXB::PackageListMonitor {

// Applies a change set of the management node's own package list.
void applyOwnChange(const KXBPackageListModificationData& change);

// Replaces a node's deployments with those of change (a full synchronisation). 0, or -1
// after a database failure.
int replaceNodeDeployments(const KXBEID& node, const KXBPackageListModificationData& change);

}  // namespace KXB::PackageListMonitor
