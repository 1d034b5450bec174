// KXBQoSLookup: the QoS entries of the environment a counter is adding, read once per
// environment on the first lookup and searched by name (lower bound over the sorted set).
// A read that fails, or gives no set, is not remembered: the next lookup reads again.
// Belongs to one counter of one request: no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KXBSummaryCounter.h"
#include "kxb/KXBQoS.h"

namespace KXB {

class KXBQoSLookup {
 public:
  // Starts over for env (held, not copied: it lives through the counter's add).
  void reset(const KXBSummaryCounter::EnvSP& env);
  // The entry named name, or null.
  const KXBQoS* find(const std::string& name);
  // -1 without that entry; else 0 with the first (optional, read as stored) and second
  // values put where asked (either may be null).
  int getValues(const std::string& name, std::int64_t* first, std::int64_t* second);

 private:
  KXBSummaryCounter::EnvSP env_;
  std::vector<KXBQoS> entries_;  // sorted by name; empty until read
};

}  // namespace KXB
