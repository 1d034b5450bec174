// KXBPeriodicOperatorPrototype: base of operators that do one piece of work every period
// (the performance history's collectors, the share monitor) rather than, or besides,
// answering requests. It owns the timer's lifecycle and a worker thread:
//   - init arms the timer, the first tick one period from now, and adds it to the
//     operator's event loop; disconnect removes it;
//   - setPeriod (from a subclass's reconfigure) re-arms a registered timer at now plus the
//     new period when the period changed, and leaves it alone otherwise;
//   - each time the timer fires, tick() is queued on the operator's worker and the event
//     loop goes on at once: a tick may take seconds (database work, external programs)
//     while every other timer and request outcome of the host runs on time. A tick that
//     finds the previous one still queued or running starts none (logged at level 3).
//     Each pass logs "<name> pass started" when it is queued and "<name> pass ended" after
//     it, at the level the subclass chose.
// Subclasses may post other work to the same worker (post): it runs one job at a time, so
// what the ticks and those jobs share needs no lock.
//
// Lifetime and threads: the operator and its timer share one reference count (the timer
// part is a base), so the loop's handle keeps the operator alive while the timer is added;
// a queued tick holds the operator too. disconnect waits for the worker to finish what is
// queued, and afterwards nothing ticks or runs on the worker until init runs again. init,
// reconfigure and disconnect run on host threads, timeoutEvent on the event loop, tick()
// and posted jobs on the worker.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class KXBPeriodicOperatorPrototype : public KXBOperatorAsyncPrototype, public KXBTimeoutHandlerPrototype {
 public:
  // periodSeconds: the period until setPeriod changes it; passName (a string that outlives
  // the operator) and passLogLevel: how its passes are logged.
  KXBPeriodicOperatorPrototype(int periodSeconds, const char* passName, int passLogLevel);
  ~KXBPeriodicOperatorPrototype() override;

  void init() override;
  void disconnect(AccesserHandle accesser) override;
  // Queues tick() on the worker, unless a tick is still queued or running or the operator
  // was disconnected. Both arguments are unused.
  void timeoutEvent(long now, unsigned interval) final;

  // The period in seconds (a value below 1 counts as 1).
  void setPeriod(int seconds);
  int period() const noexcept { return period_.load(); }

  // Runs job on the worker after what is queued; false (job dropped) while disconnected.
  bool post(std::function<void()> job) { return worker_->post(std::move(job)); }
  // The worker, for objects that outlive the operator and post to it (a closed worker
  // refuses their jobs).
  const std::shared_ptr<KXBSerialWorker>& worker() const noexcept { return worker_; }

 protected:
  // One period's work, on the worker.
  virtual void tick() = 0;

 private:
  // Sets the expiry to now + the period and adds the timer. REQUIRES: timerMutex_ held.
  void armLocked();

  const char* const passName_;
  const int passLogLevel_;
  std::atomic<int> period_;
  std::atomic<bool> tickBusy_{false};  // a tick is queued or running
  std::mutex timerMutex_;
  bool registered_ = false;  // guarded by timerMutex_
  const std::shared_ptr<KXBSerialWorker> worker_;
};

}  // namespace KXB
