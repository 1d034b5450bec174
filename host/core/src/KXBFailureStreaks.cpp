/*
 * Counts failures per key from the first one until ended removes the entry and returns the streak.
 * The map is used under mutex_, and count_ is set to its size after each insertion and removal.
 */
#include "kxb/KXBFailureStreaks.h"

#include <cstdio>

namespace KXB {

std::string KXBFailureStreaks::Streak::describe() const {
  const double seconds = std::chrono::duration<double>(lasted).count();
  char text[96];
  std::snprintf(text, sizeof text, "%zu %s in %.2f s", failures, failures == 1 ? "time" : "times",
                seconds < 0 ? 0.0 : seconds);
  return text;
}

bool KXBFailureStreaks::failed(const std::string& key) {
  std::lock_guard lock(mutex_);
  // An existing entry is left untouched, so since keeps the time of the first failure while the
  // counter goes on.
  const auto [at, first] = failing_.try_emplace(key);
  if (first) {
    at->second.since = Clock::now();
    count_.store(failing_.size(), std::memory_order_release);
  }
  ++at->second.failures;
  return first;
}

std::optional<KXBFailureStreaks::Streak> KXBFailureStreaks::ended(const std::string& key) {
  if (!anyFailing()) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto at = failing_.find(key);
  if (at == failing_.end()) return std::nullopt;
  // Copied out before the erase, which invalidates at.
  const Streak streak{at->second.failures, Clock::now() - at->second.since};
  failing_.erase(at);
  count_.store(failing_.size(), std::memory_order_release);
  return streak;
}

bool KXBFailureStreaks::failing(const std::string& key) const {
  if (!anyFailing()) return false;
  std::lock_guard lock(mutex_);
  return failing_.count(key) != 0;
}

}  // namespace KXB
