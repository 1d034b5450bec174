#include "kxb/KXBVEnvConfig.h"

#include "KXBConfigCodec.h"

namespace KXB {

using namespace ConfigCodec;

int KXBVEnvConfig::getQoSes(QoSSet& qoses) const { return getOptional(*this, "QoSes", qoses); }
int KXBVEnvConfig::setQoSes(const QoSSet& qoses) { return setOptional(*this, "QoSes", qoses); }
int KXBVEnvConfig::getDisabled(bool& disabled) const { return getPlain(*this, "Disabled", disabled); }
int KXBVEnvConfig::setDisabled(bool disabled) { return setPlain(*this, "Disabled", disabled); }
int KXBVEnvConfig::getOfflineServices(StringSet& services) const {
  return getOptional(*this, "OfflineServices", services);
}
int KXBVEnvConfig::setOfflineServices(const StringSet& services) {
  return setOptional(*this, "OfflineServices", services);
}

}  // namespace KXB
