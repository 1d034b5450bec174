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
// A pass runs smbclient once per share and may take minutes when shares do not answer: the
// periodic base runs it on the operator's worker, so the event loop stays free for every
// other timer and request outcome, and a tick that finds a pass still running starts none
// (KXBPeriodicOperatorPrototype, which also logs each pass's start and end at level 4).
//
// Threads: reconfigure runs on host threads, the pass on the worker: the lease and the port
// are atomics.
#pragma once

#include <atomic>

#include "KXBDiskImageSettings.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBPeriodicOperatorPrototype.h"

namespace KXB {

class __attribute__((visibility("default"))) KXBDiskImagePeriodicOperator : public KXBPeriodicOperatorPrototype {
 public:
  KXBDiskImagePeriodicOperator();
  ~KXBDiskImagePeriodicOperator() override;

  // Reads the period, the lease and the share client's port; see the header's brief.
  int reconfigure() override;

 protected:
  // One pass: every share probed, under the configured lease.
  void tick() override;

 private:
  std::atomic<int> m_syncLease{KXBDiskImageSettings::kDefaultSyncTimeout};  // seconds
  std::atomic<int> m_smbPort{0};                                            // KXBShareClientSettings::port
};

// Registers "mn_share_monitor" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBDiskImagePeriodicOperator;

}  // namespace KXB
