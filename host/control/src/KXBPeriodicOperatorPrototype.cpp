/*
 * Runs tick() once per period on a worker of its own, so that a long pass does not hold up the
 * event loop. init() opens the worker and registers the timer, timeoutEvent() posts one pass
 * unless the previous one still runs, and disconnect() takes the timer away before it closes the
 * worker. timerMutex_ guards registered_ and the arming.
 */
#include "kxb/KXBPeriodicOperatorPrototype.h"

#include <algorithm>
#include <exception>

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/Log2.h"

namespace KXB {

// Period 0 until init arms it; repeating (not once).
KXBPeriodicOperatorPrototype::KXBPeriodicOperatorPrototype(int periodSeconds, const char* passName,
                                                           int passLogLevel)
    : KXBTimeoutHandlerPrototype(0, 0, 0, false),
      passName_(passName),
      passLogLevel_(passLogLevel),
      period_(std::max(periodSeconds, 1)),
      worker_(std::make_shared<KXBSerialWorker>(passName)) {}

// Only when the operator was dropped without disconnect: the worker's jobs may use it.
KXBPeriodicOperatorPrototype::~KXBPeriodicOperatorPrototype() { worker_->close(); }

// The caller holds timerMutex_. The start of 0 makes the first tick due a full period from now,
// and a registration that fails leaves registered_ false, so init() can try again.
void KXBPeriodicOperatorPrototype::armLocked() {
  once = false;
  set(period_.load(), 0);
  registered_ = getEventLoop().addHandler(KXBTimeoutHandlerSP(this)) == 0;
}

void KXBPeriodicOperatorPrototype::init() {
  worker_->open();
  std::lock_guard lock(timerMutex_);
  if (!registered_) armLocked();
}

void KXBPeriodicOperatorPrototype::disconnect(AccesserHandle accesser) {
  {
    std::lock_guard lock(timerMutex_);
    if (registered_) getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
    registered_ = false;
  }
  worker_->close();
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

void KXBPeriodicOperatorPrototype::setPeriod(int seconds) {
  // A period of 0 or less becomes 1. Setting the period already in force returns early, so the
  // running countdown is not started afresh.
  seconds = std::max(seconds, 1);
  if (period_.exchange(seconds) == seconds) return;
  std::lock_guard lock(timerMutex_);
  // Not armed yet: the value waits in period_ until init() arms the timer with it.
  if (!registered_) return;
  getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
  armLocked();
}

void KXBPeriodicOperatorPrototype::timeoutEvent(long, unsigned) {
  if (tickBusy_.exchange(true)) {
    KXB_LOG2("kxbcontrol").put(3, "[%s] the %s's previous pass still runs: this tick starts none", __func__,
                               passName_);
    return;
  }
  // The job holds a reference, so the operator outlives its pass even when all others let go of
  // it.
  const boost::intrusive_ptr<KXBPeriodicOperatorPrototype> self(this);
  const bool queued = worker_->post([self] {
    try {
      self->tick();
    } catch (const std::exception& e) {
      KXB_LOG2("kxbcontrol").put(1, "[%s] %s pass failed: %s", "tick", self->passName_, e.what());
    } catch (...) {
      KXB_LOG2("kxbcontrol").put(1, "[%s] %s pass failed", "tick", self->passName_);
    }
    // Down before the end is logged: whoever saw the end may count on the next tick's pass.
    self->tickBusy_.store(false);
    KXB_LOG2("kxbcontrol").put(self->passLogLevel_, "[%s] %s pass ended", "tick", self->passName_);
  });
  if (!queued) {
    // The job that would lower the flag was refused; left up, it would block each tick after a
    // later init().
    tickBusy_.store(false);  // disconnected meanwhile
    return;
  }
  KXB_LOG2("kxbcontrol").put(passLogLevel_, "[%s] %s pass started", __func__, passName_);
}

}  // namespace KXB
