/*
 * Copies an environment's identity, status and configuration into two row objects, one for the
 * objects tree and one for its Environment row, and looks up the dictionary id of its OS. The two
 * rows belong to the caller, who must also write them: nothing here inserts or updates them. Each
 * configuration value is checked on its way in, so a failed getter ends as an empty value and not
 * as an error.
 */
#include "KXBMirrorRows.h"

#include "kxb/AssignVStr.h"
#include "kxb/KXBEnv.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorColumns.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "schema/mirror/Environment.h"
#include "schema/objects/BaseObject.h"

namespace KXB {
namespace {

using Text = KXBOptionalProperty<std::string>;

// A failed getter leaves the holder unspecified, so its column is NULL: never a value
// the getter did not deliver.
Text text(const KXBEnvConfig& config, int (KXBEnvConfig::*getter)(Text&) const) {
  Text value;
  if ((config.*getter)(value) != 0) return Text();
  return value;
}

}  // namespace

void assignBaseObjectAttributes(KXBDBObjTypeID type, BaseObject& row, const KXBEnv& env) {
  const KXBEnvConfig& config = env.getConfig();
  row.id = guidToRDBMSGuid(env.getEID());
  row.type = type;
  assignVStr(row.name, text(config, &KXBEnvConfig::getName));
  assignVStr(row.description, text(config, &KXBEnvConfig::getDescription));
  if (env.getParentEID().isValid()) row.parent = guidToRDBMSGuid(env.getParentEID());
}

void assignEnvironmentAttributes(KXBDBObjTypeID type, Environment& row, const KXBEnv& env) {
  const KXBEnvConfig& config = env.getConfig();
  row.id = guidToRDBMSGuid(env.getEID());
  row.envType = type;
  row.status = env.getEnvStatus().state;
  row.statusDetail = env.getEnvStatus().detail;
  assignVStr(row.name, text(config, &KXBEnvConfig::getName));
  assignVStr(row.hostName, text(config, &KXBEnvConfig::getHostname));
  assignVStr(row.architecture, text(config, &KXBEnvConfig::getArchitecture));
  row.maxAlertType = env.getMaxAlertType();
  row.eid = env.getEID().toString();
  // Unlike the parent of the tree row, a missing parent is set to NULL here, so an update also
  // clears the text of a former parent.
  if (env.getParentEID().isValid())
    row.parentEid = env.getParentEID().toString();
  else
    row.parentEid.SetNull();
  KXBEnvConfig::AddressList addresses;
  // Drops whatever a failing getter had already put in, so no partial list is stored.
  if (config.getAddresses(addresses) != 0) addresses = KXBEnvConfig::AddressList();
  assignEnvironmentIPList(row, addresses);
}

int gainOSInfoId(const KXBRdbmsTran& tran, const KXBEnvConfig& config) {
  KXBOS os;
  if (config.getOS(os) != 0) os = KXBOS();
  // Calls the overload that takes the four OS fields, so this is no recursion.
  return gainOSInfoId(tran, os.platform, os.name, os.third, os.fourth);
}

}  // namespace KXB
