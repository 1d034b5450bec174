/*
 * Rewrites the name server, search domain, WINS server and QoS rows of an environment from its
 * configuration, inside the caller's transaction. The first three go through
 * refreshNetworkSettings and differ only in the setting kind they pass; QoS rows are deleted and
 * inserted here. A getter that fails counts as an empty list throughout.
 */
#include "KXBMirrorSettings.h"

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorRows.h"
#include "kxb/mirror/MirrorSettings.h"
#include "schema/mirror/Qos.h"
#include "sqbind/ASDeleter.h"

namespace KXB {
namespace {

KXBEnvConfig::StringList list(const KXBEnvConfig& config, int (KXBEnvConfig::*getter)(KXBEnvConfig::StringList&) const) {
  KXBEnvConfig::StringList values;
  if ((config.*getter)(values) != 0) return KXBEnvConfig::StringList();
  return values;
}

}  // namespace

void refreshNameServers(MirrorRows& rows, const Guid& env, const KXBEnvConfig& config, bool replace) {
  refreshNetworkSettings(rows, env, NameServerSetting, list(config, &KXBEnvConfig::getNameServers), replace);
}

void refreshSearchDomains(MirrorRows& rows, const Guid& env, const KXBEnvConfig& config, bool replace) {
  refreshNetworkSettings(rows, env, SearchDomainSetting, list(config, &KXBEnvConfig::getSearchDomains), replace);
}

void refreshQoSes(MirrorRows& rows, const Guid& env, const KXBVEnvConfig& config, bool replace) {
  const KXBRdbmsTran& tran = rows.tran();
  // The delete comes before the configuration is read, so the early return below leaves the
  // environment without QoS rows instead of with outdated ones.
  if (replace) {
    Qos old;
    ASDeleter(*tran, old).Where(old.Attr(old.owner) == env).Execute();
  }
  KXBVEnvConfig::QoSSet qoses;
  if (config.getQoSes(qoses) != 0 || !qoses.isSpecified()) return;
  for (const KXBQoS& q : qoses.get()) {
    Qos row;
    row.nameId = gainQosNameId(tran, q.name);
    row.owner = env;
    row.value = static_cast<long long>(q.plain.get());
    // An entry without this value still gets its row, with limitValue left unassigned.
    if (q.value.isSpecified()) row.limitValue = static_cast<long long>(q.value.get());
    rows.insert(row);
  }
}

}  // namespace KXB

namespace KXG {

void refreshWinsServers(KXB::MirrorRows& rows, const Guid& env, const KXGEnvConfig& config, bool replace) {
  KXGEnvConfig::StringList servers;
  // Discards anything delivered before the failure.
  if (config.getWinsServers(servers) != 0) servers = KXGEnvConfig::StringList();
  KXB::refreshNetworkSettings(rows, env, KXB::WinsServerSetting, servers, replace);
}

}  // namespace KXG
