/*
 * Serves one environment's parsed configuration through a single pointer, whichever place the
 * facts come from, and finds QoS entries by binary search.
 */
#include "KXBEnvFacts.h"

#include <algorithm>

#include "kxb/KXBEnv.h"

namespace KXB {

KXBEnvFacts::KXBEnvFacts(const KXBEnvCache::EnvSP& env) : env_(env), facts_(KXBEnvCache::cachedFacts(*env)) {
  // When the cache has none, facts_ points into this object's own_.
  if (!facts_) facts_ = &own_.emplace(KXBEnvParsedFacts::parse(*env));
}

bool KXBEnvFacts::isEnvType(const KXBEnvTypeName& type) const noexcept { return env_->getType() == type; }

const KXBQoS* KXBEnvFacts::findQoS(const std::string& name) const {
  const std::vector<KXBQoS>& qos = facts_->qos;
  const auto at = std::lower_bound(qos.begin(), qos.end(), name,
                                   [](const KXBQoS& entry, const std::string& key) { return entry.name < key; });
  // lower_bound may stop at a later name, so equality is checked before the entry is returned.
  return at != qos.end() && at->name == name ? &*at : nullptr;
}

int KXBEnvFacts::getQoSValue(const std::string& name, std::int64_t* first, std::int64_t* second) const {
  const KXBQoS* entry = findQoS(name);
  if (!entry) return -1;
  if (first) *first = entry->value.get();
  if (second) *second = entry->plain.get();
  return 0;
}

}  // namespace KXB
