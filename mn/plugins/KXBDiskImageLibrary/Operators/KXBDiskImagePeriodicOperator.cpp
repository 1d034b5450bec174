#include "KXBDiskImagePeriodicOperator.h"

#include <exception>
#include <system_error>

#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/Log2.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBDiskImagePeriodicOperator =
    newOperatorFactory<KXBDiskImagePeriodicOperator, const char*, 1, 1, 1, true>("mn_share_monitor", "", 1);

// Period 0 until init arms it; repeating (not once).
KXBDiskImagePeriodicOperator::KXBDiskImagePeriodicOperator() : KXBTimeoutHandlerPrototype(0, 0, 0, false) {}

namespace {
constexpr const char* kComponent = "KXBDiskImageLibrary";
}  // namespace

KXBDiskImagePeriodicOperator::~KXBDiskImagePeriodicOperator() {
  // Only when the operator was dropped without disconnect: the pass uses this object.
  if (m_worker.joinable()) m_worker.join();
}

void KXBDiskImagePeriodicOperator::armLocked() {
  set(m_checkInterval.load(), 0);
  m_registered = getEventLoop().addHandler(KXBTimeoutHandlerSP(this)) == 0;
}

void KXBDiskImagePeriodicOperator::init() {
  {
    std::lock_guard lock(m_workerMutex);
    m_stopped = false;
  }
  std::lock_guard lock(m_timerMutex);
  if (!m_registered) armLocked();
}

void KXBDiskImagePeriodicOperator::disconnect(AccesserHandle accesser) {
  {
    std::lock_guard lock(m_timerMutex);
    if (m_registered) getEventLoop().delHandler(KXBTimeoutHandlerSP(this));
    m_registered = false;
  }
  std::thread worker;
  {
    std::lock_guard lock(m_workerMutex);
    m_stopped = true;
    worker = std::move(m_worker);
  }
  if (worker.joinable()) worker.join();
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
  if (m_passRunning.exchange(true)) {
    KXB_LOG2(kComponent).put(3, "[%s] the share monitor's previous pass still runs: this tick starts none", __func__);
    return;
  }
  std::lock_guard lock(m_workerMutex);
  if (m_stopped) {
    m_passRunning.store(false);
    return;
  }
  if (m_worker.joinable()) m_worker.join();  // the previous pass has ended: its flag was down
  const int lease = m_syncLease.load();
  KXB_LOG2(kComponent).put(4, "[%s] share monitor pass started", __func__);
  try {
    m_worker = std::thread([this, lease] { runPass(lease); });
  } catch (const std::system_error& e) {
    m_passRunning.store(false);  // the next tick tries again
    KXB_LOG2(kComponent).put(1, "[%s] no thread for the share monitor's pass: %s", __func__, e.what());
  }
}

void KXBDiskImagePeriodicOperator::runPass(int lease) {
  // Nothing may escape the worker's thread: that would end the host.
  try {
    KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
    // A failing share is the library's to log; the others of the pass are probed all the same.
    (void)library.setSyncTimeout(lease).checkFileShares();
  } catch (const std::exception& e) {
    KXB_LOG2(kComponent).put(1, "[%s] the share monitor's pass failed: %s", __func__, e.what());
  } catch (...) {
    KXB_LOG2(kComponent).put(1, "[%s] the share monitor's pass failed", __func__);
  }
  // Down before the end is logged: whoever saw the end may count on the next tick's pass.
  m_passRunning.store(false);
  KXB_LOG2(kComponent).put(4, "[%s] share monitor pass ended", __func__);
}

}  // namespace KXB
