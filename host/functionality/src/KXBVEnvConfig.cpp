/*
 * Reads and writes settings of an environment configuration through the codec helpers, each under
 * a fixed element name. unreadableSetting runs getters one after another and returns the name of
 * the first that fails, or an empty string when none of those it tries does.
 */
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

std::string KXBVEnvConfig::unreadableSetting() const {
  if (!hasMessage()) return std::string();
  KXBEnvTypeName type;
  // Type, OS and Disabled are tried only when their element exists, so a setting that is merely
  // absent is not reported as unreadable.
  if (findElement("Type") && getType(type) != 0) return "Type";
  KXBOS os;
  if (findElement("OS") && getOS(os) != 0) return "OS";
  if (AddressList addresses; getAddresses(addresses) != 0) return "Addresses";
  if (KXBOptionalProperty<KXBGUID> id; getBaseSampleId(id) != 0) return "BaseSampleId";
  if (QoSSet qoses; getQoSes(qoses) != 0) return "QoSes";
  if (bool disabled = false; findElement("Disabled") && getDisabled(disabled) != 0) return "Disabled";
  return std::string();
}

}  // namespace KXB
