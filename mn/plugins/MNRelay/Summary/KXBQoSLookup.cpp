/*
 * Finds an environment's QoS entries by name in a sorted copy, filled by the first lookup after a
 * reset. getValues builds on find and hands out two fields of the entry.
 */
#include "KXBQoSLookup.h"

#include <algorithm>

#include "kxb/KXBEnv.h"

namespace KXB {

void KXBQoSLookup::reset(const KXBSummaryCounter::EnvSP& env) {
  env_ = env;
  entries_.clear();
}

const KXBQoS* KXBQoSLookup::find(const std::string& name) {
  // A set that is specified but empty leaves entries_ empty, so each lookup reads it again.
  if (entries_.empty() && env_) {
    KXBVEnvConfig::QoSSet set;
    if (env_->getVirtualConfig().getQoSes(set) != 0 || !set.isSpecified()) return nullptr;
    entries_.assign(set.get().begin(), set.get().end());
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const KXBQoS& entry, const std::string& key) { return entry.name < key; });
  // Points into entries_, so it holds only until the next reset.
  return at != entries_.end() && at->name == name ? &*at : nullptr;
}

int KXBQoSLookup::getValues(const std::string& name, std::int64_t* first, std::int64_t* second) {
  const KXBQoS* entry = find(name);
  if (!entry) return -1;
  if (first) *first = entry->value.get();
  if (second) *second = entry->plain.get();
  return 0;
}

}  // namespace KXB
