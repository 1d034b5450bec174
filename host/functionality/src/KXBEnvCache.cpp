#include "kxb/KXBEnvCache.h"

#include <algorithm>

#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBMessage.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

bool sameConfig(const KXBEnvConfig& a, const KXBEnvConfig& b) {
  const KXBMessage* ma = a.getMessage();
  const KXBMessage* mb = b.getMessage();
  if (ma == mb) return true;
  if (ma == nullptr || mb == nullptr) return false;
  return ma->toText() == mb->toText();
}

bool sameEnv(const KXBEnv& a, const KXBEnv& b) {
  return a.getType() == b.getType() && a.getEID() == b.getEID() && a.getParentEID() == b.getParentEID() &&
         a.getEnvStatus() == b.getEnvStatus() && a.getMaxAlertType() == b.getMaxAlertType() &&
         sameConfig(a.getConfig(), b.getConfig());
}

bool isRoot(const KXBEnvCache::EnvSP& env) { return !env->getParentEID().isValid(); }

// An environment as the cache holds it: with its facts parsed once.
struct CachedEnv : KXBEnv {
  explicit CachedEnv(const KXBEnv& env) : KXBEnv(env), facts(KXBEnvParsedFacts::parse(env)) {}
  const KXBEnvParsedFacts facts;
};

// The environment to hold for env: the one held before when nothing changed (its facts
// need no new parse), else a new one.
KXBEnvCache::EnvSP cachedVersion(const KXBEnv& env, const KXBEnvCache::EnvSP& previous) {
  if (previous && sameEnv(*previous, env)) return previous;
  return std::make_shared<const CachedEnv>(env);
}

}  // namespace

void KXBEnvCache::shareHeld(KXBEnv& read, const EnvSP& held) {
  if (held && held.get() != &read && sameEnv(*held, read)) read = *held;
}

const KXBEnvParsedFacts* KXBEnvCache::cachedFacts(const KXBEnv& env) noexcept {
  const auto* cached = dynamic_cast<const CachedEnv*>(&env);
  return cached ? &cached->facts : nullptr;
}

KXBEnvCache::EnvValuesList::EnvValuesList(std::map<KXBEID, EnvSP> envs)
    : m_envs(std::move(envs)), m_inOrder(m_envs.begin(), m_envs.end()) {}

KXBEnvCache::EnvSP KXBEnvCache::EnvValuesList::getEnv(const KXBEID& eid) const {
  const auto found = m_envs.find(eid);
  return found == m_envs.end() ? nullptr : found->second;
}

KXBEnvCache::KXBEnvCache(const KXBEnvFactory* factory) : m_factory(factory) {}

const KXBEnvFactory& KXBEnvCache::factory() const {
  return m_factory != nullptr ? *m_factory : *KXBEnvFactory::getInstance();
}

KXBEnvCache::EnvValuesListPtr KXBEnvCache::getEnvList() const {
  std::lock_guard<std::mutex> lock(m_snapshotMutex);
  return m_snapshot;
}

KXBEnvCache::EnvSP KXBEnvCache::getEnv(const KXBEID& eid) const {
  const EnvValuesListPtr list = getEnvList();
  return list ? list->getEnv(eid) : nullptr;
}

std::unique_ptr<KXBEnv> KXBEnvCache::getEnvCopy(const KXBEID& eid) const {
  const EnvSP env = getEnv(eid);
  return env ? std::make_unique<KXBEnv>(*env) : nullptr;
}

std::size_t KXBEnvCache::failedUpdates() const {
  std::lock_guard<std::mutex> lock(m_snapshotMutex);
  return m_failed;
}

void KXBEnvCache::publish(std::map<KXBEID, EnvSP> envs) {
  EnvValuesListPtr next(new EnvValuesList(std::move(envs)));
  std::lock_guard<std::mutex> lock(m_snapshotMutex);
  m_snapshot.swap(next);
}

void KXBEnvCache::noteResult(const char* what, const KXBEnv& env, int rc) {
  if (rc == 0) {
    m_unmirrored.erase(env.getEID());
    return;
  }
  m_unmirrored.insert(env.getEID());
  {
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    ++m_failed;
  }
  // A database that is away fails every environment of a report, and a write the report
  // itself makes impossible fails at every retry: the type's run of failures is logged, not
  // each of them.
  const bool first = m_failingWrites.failed(env.getType().c_str());
  KXB_LOG2("KXBFunctionality")
      .put(first ? Log2::Warning : Log2::Trace, "[%s] %s of %s environment %s gave %d%s", __func__, what,
           env.getType().c_str(), env.getEID().toString().c_str(), rc,
           first ? " (further failed writes of the type are counted until every one is written)" : "");
}

void KXBEnvCache::noteTypeWritten(const KXBEnvTypeName& type) {
  if (!m_failingWrites.failing(type.c_str())) return;
  const EnvValuesListPtr current = getEnvList();
  for (const KXBEID& eid : m_unmirrored) {
    const EnvSP env = current ? current->getEnv(eid) : nullptr;
    if (env && env->getType() == type) return;
  }
  if (const auto streak = m_failingWrites.ended(type.c_str()))
    KXB_LOG2("KXBFunctionality")
        .put(Log2::Notice, "[%s] every %s environment is written again; writes failed %s", __func__, type.c_str(),
             streak->describe().c_str());
}

int KXBEnvCache::offer(const EnvSP& env, const EnvSP& previous, bool unchanged) {
  if (unchanged && !m_unmirrored.count(env->getEID())) return 0;
  return offerMany({{env, !previous}});
}

int KXBEnvCache::offerMany(const std::vector<Offered>& offered) {
  int result = 0;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < offered.size(); begin = end) {
    // A run of one type goes to its updater at once, so it can write many in one go;
    // runs keep the order (parents before what sits below them).
    const KXBEnvTypeName& type = offered[begin].env->getType();
    for (end = begin + 1; end < offered.size() && offered[end].env->getType() == type;) ++end;
    std::vector<int> results(end - begin, 0);
    factory().callEnvUpdater(
        type,
        [&](const KXBEnvUpdater& updater) {
          std::vector<KXBEnvUpdater::Offer> offers;
          std::vector<std::size_t> at;  // where each offer's result goes
          for (std::size_t i = begin; i < end; ++i) {
            // A refused environment stays in the cache; the mirror just leaves it out.
            if (updater.check(*offered[i].env) != 0) continue;
            offers.push_back({offered[i].env.get(), offered[i].fresh});
            at.push_back(i - begin);
          }
          const std::vector<int> rcs = updater.refreshMany(offers);
          // An updater that answers for fewer offers than it got failed the rest.
          for (std::size_t k = 0; k < at.size(); ++k) results[at[k]] = k < rcs.size() ? rcs[k] : -1;
          return 0;
        },
        0);
    bool runFailed = false;
    for (std::size_t i = begin; i < end; ++i) {
      const int rc = results[i - begin];
      noteResult(offered[i].fresh ? "insert" : "update", *offered[i].env, rc);
      runFailed = runFailed || rc != 0;
      if (result == 0) result = rc;
    }
    if (!runFailed) noteTypeWritten(type);
  }
  return result;
}

int KXBEnvCache::putEnv(const KXBEnv& env) {
  std::lock_guard<std::mutex> feed(m_feedMutex);
  const EnvValuesListPtr current = getEnvList();
  std::map<KXBEID, EnvSP> envs = current ? current->getEnvs() : std::map<KXBEID, EnvSP>();
  const EnvSP previous = current ? current->getEnv(env.getEID()) : nullptr;
  const EnvSP next = cachedVersion(env, previous);
  envs[env.getEID()] = next;
  publish(std::move(envs));
  // An unchanged environment is held as the same object (cachedVersion): no second compare.
  return offer(next, previous, previous && previous == next);
}

int KXBEnvCache::removeEnv(const KXBEID& eid) {
  std::lock_guard<std::mutex> feed(m_feedMutex);
  const EnvValuesListPtr current = getEnvList();
  const EnvSP previous = current ? current->getEnv(eid) : nullptr;
  if (!previous) return -1;
  std::map<KXBEID, EnvSP> envs = current->getEnvs();
  envs.erase(eid);
  publish(std::move(envs));
  const int rc = factory().callEnvUpdater(
      previous->getType(), [&](const KXBEnvUpdater& updater) { return updater.remove(eid); }, 0);
  noteResult("remove", *previous, rc);
  if (rc == 0) {
    m_unmirrored.erase(eid);
    noteTypeWritten(previous->getType());
  }
  return rc;
}

int KXBEnvCache::replaceAll(const std::vector<KXBEnv>& reported, std::vector<Change>* changes) {
  std::lock_guard<std::mutex> feed(m_feedMutex);
  const EnvValuesListPtr current = getEnvList();

  std::map<KXBEID, EnvSP> envs;
  std::vector<EnvSP> order;  // the report's order, without repeated ids
  for (const KXBEnv& env : reported) {
    EnvSP& slot = envs[env.getEID()];
    if (slot) continue;
    slot = cachedVersion(env, current ? current->getEnv(env.getEID()) : nullptr);
    order.push_back(slot);
  }
  std::stable_partition(order.begin(), order.end(), isRoot);
  publish(envs);

  // New and changed environments, and unchanged ones whose last updater call failed.
  std::vector<Offered> offered;
  for (const EnvSP& env : order) {
    const EnvSP previous = current ? current->getEnv(env->getEID()) : nullptr;
    const bool unchanged = previous && previous == env;  // as in putEnv
    if (!unchanged || m_unmirrored.count(env->getEID())) offered.push_back({env, !previous});
    if (changes && !unchanged) changes->push_back({previous, env});
  }
  const int result = mirror(order, offered, current);
  if (changes && current)
    for (const auto& [eid, env] : current->getEnvs())
      if (!envs.count(eid)) changes->push_back({env, nullptr});
  return result;
}

bool KXBEnvCache::hasFailed() {
  std::lock_guard<std::mutex> feed(m_feedMutex);
  return !m_unmirrored.empty() || m_syncFailed;
}

int KXBEnvCache::retryFailed() {
  std::lock_guard<std::mutex> feed(m_feedMutex);
  const EnvValuesListPtr current = getEnvList();
  if (!current || (m_unmirrored.empty() && !m_syncFailed)) return 0;
  std::vector<EnvSP> order;
  std::vector<Offered> offered;
  for (const auto& [eid, env] : current->inOrder()) {
    order.push_back(env);
    if (m_unmirrored.count(eid)) offered.push_back({env, false});
  }
  return mirror(order, offered, current);
}

int KXBEnvCache::mirror(std::vector<EnvSP> order, std::vector<Offered> offered, const EnvValuesListPtr& previous) {
  // Parents before what sits below them: an environment is linked below its parent.
  std::stable_partition(order.begin(), order.end(), isRoot);
  std::stable_partition(offered.begin(), offered.end(), [&](const Offered& o) { return isRoot(o.env); });

  int result = 0;
  const auto keep = [&result](int rc) {
    if (result == 0) result = rc;
  };
  // The writes go before the syncs: an environment that moved below another node is
  // updated in place (the updater relinks it), so its old node's sync no longer finds it
  // there. Syncing first would delete its rows - and with them everything keyed to its
  // object (policy assignments) - only to write them anew.
  keep(offerMany(offered));
  // Those gone from the report are the syncs' business; forget their failures.
  if (!m_unmirrored.empty()) {
    std::set<KXBEID> reported;
    for (const EnvSP& env : order) reported.insert(env->getEID());
    for (auto it = m_unmirrored.begin(); it != m_unmirrored.end();)
      it = reported.count(*it) ? std::next(it) : m_unmirrored.erase(it);
  }

  // The sets each type's updater learns: its roots, and below each root its children.
  std::map<KXBEnvTypeName, KXBEIDList> rootsByType;
  std::map<KXBEID, KXBEIDList> children;
  for (const EnvSP& env : order) {
    if (isRoot(env)) {
      rootsByType[env->getType()].insert(env->getEID());
      children[env->getEID()];
    }
  }
  for (const EnvSP& env : order)
    if (!isRoot(env)) children[env->getParentEID()].insert(env->getEID());
  // An environment whose write failed keeps its rows as they were, perhaps still below
  // the node it left: no node's sync may take it.
  for (const KXBEID& failed : m_unmirrored)
    for (auto& [root, below] : children) below.insert(failed);
  // A type that had roots before and has none now still learns that none are left.
  if (previous)
    for (const auto& [eid, env] : previous->getEnvs())
      if (isRoot(env)) rootsByType[env->getType()];

  bool syncFailed = false;
  for (const auto& [typeName, roots] : rootsByType) {
    const int rc = factory().callEnvUpdater(
        typeName,
        [&](const KXBEnvUpdater& updater) {
          int first = updater.sync(EID_INVALID, roots);
          for (const KXBEID& root : roots) {
            const int below = updater.sync(root, children[root]);
            if (first == 0) first = below;
          }
          return first;
        },
        0);
    if (rc != 0) {
      const bool first = m_failingSyncs.failed(typeName.c_str());
      KXB_LOG2("KXBFunctionality")
          .put(first ? Log2::Warning : Log2::Trace, "[%s] sync of %s environments gave %d%s", __func__,
               typeName.c_str(), rc, first ? " (further failed syncs of the type are counted until one succeeds)" : "");
      std::lock_guard<std::mutex> lock(m_snapshotMutex);
      ++m_failed;
      syncFailed = true;
    } else if (const auto streak = m_failingSyncs.ended(typeName.c_str())) {
      KXB_LOG2("KXBFunctionality")
          .put(Log2::Notice, "[%s] sync of %s environments succeeds again; it failed %s", __func__, typeName.c_str(),
               streak->describe().c_str());
    }
    keep(rc);
  }
  m_syncFailed = syncFailed;
  return result;
}

KXBEnvCache* envCache() {
  // Never destroyed, like the factory whose updaters it calls.
  static KXBEnvCache* const cache = new KXBEnvCache();
  return cache;
}

}  // namespace KXB
