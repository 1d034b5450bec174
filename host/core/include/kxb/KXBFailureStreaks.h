// KXBFailureStreaks: which of a component's repeated tasks are failing now, so that a
// failure that repeats (a node that is down, asked again at every pass) is logged when it
// starts and when it ends, not at every attempt:
//     const bool first = streaks.failed(key);
//     KXB_LOG2("X").put(first ? Log2::Warning : Log2::Trace, "node %s: ...", ...);
//     ...
//     if (streaks.succeeded(key)) KXB_LOG2("X").put(Log2::Notice, "node %s: ... again", ...);
// A key names what fails (a node's id; with the task when one object has several).
// Thread-safe.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace KXB {

class KXBFailureStreaks {
 public:
  // key failed: true when this failure starts a streak (key was not failing).
  bool failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    return failing_.insert(key).second;
  }
  // key succeeded: true when this ends a streak (key was failing).
  bool succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    return failing_.erase(key) != 0;
  }
  bool failing(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return failing_.count(key) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> failing_;
};

}  // namespace KXB
