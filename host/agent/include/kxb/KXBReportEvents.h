// What a change of the environment report tells the host's own operators, on the own node's
// event bus, in the form a slave's events have: an environment-status event for each
// environment the report added (old status 0), changed (old and new status) or removed
// (new status 0), a move below another parent as a removal then an addition; and the
// change sets of the management node's own package list (removed, added, updated
// container templates; other packages are no one's business).
//
// Stateless functions; safe on any thread.
#pragma once

#include <vector>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBPackageList.h"

namespace KXB {

void publishEnvChanges(const std::vector<KXBEnvCache::Change>& changes);

// The change sets that take node's list from before to after, published in the order
// remove, add, update; none when the lists hold the same templates. A template is the same
// package when its kind, name, version, platform, OS name, architecture and OS-template
// flag are; the same package with other values is updated.
void publishPackageListChanges(const KXBEID& node, const KXBPackageList& before, const KXBPackageList& after);

}  // namespace KXB
