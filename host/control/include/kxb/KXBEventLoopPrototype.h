// KXBEventLoopPrototype: where timers run and where the host hands callbacks (request
// outcomes, events) to run one at a time. Implementations: KXBEventLoop (the loop
// itself) and KXBEventLoopView (an operator's share of it, closed at disconnect).
//
// Thread-safety: every member may be called from any thread, also from inside a timer
// or task of the same loop.
#pragma once

#include <functional>

#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class KXBEventLoopPrototype {
 public:
  virtual ~KXBEventLoopPrototype() = default;

  // Adds a timer (due at its nextTime). 0; -1 for a null handle, a timer added already
  // or a loop that no longer runs anything.
  virtual int addHandler(const KXBTimeoutHandlerSP& handler) = 0;
  // Removes a timer. When it returns, the timer is not running and will not run again,
  // unless the caller is that timer's own call. 0; -1 when the timer was not added.
  virtual int delHandler(const KXBTimeoutHandlerSP& handler) = 0;
  // Runs task on the loop, after the tasks posted before it. false: the loop no longer
  // runs anything and the task was dropped unrun.
  virtual bool post(std::function<void()> task) = 0;
};

}  // namespace KXB
