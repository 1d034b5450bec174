// KXBFailureStreaks: which of a component's repeated tasks are failing now, so that a
// failure that repeats (a node that is down, asked again at every pass; a database that
// is away while every request tries it) is logged when it starts and when it ends, not at
// every attempt:
//     const bool first = streaks.failed(key);
//     KXB_LOG2("X").put(first ? Log2::Warning : Log2::Trace, "node %s: ...", ...);
//     ...
//     if (const auto streak = streaks.ended(key))
//       KXB_LOG2("X").put(Log2::Notice, "node %s: ... again after %s", ..., streak->describe().c_str());
// A key names what fails (a node's id; with the task when one object has several). A key
// that nothing ever ends (a client that leaves while failing) must be ended by whoever
// sees its end, or it stays failing and is never logged again.
// Thread-safe. Whether any key fails is one atomic load, for callers on hot paths.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kxb/Clock.h"

namespace KXB {

class KXBFailureStreaks {
 public:
  // What an ended streak was: its failures and the time from the first to its end
  // (the host's clock).
  struct Streak {
    std::size_t failures = 0;
    Clock::duration lasted{};
    // "3 times in 1.25 s"
    std::string describe() const;
  };

  // key failed: true when this failure starts a streak (key was not failing).
  bool failed(const std::string& key);
  // key succeeded: the streak it ends, if key was failing.
  std::optional<Streak> ended(const std::string& key);
  // As ended, for callers that only say that it ended.
  bool succeeded(const std::string& key) { return ended(key).has_value(); }
  bool failing(const std::string& key) const;
  bool anyFailing() const noexcept { return count_.load(std::memory_order_acquire) != 0; }

 private:
  struct Open {
    std::size_t failures = 0;
    Clock::time_point since;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Open> failing_;  // guarded by mutex_
  std::atomic<std::size_t> count_{0};    // failing_.size(), readable without the lock
};

}  // namespace KXB
