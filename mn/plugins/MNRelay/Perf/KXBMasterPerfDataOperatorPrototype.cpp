#include "KXBMasterPerfDataOperatorPrototype.h"

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/Log2.h"

namespace KXB {

void KXBMasterPerfDataOperatorPrototype::init() {
  KXB_LOG2(KXB_COMPONENT).put(4, "%s", "init");
  KXBOperatorAsyncPrototype::init();
  std::lock_guard lock(timerMutex_);
  running_ = true;
  schedule();
}

void KXBMasterPerfDataOperatorPrototype::disconnect(AccesserHandle accesser) {
  KXB_LOG2(KXB_COMPONENT).put(4, "%s", "disconnect");
  {
    std::lock_guard lock(timerMutex_);
    running_ = false;
    getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
  }
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

int KXBMasterPerfDataOperatorPrototype::reconfigure() {
  int seconds = 0;
  if (const auto section = configurationSection()) readSetting(*section, "tick_period", seconds);
  if (seconds <= 0) seconds = kTickSeconds;
  std::lock_guard lock(timerMutex_);
  if (seconds != tickSeconds_) {
    tickSeconds_ = seconds;
    if (running_) schedule();
  }
  return KXBOperatorAsyncPrototype::reconfigure();
}

void KXBMasterPerfDataOperatorPrototype::schedule() {
  once = false;
  const KXBTimeoutHandlerSP self(this);
  getEventLoop().delHandler(self);
  set(tickSeconds_, 0);
  getEventLoop().addHandler(self);
}

}  // namespace KXB
