// KXBEnvReportFeed: feeds the host's environment cache from a file of environment reports
// (the layout of kxb/KXBEnvReport.h), until nodes report their environments themselves.
// The file is read at start and again whenever it changes (another modification time,
// size or file); each read re-synchronises the cache with the whole file, and the cache
// passes the changes to the environment updaters. An environment the cache holds unchanged
// is taken over as it is read, and what a read freed goes back to the system before the
// line that ends it is logged: rewriting a large file does not make the host grow.
//
// A file that is missing or is not a report is logged and changes nothing: the cache
// keeps what it had, and the file is read again once it changes.
//
// Environments whose write failed (and syncs that failed) are tried again without a file
// change: kFirstRetryDelay after the read by the host's clock (kxb/Clock.h), then after
// twice as long each time they still fail, up to kLastRetryDelay.
//
// Once startEvents was called, each read also tells the host's operators what changed, as
// a slave's events would (kxb/KXBReportEvents.h): a status event per environment added,
// changed or removed, and the change sets of the management node's own package list, the
// <packages> of its environment (the report's environment whose id is the host's own;
// without <packages> the list is left as it was). Every read, from the first on, also
// sets that whole list (kxb/KXBOwnPackageList.h), which the package-list monitor stores at
// its start and again after a change set it could not store: told is not yet stored.
// A package that cannot be read is skipped and logged; the rest of the report is read.
//
// Lifetime: the feed calls updaters that live in plug-ins; stop it (or destroy it) before
// the plug-ins' fini exports run.
// Thread-safety: poll may run on the watcher thread and on any other at once (reads are
// serialised); start and stop belong to one owning thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "kxb/Clock.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBFileWatch.h"
#include "kxb/KXBPackageList.h"

namespace KXB {

class KXBEnvCache;

class KXBEnvReportFeed {
 public:
  // REQUIRES: cache outlives the feed.
  KXBEnvReportFeed(std::string path, KXBEnvCache& cache);
  ~KXBEnvReportFeed();  // stops the watcher
  KXBEnvReportFeed(const KXBEnvReportFeed&) = delete;
  KXBEnvReportFeed& operator=(const KXBEnvReportFeed&) = delete;

  static constexpr std::chrono::seconds kFirstRetryDelay{5};
  static constexpr std::chrono::seconds kLastRetryDelay{320};

  // Reads the file when it changed since the last read (always the first time).
  // Returns 1 when it was read and fed, 0 when unchanged (failed writes may have been tried
  // again), -1 when it is missing or not a report (logged once per change).
  int poll();

  // From now on reads publish their changes. Call it once the operators have subscribed.
  void startEvents();

  // Polls on a watcher thread of its own, every interval, until stop().
  void start(std::chrono::milliseconds interval);
  void stop();

  const std::string& path() const noexcept { return m_path; }

 private:
  // Reads the file and feeds the cache with it: 0, the environments read and what the
  // updaters gave; -1 (logged) when it is missing or not a report. Every copy of the
  // report is gone on return. REQUIRES: m_pollMutex held.
  int readAndFeed(std::size_t& count, int& updaters);
  // REQUIRES: m_pollMutex held.
  void publishOwnPackages();
  // Tries failed writes again when their time came. REQUIRES: m_pollMutex held.
  void retryFailedWrites();

  const std::string m_path;
  KXBEnvCache& m_cache;
  std::mutex m_pollMutex;  // serialises polls
  KXBFileStamp m_last;     // what the last poll saw; guarded by m_pollMutex
  bool m_polled = false;   // guarded by m_pollMutex
  // Guarded by m_pollMutex: when failed writes are tried next, and the wait after that.
  Clock::time_point m_nextRetry{};
  Clock::duration m_retryDelay{kFirstRetryDelay};
  KXBFailureStreaks m_failingRetries;  // the retries failing now: logged when that starts and ends
  // Guarded by m_pollMutex: whether reads publish, the management node's packages as the
  // report last gave them (none: never given), and as the operators were told.
  bool m_eventsStarted = false;
  std::optional<KXBPackageList> m_reportedPackages;
  KXBPackageList m_toldPackages;
  KXBPollingThread m_watcher;
};

}  // namespace KXB
