#include "KXBMirrorSettings.h"

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/mirror/MirrorDictionary.h"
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

void refreshNameServers(const KXBRdbmsTran& tran, const Guid& env, const KXBEnvConfig& config, bool replace) {
  refreshNetworkSettings(tran, env, NameServerSetting, list(config, &KXBEnvConfig::getNameServers), replace);
}

void refreshSearchDomains(const KXBRdbmsTran& tran, const Guid& env, const KXBEnvConfig& config, bool replace) {
  refreshNetworkSettings(tran, env, SearchDomainSetting, list(config, &KXBEnvConfig::getSearchDomains), replace);
}

void refreshQoSes(const KXBRdbmsTran& tran, const Guid& env, const KXBVEnvConfig& config, bool replace) {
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
    if (q.value.isSpecified()) row.limitValue = static_cast<long long>(q.value.get());
    tran->Insert(row);
  }
}

}  // namespace KXB

namespace KXG {

void refreshWinsServers(const KXB::KXBRdbmsTran& tran, const Guid& env, const KXGEnvConfig& config, bool replace) {
  KXGEnvConfig::StringList servers;
  if (config.getWinsServers(servers) != 0) servers = KXGEnvConfig::StringList();
  KXB::refreshNetworkSettings(tran, env, KXB::WinsServerSetting, servers, replace);
}

}  // namespace KXG
