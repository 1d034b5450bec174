// KXBFunctionalMultiplexer<P>: the registry of one functionality kind in the kit: local
// factories and agent factories by name (ordered by std::string's <). Local libraries
// register their local factory in their init export and remove it in their fini.
//
// Thread-safety: registration normally happens while the host loads and unloads
// libraries, but host lookups may run on request threads, so every member takes the
// multiplexer's lock (shared for lookups).
#pragma once

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBFunctionalFactoryLocal.h"

namespace KXB {

template <class P>
class KXBFunctionalMultiplexer {
 public:
  using LocalFactorySP = boost::shared_ptr<KXBFunctionalFactoryLocal<P>>;
  using AgentFactorySP = boost::shared_ptr<KXBFunctionalFactoryAgent<P>>;

  KXBFunctionalMultiplexer() = default;
  KXBFunctionalMultiplexer(const KXBFunctionalMultiplexer&) = delete;
  KXBFunctionalMultiplexer& operator=(const KXBFunctionalMultiplexer&) = delete;

  // 0, or -1 (and the earlier factory stays) when the name is taken.
  int registerLocalFactory(const LocalFactorySP& factory, const std::string& name) {
    std::unique_lock lock(mutex_);
    return m_localFactories.emplace(name, factory).second ? 0 : -1;
  }
  // Removes the factory under the name, if any.
  void unregisterLocalFactory(const std::string& name) {
    LocalFactorySP dropped;  // released after the lock: its destructor may be slow
    std::unique_lock lock(mutex_);
    auto found = m_localFactories.find(name);
    if (found == m_localFactories.end()) return;
    dropped.swap(found->second);
    m_localFactories.erase(found);
  }
  // The factory under the name, or null.
  LocalFactorySP findLocalFactory(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto found = m_localFactories.find(name);
    return found == m_localFactories.end() ? LocalFactorySP() : found->second;
  }
  // A new local implementation from the factory under the name, or null.
  P createLocal(const std::string& name, const KXBAccessProviderSP& provider) const {
    LocalFactorySP factory = findLocalFactory(name);
    return factory ? factory->createNew(provider) : P();
  }
  std::size_t localFactoryCount() const {
    std::shared_lock lock(mutex_);
    return m_localFactories.size();
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, LocalFactorySP> m_localFactories;
  std::map<std::string, AgentFactorySP> m_agentFactories;
  std::map<std::string, std::string> m_names;
};

}  // namespace KXB
