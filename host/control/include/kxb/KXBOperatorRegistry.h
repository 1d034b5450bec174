// KXBOperatorRegistry: the process's operators by id. A factory enters at construction
// and leaves at destruction; the registry does not own factories. For each id it also
// keeps the running instance and its accesser, started on first use (a request, or
// configure) and dropped by shutdown.
//
// Lifetime hazards:
// - An operator's code lives in its plug-in. shutdown() must run before plug-ins are
//   finalised and unloaded; afterwards the registry holds no instance. Nothing here can
//   catch an unload without it: a running operator's accesser holds its factory, so
//   the plug-in's static destructors never reach remove() for it.
// - A factory's destructor calls remove(), so remove() may run while shutdown() drops the
//   last handles: shutdown releases instances outside the registry's lock.
// - The registry itself is never destroyed (plug-ins' static destructors may reach it at
//   exit, after this library's statics).
//
// Thread-safety: all members are thread-safe. Lookups for running operators take a
// shared lock only.
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBOperatorPrototype.h"

namespace KXB {

class KXBMessage;
class KXBOpFactory;

class KXBOperatorRegistry {
 public:
  static KXBOperatorRegistry& instance();

  // False (nothing changed) when the id is taken or empty.
  bool add(KXBOpFactory* factory);
  // Removes the factory's id if this factory holds it.
  void remove(KXBOpFactory* factory);

  bool contains(std::string_view id) const;
  std::vector<std::string> ids() const;

  // The accesser of the running operator, starting it first if needed. Null when the id
  // is unknown or the operator failed to start (logged).
  KXBAccesserHandle accesserFor(std::string_view id);
  // The running instance, or null (for tests and the host's listing).
  KXBOperatorHandle runningOperator(std::string_view id) const;

  // Keeps a copy of the configuration for operators started later, starts every
  // registered operator not running, and hands the configuration to each running one.
  void configure(const KXBMessage& configuration);

  // Ends every running operator, one after the other, in this order:
  //   1. its accesser stops: queued requests are answered with an error, running ones
  //      end, the workers are joined (the host drains requests before, drainRequests);
  //   2. disconnect(accesser) through detach: the operator stops its own activity; no
  //      handler and no configuration reach it afterwards;
  //   3. the accesser is unbound and the handles dropped, which destroys the instance.
  // All of it before the plug-ins are finalised and unloaded. REQUIRES: not on an
  // operator worker.
  void shutdown();

  KXBOperatorRegistry(const KXBOperatorRegistry&) = delete;
  KXBOperatorRegistry& operator=(const KXBOperatorRegistry&) = delete;

 private:
  KXBOperatorRegistry();
  ~KXBOperatorRegistry();

  struct Entry {
    KXBOpFactory* factory = nullptr;  // not owned
    KXBOperatorHandle op;             // running instance, or null
    KXBAccesserHandle accesser;       // its accesser, or null
  };
  // REQUIRES: mutex_ held exclusively. False when the operator failed to start.
  bool startLocked(const std::string& id, Entry& entry);

  mutable std::shared_mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;  // guarded by mutex_
  std::unique_ptr<KXBMessage> configuration_;          // guarded by mutex_
};

// Applies configuration to one operator: setConfiguration, then reconfigure, under the
// operator's configuration lock. Returns reconfigure's result.
int applyConfiguration(KXBOperatorPrototype& op, const KXBMessage* configuration);

}  // namespace KXB
