// KXBEnvCache: the host's current list of environments (nodes, containers, virtual
// machines), and the one place that keeps the management node's mirror in step with it:
// every change fed in calls the updater registered for the environment's type
// (KXBEnvFactory) - insert for a new environment, update for a changed one, remove for a
// removed one, sync when a whole report re-synchronises the list.
//
// Reading: getEnvList gives an immutable snapshot (an intrusive handle); getEnv a shared
// handle to one environment; getEnvCopy an own copy. Snapshots and the environments in
// them never change: a change makes a new snapshot. Each environment in the cache carries
// its parsed facts (cachedFacts), made when it entered or changed; an unchanged one fed
// again stays the same object, facts and all.
//
// Feeding (the reports of the nodes; until nodes send events, a report file read by the
// agent, and in tests the calls themselves): putEnv, removeEnv, replaceAll. Feeds are
// serialised; updaters run on the feeding thread without blocking readers. An updater's
// failure is logged and the environment is offered to it again at the next replaceAll or
// retryFailed, even when unchanged.
// Thread-safety: every member may be called on any thread at once.
// REQUIRES: an updater never feeds the cache from inside a call the cache made (the feed
// it runs in holds the feed lock); reading it there is fine.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvParsedFacts.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBEnvFactory;

class KXBEnvCache {
 public:
  using EnvSP = std::shared_ptr<const KXBEnv>;

  // An immutable snapshot of the environments, by id.
  class EnvValuesList : public KXBRefCounter {
   public:
    using Entry = std::pair<KXBEID, EnvSP>;

    explicit EnvValuesList(std::map<KXBEID, EnvSP> envs);
    // The environment with that id; null when the snapshot has none.
    EnvSP getEnv(const KXBEID& eid) const;
    const std::map<KXBEID, EnvSP>& getEnvs() const noexcept { return m_envs; }
    // The same, in id order side by side in memory: a walk along many of them (a summary
    // of ten thousand) reads no tree nodes scattered over the heap, one cache miss each.
    const std::vector<Entry>& inOrder() const noexcept { return m_inOrder; }
    std::size_t size() const noexcept { return m_envs.size(); }

   private:
    const std::map<KXBEID, EnvSP> m_envs;
    std::vector<Entry> m_inOrder;
  };
  using EnvValuesListPtr = boost::intrusive_ptr<const EnvValuesList>;

  // A cache whose updaters come from factory (the process's one by default).
  // REQUIRES: factory outlives the cache.
  explicit KXBEnvCache(const KXBEnvFactory* factory = nullptr);
  KXBEnvCache(const KXBEnvCache&) = delete;
  KXBEnvCache& operator=(const KXBEnvCache&) = delete;

  // The current snapshot; null until something was fed.
  EnvValuesListPtr getEnvList() const;
  EnvSP getEnv(const KXBEID& eid) const;
  // A copy the caller owns; null when the cache has no such environment.
  std::unique_ptr<KXBEnv> getEnvCopy(const KXBEID& eid) const;

  // Adds or changes one environment. A new one goes to its updater's insert, a changed
  // one to update; an unchanged one is not passed on. An environment the updater's check
  // refuses is kept but not passed on. Returns the updater's result (0 when none was
  // called or none is registered).
  int putEnv(const KXBEnv& env);
  // Removes one environment and passes it to its updater's remove. Returns that result;
  // -1 when the cache has no such environment.
  int removeEnv(const KXBEID& eid);
  // One environment that a replaceAll added (previous null), changed or removed (current
  // null).
  struct Change {
    EnvSP previous;
    EnvSP current;
  };

  // Re-synchronises with a whole report: the environments become exactly envs. First
  // new and changed environments go to insert or update, those without a parent first
  // (one that moved below another parent is so updated in place), then each type's
  // updater learns the new sets (sync with the invalid id and the environments without a
  // parent, then sync with each of those and the environments below it, where the sets
  // below also hold every environment whose write failed: its rows stay as they were).
  // Returns 0 when every updater call gave 0, else the first other result.
  // Environments with a repeated id after the first are ignored. When changes is given,
  // it receives what the report added or changed, in that order, then what it removed.
  int replaceAll(const std::vector<KXBEnv>& envs, std::vector<Change>* changes = nullptr);

  // When held (an environment of a snapshot) is the same as read, as a feed would find it
  // unchanged, read becomes a copy of held that shares its configuration, and the message
  // read for it is let go at once. A whole report read so, one environment at a time (see
  // KXBEnvReport::OnRead), costs no second copy of what the cache already holds.
  static void shareHeld(KXBEnv& read, const EnvSP& held);

  // Whether an environment's last write, or the last sync, failed.
  bool hasFailed();
  // Offers again, as replaceAll of the same report would, every environment whose last
  // write failed, then runs the syncs again. Returns as replaceAll; 0 at once when
  // nothing failed.
  int retryFailed();

  // The parsed facts made when env was fed, for an environment this cache handed out
  // (they live as long as it); null for any other.
  static const KXBEnvParsedFacts* cachedFacts(const KXBEnv& env) noexcept;

  // How many updater calls failed since the cache was made (for tests and diagnostics).
  std::size_t failedUpdates() const;

 private:
  const KXBEnvFactory& factory() const;
  // REQUIRES: m_feedMutex held.
  // unchanged: previous is the same environment (then only a failed one is offered).
  int offer(const EnvSP& env, const EnvSP& previous, bool unchanged);
  struct Offered {
    EnvSP env;
    bool fresh;  // new to the cache: insert, else update
  };
  // Passes each environment its updater's check accepts on to it, runs of one type at
  // once, and notes each result. Returns 0 when every call gave 0, else the first other.
  int offerMany(const std::vector<Offered>& offered);
  // Writes offered, then syncs to the environments of order (parents are put first);
  // previous is the snapshot before. REQUIRES: m_feedMutex held.
  int mirror(std::vector<EnvSP> order, std::vector<Offered> offered, const EnvValuesListPtr& previous);
  void publish(std::map<KXBEID, EnvSP> envs);
  void noteResult(const char* what, const KXBEnv& env, int rc);
  // Ends type's run of failed writes once none of its environments waits for a write.
  // REQUIRES: m_feedMutex held.
  void noteTypeWritten(const KXBEnvTypeName& type);

  const KXBEnvFactory* m_factory;       // not owned; null: the process's one
  std::mutex m_feedMutex;               // serialises feeds and updater calls
  std::set<KXBEID> m_unmirrored;        // last updater call failed; guarded by m_feedMutex
  bool m_syncFailed = false;            // the last syncs did not all give 0; guarded by m_feedMutex
  KXBFailureStreaks m_failingWrites;    // by type: writes failing now
  KXBFailureStreaks m_failingSyncs;     // by type: syncs failing now
  mutable std::mutex m_snapshotMutex;   // guards m_snapshot and m_failed only
  EnvValuesListPtr m_snapshot;
  std::size_t m_failed = 0;
};

// The host's environment cache; never null.
KXBEnvCache* envCache();

}  // namespace KXB
