// The setting rows the container and virtual machine updaters write for samples, taken
// from the sample's configuration: name servers, search domains, QoS entries, and for
// containers WINS servers. Each replaces the environment's rows of its kind in the
// caller's transaction; a list the configuration does not give (or cannot read) clears
// them. replace false: the environment was just added and has no rows to clear.
// Throws AException on a database failure.
#pragma once

#include "sqbind/Guid.h"

namespace KXB {
class KXBEnvConfig;
class KXBVEnvConfig;
class MirrorRows;

void refreshNameServers(MirrorRows& rows, const Guid& env, const KXBEnvConfig& config, bool replace = true);
void refreshSearchDomains(MirrorRows& rows, const Guid& env, const KXBEnvConfig& config, bool replace = true);
void refreshQoSes(MirrorRows& rows, const Guid& env, const KXBVEnvConfig& config, bool replace = true);
}  // namespace KXB

namespace KXG {
class KXGEnvConfig;

void refreshWinsServers(KXB::MirrorRows& rows, const Guid& env, const KXGEnvConfig& config, bool replace = true);
}  // namespace KXG
