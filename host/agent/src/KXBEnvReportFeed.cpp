#include "kxb/KXBEnvReportFeed.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvReport.h"
#include "kxb/KXBOwnPackageList.h"
#include "kxb/KXBReportEvents.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

bool readWhole(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  text.resize(static_cast<std::size_t>(file.tellg()));
  file.seekg(0);
  return static_cast<bool>(file.read(text.data(), static_cast<std::streamsize>(text.size())));
}

// A read of a large report frees as much as the cache holds for it: the file's text, the
// trees parsed from it, every environment of it that the cache already held, and the
// environments it removed. The allocator would keep all of it for later, scattered over the
// arenas of the threads that read (the first read runs on the starting thread, the others on
// the watcher), and the host would seem to grow by a report at each read.
void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

KXBEnvReportFeed::KXBEnvReportFeed(std::string path, KXBEnvCache& cache) : m_path(std::move(path)), m_cache(cache) {}

KXBEnvReportFeed::~KXBEnvReportFeed() { stop(); }

int KXBEnvReportFeed::poll() {
  std::lock_guard<std::mutex> lock(m_pollMutex);
  int statError = 0;
  const KXBFileStamp now = KXBFileStamp::of(m_path, &statError);
  if (m_polled && now == m_last) {
    retryFailedWrites();
    return 0;
  }
  m_polled = true;
  m_last = now;
  if (!now.known) {
    KXB_LOG2("kxbagent").put(3, "[%s] environment report %s: %s", __func__, m_path.c_str(), std::strerror(statError));
    return -1;
  }

  std::size_t count = 0;
  int updaters = 0;
  if (readAndFeed(count, updaters) != 0) return -1;
  releaseFreedMemory();
  // After the memory went back: who waits for this line to measure the host sees it settled.
  KXB_LOG2("kxbagent").put(updaters == 0 ? 4 : 3, "[%s] environment report %s: %zu environments, updaters gave %d",
                           __func__, m_path.c_str(), count, updaters);
  return 1;
}

int KXBEnvReportFeed::readAndFeed(std::size_t& count, int& updaters) {
  std::string text;
  const bool readable = readWhole(m_path, text);
  std::vector<KXBEnv> envs;
  KXBEnvReport::PackageLists packages;
  std::vector<std::string> skippedPackages;
  std::string error;
  // Each environment the cache holds unchanged is taken over as it is read: the report's
  // copy of it goes at once, not after the whole report was read twice over.
  const KXBEnvCache::EnvValuesListPtr held = m_cache.getEnvList();
  const auto shareHeld = [&held](KXBEnv& env) {
    if (held) KXBEnvCache::shareHeld(env, held->getEnv(env.getEID()));
  };
  if (!readable || KXBEnvReport::parse(text, envs, packages, skippedPackages, error, shareHeld) != 0) {
    KXB_LOG2("kxbagent").put(3, "[%s] environment report %s is not read: %s", "poll", m_path.c_str(),
                             error.empty() ? "cannot read the file" : error.c_str());
    return -1;
  }
  for (const std::string& package : skippedPackages)
    KXB_LOG2("kxbagent").put(3, "[%s] environment report %s: %s cannot be read and is skipped", "poll",
                             m_path.c_str(), package.c_str());
  std::vector<KXBEnvCache::Change> changes;
  const int rc = m_cache.replaceAll(envs, &changes);
  m_retryDelay = kFirstRetryDelay;
  m_nextRetry = Clock::now() + m_retryDelay;
  count = envs.size();
  updaters = rc;

  const KXBEID own = KXBConfiguration::getLocalEID();
  // Without a <group><eid> the host has no id of its own to look for.
  if (own.isValid() && own != EID_LOCAL && !m_cache.getEnv(own))
    KXB_LOG2("kxbagent").put(3, "[%s] environment report %s does not describe the management node %s", "poll",
                             m_path.c_str(), own.toString().c_str());
  for (const auto& [eid, list] : packages)
    if (eid != own)
      KXB_LOG2("kxbagent").put(3, "[%s] environment report %s: the packages of %s are not followed, only the "
                                  "management node's",
                               "poll", m_path.c_str(), eid.toString().c_str());
  // A report without the management node's <packages> says nothing of them: they stay.
  if (const auto mine = packages.find(own); mine != packages.end()) m_reportedPackages = std::move(mine->second);
  if (m_eventsStarted) publishEnvChanges(changes);
  publishOwnPackages();
  return 0;
}

void KXBEnvReportFeed::retryFailedWrites() {
  if (Clock::now() < m_nextRetry || !m_cache.hasFailed()) return;
  const int rc = m_cache.retryFailed();
  if (rc != 0) {
    const bool first = m_failingRetries.failed(m_path);
    KXB_LOG2("kxbagent").put(first ? Log2::Warning : Log2::Trace,
                             "[%s] environment report %s: failed writes tried again, updaters gave %d%s", __func__,
                             m_path.c_str(), rc, first ? " (tried less and less often until they are written)" : "");
  } else {
    const auto streak = m_failingRetries.ended(m_path);
    KXB_LOG2("kxbagent").put(Log2::Notice, "[%s] environment report %s: failed writes tried again and written%s%s",
                             __func__, m_path.c_str(), streak ? "; the tries before failed " : "",
                             streak ? streak->describe().c_str() : "");
  }
  // What keeps failing (a broken row, a database that is away) is tried less and less
  // often, never less than every kLastRetryDelay.
  m_retryDelay = std::min<Clock::duration>(m_retryDelay * 2, kLastRetryDelay);
  m_nextRetry = Clock::now() + m_retryDelay;
}

void KXBEnvReportFeed::startEvents() {
  std::lock_guard<std::mutex> lock(m_pollMutex);
  m_eventsStarted = true;
}

void KXBEnvReportFeed::publishOwnPackages() {
  if (!m_reportedPackages) return;
  // Before the operators run nobody hears change sets: the package-list monitor starts by
  // storing the whole list. From then on the change sets and the whole list move together,
  // so one that reaches the monitor after it read the whole list only repeats it.
  if (m_eventsStarted) publishPackageListChanges(KXBConfiguration::getLocalEID(), m_toldPackages, *m_reportedPackages);
  m_toldPackages = *m_reportedPackages;
  KXBOwnPackageList::local().set(m_toldPackages);
}

void KXBEnvReportFeed::start(std::chrono::milliseconds interval) {
  m_watcher.start(interval, [this] { poll(); });
}

void KXBEnvReportFeed::stop() { m_watcher.stop(); }

}  // namespace KXB
