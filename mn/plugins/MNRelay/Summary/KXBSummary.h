// KXBSummary: one summary of a "get_summary" answer: how many environments were added and,
// per counter, the count of each key. The summary operator makes two per request, one of
// hardware nodes (makeNodeSummary) and one of every other environment (makeEnvSummary),
// so concurrent requests never share counts.
//
// The answer element of a summary holds element 1040 (the count) and then, counter after
// counter, one element 1029 per key (KXBSummaryCounter::Writer); which counter made an
// entry is told only by its type name.
#pragma once

#include <memory>
#include <vector>

#include "KXBSummaryCounter.h"

namespace KXB {

class KXBDiskLocations;

struct KXBSummary {
  int count = 0;
  std::vector<std::unique_ptr<KXBSummaryCounter>> counters;  // in answer order

  // count 0 and every counter empty.
  void reset();
  // One more environment: every counter in order gets it.
  void add(const KXBSummaryCounter::EnvSP& env);

  // Fills the element under the cursor. Returns 0.
  struct Writer {
    int operator()(KXBMessageIterator& it, const KXBSummary& summary) const;
  };
};

// status, node technology, alert, platform.
KXBSummary makeNodeSummary();
// status, environment type, alert, platform, disk (placed through locations; envs is the
// request's environment list, kept alive by the caller), memory.
KXBSummary makeEnvSummary(KXBDiskLocations& locations, const KXBEnvCache::EnvValuesList& envs);

}  // namespace KXB
