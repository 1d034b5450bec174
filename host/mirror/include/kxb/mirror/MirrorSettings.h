// The per-environment setting rows that the mirror writes for samples: network settings
// (name servers, search domains, WINS servers) and offline services. Each refresh
// replaces the environment's rows of one kind inside the caller's transaction; a list
// that was not given clears the old rows and writes none. Every value is bound; throws
// AException on a database failure.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kxb/KXBOptionalProperty.h"
#include "sqbind/Guid.h"

namespace KXB {

class KXBRdbmsTran;
class MirrorRows;

// The kind column of NetworkSettings.
enum NetworkSettingType { NameServerSetting = 0, SearchDomainSetting = 1, WinsServerSetting = 3 };

// Deletes the environment's rows of that kind.
void clearNetworkSettings(const KXBRdbmsTran& tran, const Guid& env, NetworkSettingType type);
// clearNetworkSettings (unless replace is false: an environment just added has no rows
// to clear), then one row per value in order, into rows.
void refreshNetworkSettings(MirrorRows& rows, const Guid& env, NetworkSettingType type,
                            const KXBOptionalProperty<std::vector<std::string>>& values, bool replace = true);

// Replaces the environment's offline services by the given names (replace false: only
// adds them, for an environment just added).
void refreshOfflineServices(MirrorRows& rows, const Guid& env,
                            const KXBOptionalProperty<std::set<std::string>>& services, bool replace = true);

}  // namespace KXB
