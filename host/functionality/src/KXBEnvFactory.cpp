#include "kxb/KXBEnvFactory.h"

namespace KXB {

KXBEnvFactory* KXBEnvFactory::getInstance() {
  // Never destroyed: plug-ins unregister from their fini exports, which may run during
  // the host's exit after function statics would be gone.
  static KXBEnvFactory* const instance = new KXBEnvFactory();
  return instance;
}

void KXBEnvFactory::setEnvUpdater(const KXBEnvTypeName& name, KXBEnvUpdaterSP updater) {
  KXBEnvUpdaterSP replaced;
  std::lock_guard<std::mutex> lock(m_mutex);
  KXBEnvUpdaterSP& entry = m_updaters[name];
  replaced.swap(entry);  // dropped after the lock, in case its destructor calls back
  entry = std::move(updater);
}

void KXBEnvFactory::unregisterEnvUpdater(const KXBEnvTypeName& name) {
  KXBEnvUpdaterSP removed;
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto found = m_updaters.find(name);
  if (found != m_updaters.end()) {
    removed.swap(found->second);
    m_updaters.erase(found);
  }
  m_callEnded.wait(lock, [&] { return m_inFlight.count(name) == 0; });
  lock.unlock();
  // removed is the last handle the host holds: the updater ends here, before the caller
  // may unload its plug-in.
}

KXBEnvUpdaterSP KXBEnvFactory::getEnvUpdater(const KXBEnvTypeName& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_updaters.find(name);
  return found == m_updaters.end() ? KXBEnvUpdaterSP() : found->second;
}

int KXBEnvFactory::callEnvUpdater(const KXBEnvTypeName& name, const std::function<int(const KXBEnvUpdater&)>& call,
                                  int whenNone) const {
  KXBEnvUpdaterSP updater;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_updaters.find(name);
    if (found == m_updaters.end()) return whenNone;
    updater = found->second;
    ++m_inFlight[name];
  }
  struct EndOfCall {
    const KXBEnvFactory& factory;
    const KXBEnvTypeName& name;
    KXBEnvUpdaterSP& updater;
    ~EndOfCall() {
      updater.reset();  // before the count drops, so an unregister never waits on less
      std::lock_guard<std::mutex> lock(factory.m_mutex);
      if (--factory.m_inFlight[name] == 0) factory.m_inFlight.erase(name);
      factory.m_callEnded.notify_all();
    }
  } endOfCall{*this, name, updater};
  return call(*updater);
}

}  // namespace KXB
