// KXBEnvFactory: the process's registry of environment updaters, one per environment
// type name. Plug-ins register theirs when loaded (initKXBPlugIn) and must unregister
// them before they are unloaded (finiKXBPlugIn); the environment cache calls them.
//
// Lifetime: an updater's code and its destructor live in the plug-in. The registry
// therefore owns the one lasting handle, and unregisterEnvUpdater waits for every call
// made through callEnvUpdater on that name to return, then drops the handle, so that once
// it returns the host neither calls nor holds the updater and the plug-in may go. A
// handle from getEnvUpdater is for the caller's current operation only: keeping it past
// the plug-in's unload is a bug.
// REQUIRES: an updater never unregisters its own name from inside one of its calls
// (that waits for itself).
// Thread-safety: every member may be called on any thread at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "kxb/Debug.h"
#include "kxb/KXBEnvTypeName.h"
#include "kxb/KXBEnvUpdater.h"

namespace KXB {

class KXBEnvFactory {
 public:
  // The process's one factory; never null.
  static KXBEnvFactory* getInstance();

  KXBEnvFactory() = default;
  KXBEnvFactory(const KXBEnvFactory&) = delete;
  KXBEnvFactory& operator=(const KXBEnvFactory&) = delete;

  // Sets the updater of that type name, replacing an earlier one. An empty handle is a
  // failed check (KXB::abort) and changes nothing.
  void registerEnvUpdater(const KXBEnvTypeName& name, KXBEnvUpdaterSP updater) {
#ifdef KXB_COMPONENT
    if (!KXB_CHECK(KXB_COMPONENT, updater)) return;
#else
    if (!KXB_CHECK("KXBFunctionality", updater)) return;
#endif
    setEnvUpdater(name, std::move(updater));
  }
  // Removes the updater of that name (none is no error), after every call in flight
  // through callEnvUpdater on that name has returned.
  void unregisterEnvUpdater(const KXBEnvTypeName& name);
  // The updater of that name; empty when none.
  KXBEnvUpdaterSP getEnvUpdater(const KXBEnvTypeName& name) const;

  // Calls call(updater) with the updater of that name, holding off its unregistering
  // until call returns; returns call's result, or whenNone when no updater is registered.
  int callEnvUpdater(const KXBEnvTypeName& name, const std::function<int(const KXBEnvUpdater&)>& call,
                     int whenNone) const;

 private:
  void setEnvUpdater(const KXBEnvTypeName& name, KXBEnvUpdaterSP updater);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_callEnded;
  std::map<KXBEnvTypeName, KXBEnvUpdaterSP> m_updaters;  // guarded by m_mutex
  mutable std::map<KXBEnvTypeName, int> m_inFlight;      // calls running per name; guarded by m_mutex
};

}  // namespace KXB
