// KXBSummaryCounter: one counter of a summary: it is given one environment at a time,
// classifies it under a text key and counts (or sums amounts) per key. Its type name tells
// the client what the keys mean. Keys are kept in byte-wise order, as the answer lists them.
//
// A counter belongs to one request (the summary operator makes its counters per request),
// so it needs no lock. Counts are 64-bit; amounts saturate at KXBQoS::unlimited.
#pragma once

#include <map>
#include <string>

#include "KXBEnvFacts.h"
#include "kxb/KXBEnvCache.h"

namespace KXB {

class KXBMessageIterator;

class KXBSummaryCounter {
 public:
  using EnvSP = KXBEnvCache::EnvSP;
  using Counts = std::map<std::string, long long>;

  virtual ~KXBSummaryCounter() = default;
  KXBSummaryCounter(const KXBSummaryCounter&) = delete;
  KXBSummaryCounter& operator=(const KXBSummaryCounter&) = delete;

  // Classifies and counts one environment.
  virtual void add(KXBEnvFacts& env) = 0;
  // The type name of the counter's entries in the answer.
  virtual const char* getCounterType() const = 0;

  void clear() {
    counts.clear();
    last_ = counts.end();
  }
  const Counts& getCounts() const noexcept { return counts; }

  // Writes one element 1029 per key, in key order, each typed with the counter's type
  // name and holding the key (1026) and its count (1259). Returns 0.
  struct Writer {
    int operator()(KXBMessageIterator& it, const KXBSummaryCounter& counter) const;
  };

 protected:
  KXBSummaryCounter() = default;
  // One more under key. Most environments share their keys: the last key's entry is
  // kept, so a repeat costs a comparison rather than a walk down the tree.
  void count(const std::string& key) {
    if (last_ == counts.end() || last_->first != key) last_ = counts.try_emplace(key).first;
    ++last_->second;
  }

  Counts counts;

 private:
  Counts::iterator last_ = counts.end();
};

}  // namespace KXB
