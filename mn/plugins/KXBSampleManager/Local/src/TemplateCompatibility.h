// Which templates suit which environments. A template suits an environment when the
// virtualisation type and architecture agree (letter case aside); a container template
// must also agree on the platform and, when it names an OS, on that OS; a virtual-machine
// template for the "Mac OS X" platform only suits machines on a node of that platform.
// The environments are looked up in the given cache; one the cache does not hold suits
// nothing.
// Pure functions over the cache's snapshot; safe on any thread.
#pragma once

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBVtVersion.h"

namespace KXB::TemplateCompatibility {

// Fills version from the configuration when its architecture, OS platform and type are
// all given; otherwise leaves all three empty.
void makeVtVersion(const KXBEnvConfig& config, KXBVtVersion& version);

bool isVmSampleCompatible(const KXBEnvConfig& sample, const KXBEID& eid, const KXBEnvCache& cache);
bool isContainerSampleCompatible(const KXBEnvConfig& sample, const KXBEID& eid, const KXBEnvCache& cache);

}  // namespace KXB::TemplateCompatibility
