// The rows every environment updater builds from an environment: its objects-tree row
// and its Environment row, and the OS dictionary id of its configuration. A value whose
// getter fails or is not given is NULL. Columns the environment does not carry (the
// dictionary ids, the disabled flag, the usage values) are left unassigned, so an Update
// leaves them as stored until the caller sets them.
#pragma once

class BaseObject;
class Environment;

namespace KXB {

class KXBEnv;
class KXBEnvConfig;
class KXBRdbmsTran;

using KXBDBObjTypeID = int;

// id, the given type, name, description; the parent only when the environment has one
// (a node's stays unassigned: it is linked below the physical root, and an update must
// not move it).
void assignBaseObjectAttributes(KXBDBObjTypeID type, BaseObject& row, const KXBEnv& env);
// id, the given type, status (both integers), name, host name, architecture, alert,
// identifiers as text, the address list.
void assignEnvironmentAttributes(KXBDBObjTypeID type, Environment& row, const KXBEnv& env);
// The OS dictionary id of the configuration's OS description.
int gainOSInfoId(const KXBRdbmsTran& tran, const KXBEnvConfig& config);

}  // namespace KXB
