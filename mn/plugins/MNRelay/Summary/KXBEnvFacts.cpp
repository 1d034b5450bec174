#include "KXBEnvFacts.h"

#include <algorithm>
#include <memory>

#include "kxb/KXBEnv.h"
#include "kxb/StringUtils.h"

namespace KXB {

bool KXBEnvFacts::isEnvType(const KXBEnvTypeName& type) const noexcept { return env_->getType() == type; }

const std::string& KXBEnvFacts::envPlatform() {
  if (!platform_) {
    const KXBEnvConfig& config = isEnvType(KXBEnv::type) ? env_->getConfig() : env_->getVirtualConfig();
    // Only the platform of the OS record (<OS><Platform>, kxb/KXBEnvConfigKeys.h): reading
    // the whole record for every environment was most of what counting a summary cost.
    KXBOptionalProperty<std::string> platform;
    config.getStringAttr("OS/Platform", platform);  // absent: no platform
    platform_ = platform.isSpecified() ? toLower(platform.get()) : std::string();
  }
  return *platform_;
}

const KXBQoS* KXBEnvFacts::findQoS(const std::string& name) {
  if (qos_.empty()) {
    KXBVEnvConfig::QoSSet set;
    if (env_->getVirtualConfig().getQoSes(set) != 0 || !set.isSpecified()) return nullptr;
    qos_.assign(set.get().begin(), set.get().end());
  }
  const auto at = std::lower_bound(qos_.begin(), qos_.end(), name,
                                   [](const KXBQoS& entry, const std::string& key) { return entry.name < key; });
  return at != qos_.end() && at->name == name ? &*at : nullptr;
}

int KXBEnvFacts::getQoSValue(const std::string& name, std::int64_t* first, std::int64_t* second) {
  const KXBQoS* entry = findQoS(name);
  if (!entry) return -1;
  if (first) *first = entry->value.get();
  if (second) *second = entry->plain.get();
  return 0;
}

}  // namespace KXB
