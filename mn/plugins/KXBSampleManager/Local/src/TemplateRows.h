// The row loaders both kinds of sample share: the Environment row of a sample with the
// VtType and OSInfo rows it names, and its offline services. Loader rules: SampleLoaders.h.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"

class Environment;
class OSInfo;
class VtType;

namespace KXB {
class KXBEnvConfig;
}

namespace KXB::SampleLoaders {

// Columns 4 (virtualisation type id), 7 (OS record id) and 8 (architecture).
int loadEnvironmentRow(Environment& row, const KXBGUID& id);
int loadVtType(VtType& row, int id);
int loadOSInfo(OSInfo& row, int id);
// The names of the environment's offline services; the set is given (specified) only
// when at least one name was found, and left as it was otherwise. A service whose name
// row is missing is left out.
int loadOfflineServices(KXBOptionalProperty<std::set<std::string>>& services, const KXBGUID& id);

// Type, OS and architecture of a sample from its Environment row: the VtType name, the
// four OSInfo texts (an empty one left unspecified) and the architecture (given, also
// when empty). -1 when one of the three rows is missing.
int loadEnvironmentOf(KXBEnvConfig& config, const KXBGUID& id);

}  // namespace KXB::SampleLoaders
