/*
 * Logs around the periodic base's init and disconnect, and settles the tick period on reconfigure.
 */
#include "KXBMasterPerfDataOperatorPrototype.h"

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/Log2.h"

namespace KXB {

void KXBMasterPerfDataOperatorPrototype::init() {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s", "init");
  KXBPeriodicOperatorPrototype::init();
}

void KXBMasterPerfDataOperatorPrototype::disconnect(AccesserHandle accesser) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s", "disconnect");
  KXBPeriodicOperatorPrototype::disconnect(accesser);
}

int KXBMasterPerfDataOperatorPrototype::reconfigure() {
  // Stays 0 without a configuration section, which then gives kTickSeconds, as a zero or negative
  // setting does; 5 gives a tick every 5 seconds.
  int seconds = 0;
  if (const auto section = configurationSection()) readSetting(*section, "tick_period", seconds);
  setPeriod(seconds > 0 ? seconds : kTickSeconds);
  return KXBPeriodicOperatorPrototype::reconfigure();
}

}  // namespace KXB
