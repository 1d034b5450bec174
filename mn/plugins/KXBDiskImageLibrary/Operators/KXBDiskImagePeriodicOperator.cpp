#include "KXBDiskImagePeriodicOperator.h"

#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBOperatorFactory.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBDiskImagePeriodicOperator =
    newOperatorFactory<KXBDiskImagePeriodicOperator, const char*, 1, 1, 1, true>("mn_share_monitor", "", 1);

// Period 0 until init arms it; repeating (not once).
KXBDiskImagePeriodicOperator::KXBDiskImagePeriodicOperator() : KXBTimeoutHandlerPrototype(0, 0, 0, false) {}

KXBDiskImagePeriodicOperator::~KXBDiskImagePeriodicOperator() = default;

void KXBDiskImagePeriodicOperator::armLocked() {
  set(m_checkInterval.load(), 0);
  m_registered = getEventLoop().addHandler(KXBTimeoutHandlerSP(this)) == 0;
}

void KXBDiskImagePeriodicOperator::init() {
  std::lock_guard lock(m_timerMutex);
  if (!m_registered) armLocked();
}

void KXBDiskImagePeriodicOperator::disconnect(AccesserHandle accesser) {
  {
    std::lock_guard lock(m_timerMutex);
    if (m_registered) getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
    m_registered = false;
  }
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

int KXBDiskImagePeriodicOperator::reconfigure() {
  const KXBDiskImageSettings settings = KXBDiskImageSettings::read(getConfiguration());
  m_syncLease.store(settings.syncTimeout);
  settings.applySmbPort();
  if (m_checkInterval.exchange(settings.checkSharesTimeout) != settings.checkSharesTimeout) {
    std::lock_guard lock(m_timerMutex);
    if (m_registered) {
      getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
      armLocked();
    }
  }
  return KXBOperatorAsyncPrototype::reconfigure();
}

void KXBDiskImagePeriodicOperator::timeoutEvent(long, unsigned) {
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
  // A failing share is the library's to log; the others of the pass are probed all the same.
  (void)library.setSyncTimeout(m_syncLease.load()).checkFileShares();
}

}  // namespace KXB
