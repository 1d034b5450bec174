// KXBMasterPerfDataOperatorPrototype: base of the two history collector operators. It has
// no commands; it is its own timer on the operator's event loop, every 30 seconds, or
// every "tick_period" seconds of its configuration section (data/<id>/configuration),
// which tests and short trial runs set.
//
// Lifetime: while the timer is added the loop holds the operator; disconnect removes it,
// waiting for a tick in progress, so nothing ticks after the host let the operator go.
// init, reconfigure and disconnect run on host threads, ticks on the event loop.
#pragma once

#include <atomic>
#include <mutex>

#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class KXBMasterPerfDataOperatorPrototype : public KXBOperatorAsyncPrototype, public KXBTimeoutHandlerPrototype {
 public:
  static constexpr int kTickSeconds = 30;

  KXBMasterPerfDataOperatorPrototype() = default;
  ~KXBMasterPerfDataOperatorPrototype() override = default;

  void init() override;
  void disconnect(AccesserHandle accesser) override;
  int reconfigure() override;

 private:
  // (Re)starts the timer with the current period, the first tick one period from now.
  void schedule();

  std::mutex timerMutex_;
  bool running_ = false;  // guarded by timerMutex_: between init and disconnect
  int tickSeconds_ = kTickSeconds;  // guarded by timerMutex_
};

}  // namespace KXB
