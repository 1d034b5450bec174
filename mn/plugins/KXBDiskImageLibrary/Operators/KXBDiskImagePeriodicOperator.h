// KXBDiskImagePeriodicOperator: the "mn_share_monitor" operator. It answers no commands; it
// is its own timer on the operator's event loop and, every check_shares_timeout seconds
// (KXBDiskImageSettings, default 6000), has the disk image library probe every registered
// share and store its status (KXBDiskImageLibraryLocal::checkFileShares).
//
// The probes honour the synchronisation lease the plug-in is configured with (sync_timeout,
// the request operator's setting): a share a synchronisation holds stays at status 2 for as
// long as that synchronisation may run, not merely for the library's default 240 s.
//
// The first check comes one period after init, not at once. The host hands the operator its
// configuration after init, so a configuration that changes the period re-arms the timer at
// now plus the new period; one that leaves the period as it was leaves the timer alone.
//
// A pass runs smbclient once per share and may take minutes when shares do not answer, so the
// timer only starts it on a worker thread the operator owns and returns: the event loop stays
// free for every other timer and request outcome. A tick that finds a pass still running
// starts none (logged at level 3); each pass logs its start and end at level 4.
//
// Lifetime and threads: the operator and its timer share one reference count (the timer
// part is a base), so the event loop's handle on the timer keeps the operator alive while the
// timer is registered; disconnect unregisters it, then waits for a running pass to end (the
// worker holds no reference, so disconnect, or at the latest the destructor, joins it), and
// afterwards nothing calls the operator or starts a pass again. timeoutEvent runs on the
// event loop's thread, the pass on the worker, init, reconfigure and disconnect on host
// threads: the period, the lease and the running flag are atomics, the registration and the
// worker each have their own lock.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "KXBDiskImageSettings.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class __attribute__((visibility("default"))) KXBDiskImagePeriodicOperator : public KXBOperatorAsyncPrototype,
                                                                              public KXBTimeoutHandlerPrototype {
 public:
  KXBDiskImagePeriodicOperator();
  ~KXBDiskImagePeriodicOperator() override;

  // Arms the timer at now + the period and registers it with the operator's event loop.
  void init() override;
  // Unregisters the timer, when it was registered, and waits for a running pass.
  void disconnect(AccesserHandle accesser) override;
  // Reads the period, the lease and the share client's port; see the header's brief.
  int reconfigure() override;
  // Starts one pass on the worker (every share probed, under the configured lease), unless
  // one still runs or the operator was disconnected. Both arguments are unused.
  void timeoutEvent(long now, unsigned interval) override;

 private:
  // Sets the expiry to now + the period and adds the timer. REQUIRES: m_timerMutex held.
  void armLocked();
  // The pass itself, on the worker; lowers m_passRunning when done.
  void runPass(int lease);

  std::atomic<int> m_checkInterval{KXBDiskImageSettings::kDefaultCheckSharesTimeout};  // seconds
  std::atomic<int> m_syncLease{KXBDiskImageSettings::kDefaultSyncTimeout};             // seconds
  std::mutex m_timerMutex;
  bool m_registered = false;  // guarded by m_timerMutex
  std::atomic<bool> m_passRunning{false};  // from a tick's start of a pass to its end
  std::mutex m_workerMutex;
  std::thread m_worker;    // the latest pass; guarded by m_workerMutex
  bool m_stopped = false;  // disconnected: no pass starts; guarded by m_workerMutex
};

// Registers "mn_share_monitor" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBDiskImagePeriodicOperator;

}  // namespace KXB
