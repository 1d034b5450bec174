// KXBPerfTreeCatchUp: the level tree's tick as the slave collector reaches it. A 2-minute
// row replaces the row of its slot one turn of the ring (64 minutes) earlier, so a period
// must be aggregated before the rows of a new turn reach its slots. The two collectors
// tick on timers of their own: when the host was down across a period's aggregation, the
// slave collector's first tick may come before the tree's and overwrite a slot of that
// period. So before a slot's requests go out, the slave collector has the tree tick at
// the same time first: whichever timer fires first, the tree aggregates what is due.
//
// The database collector's operator attaches its tick while it runs (init to disconnect).
// Thread-safe: catchUp runs on the slave collector's worker, attach and detach on host
// threads; detach waits for a catchUp in progress, so the tick never outlives it.
#pragma once

#include <ctime>
#include <functional>
#include <mutex>

namespace KXB {

class KXBPerfTreeCatchUp {
 public:
  // Ticks the tree at the given time and returns when it is done. It must not wait for
  // the caller of catchUp (the slave collector's worker).
  using Tick = std::function<void(std::time_t)>;

  void attach(Tick tick);
  void detach();
  // Runs the attached tick; nothing while none is attached.
  void catchUp(std::time_t now) const;

  // The process's one: the two operators are made by separate factories.
  static KXBPerfTreeCatchUp& instance();

 private:
  mutable std::mutex mutex_;
  Tick tick_;
};

}  // namespace KXB
