/*
 * Answers questions about the local node and its group from the KXBNodeDirectory singleton.
 */
#include "kxb/KXBConfiguration.h"

#include "kxb/KXBNodeDirectory.h"

namespace KXB {

KXBConfiguration& KXBConfiguration::getLocalConfig() {
  static KXBConfiguration configuration;
  return configuration;
}

KXBEID KXBConfiguration::getLocalEID() { return KXBNodeDirectory::instance().localEID(); }

// Adds to the caller's set without clearing it first, and always returns 0.
int KXBConfiguration::getGroupSlaves(std::set<KXBEID, KXBEnvIDComparator>& slaves) const {
  for (const KXBEID& eid : KXBNodeDirectory::instance().slaves()) slaves.insert(eid);
  return 0;
}

}  // namespace KXB
