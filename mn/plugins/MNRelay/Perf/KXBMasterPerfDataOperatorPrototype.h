// KXBMasterPerfDataOperatorPrototype: base of the two history collector operators. It has
// no commands; it ticks every 30 seconds, or every "tick_period" seconds of its
// configuration section (data/<id>/configuration), which tests and short trial runs set.
// The timer and the worker that runs the ticks off the host's event loop are the periodic
// base's (KXBPeriodicOperatorPrototype): a tick's database work never holds up the loop.
#pragma once

#include "kxb/KXBPeriodicOperatorPrototype.h"

namespace KXB {

class KXBMasterPerfDataOperatorPrototype : public KXBPeriodicOperatorPrototype {
 public:
  static constexpr int kTickSeconds = 30;

  // passName: how the operator's ticks are named in the log (at level 6).
  explicit KXBMasterPerfDataOperatorPrototype(const char* passName)
      : KXBPeriodicOperatorPrototype(kTickSeconds, passName, 6) {}
  ~KXBMasterPerfDataOperatorPrototype() override = default;

  void init() override;
  void disconnect(AccesserHandle accesser) override;
  int reconfigure() override;
};

}  // namespace KXB
