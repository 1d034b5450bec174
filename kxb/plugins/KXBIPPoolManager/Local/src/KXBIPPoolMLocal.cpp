// KXBIPPoolMLocal: the public operations, each one transaction that locks first (the
// lock rules are in kxb/ippool/PoolLeases.h) and leaves the work to the free functions.
#include "kxb/KXBIPPoolMLocal.h"

#include <algorithm>

#include "PoolRows.h"
#include "kxb/Debug.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/ippool/PoolLeases.h"
#include "kxb/ippool/PoolRanges.h"
#include "kxb/ippool/PoolStore.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolBinding.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASSession.h"

namespace KXB {

using namespace ippool;

KXBIPPoolMLocal::KXBIPPoolMLocal(int defaultLeaseSeconds, const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBIPPoolM>(accessProvider), defaultLeaseSeconds_(defaultLeaseSeconds) {}

KXBIPPoolMLocal::KXBIPPoolMLocal(const KXBAccessProviderSP& accessProvider)
    : KXBIPPoolMLocal(static_cast<int>(kDefaultLeaseSeconds), accessProvider) {}

KXBIPPoolMLocal::~KXBIPPoolMLocal() = default;

// ---- public operations ----------------------------------------------------------------

int KXBIPPoolMLocal::createIPPool(KXBGUID* id, const KXBIPPool& pool) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", id != nullptr)) return IPPoolCode::kInvalidParameters;
  KXBIPPool copy = pool;
  if (!copy.id.isValid() && copy.id.generate() != 0) {
    return processException(KXBException(IPPoolCode::kInternal, "can't generate an IP pool id"));
  }
  *id = copy.id;
  const int rc = runPublicOperation([&](KXBRdbmsTran& tran) {
    // Every writer of pools or ranges holds the writers' lock before it reads: two
    // writers then validate one after the other, each against what the other committed
    // (pools never overlap, which a pool's own lock relies on). Allocations, releases and
    // usage queries never take it: they wait only for writers of their own pools.
    lockPoolsForWriting(tran, {copy.id});
    if (poolExists(tran, copy.id)) KXB_THROW_ERROR(IPPoolCode::kPoolExists, copy.id.toString());
    if (copy.ranges.isSpecified()) normalizeRanges(copy.ranges.get());
    validatePool(tran, copy);
    savePool(tran, copy);  // its free ranges not built yet: whoever holds it next builds them
  });
  if (rc != 0) return rc;
  // The free ranges in a transaction of their own, holding the new pool only: the writers'
  // row is held for the overlap check, not for the build (seconds over a /8 full of old
  // leases). A build that fails is left to the pool's next holder; the pool is there.
  runPublicOperation([&](KXBRdbmsTran& tran) {
    if (const std::optional<LockedPool> locked = lockPool(tran, copy.id); locked && !locked->freeKnown)
      rebuildFreeRangesLocked(tran, copy.id);
  });
  return 0;
}

int KXBIPPoolMLocal::setIPPool(const KXBIPPool& pool) {
  KXBIPPool copy = pool;
  if (!copy.id.isValid()) return processException(KXBException(IPPoolCode::kInvalidParameters, "Invalid IP pool id"));
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockPoolsForWriting(tran, {copy.id});  // as createIPPool
    if (copy.ranges.isSpecified()) normalizeRanges(copy.ranges.get());
    KXBIPPool stored = loadPool(tran, copy.id);
    const compressed_set before = loadRangeSet(tran, copy.id);
    // Only other pools count: the pool's own stored ranges are about to be replaced.
    validatePool(tran, copy, {copy.id});
    stored.name = copy.name;
    stored.description = copy.description;
    stored.netmask = copy.netmask;
    stored.gateway = copy.gateway;
    if (copy.dns.isSpecified()) stored.dns = copy.dns;
    if (copy.disabled.isSpecified()) stored.disabled = copy.disabled;
    // In place: deleting the BaseObject row would cascade away whatever else hangs off
    // the pool's object (rights, tree children, other subsystems' rows).
    updatePool(tran, stored);
    if (copy.ranges.isSpecified()) {
      replaceRanges(tran, stored.id, copy.ranges.get());
      // Only the addresses that come or go: those that stay keep their free rows.
      compressed_set after, added, removed;
      rangesToSet(after, copy.ranges.get());
      added = after;
      removed = before;
      for (const range& r : before.ranges()) added.erase(r);
      for (const range& r : after.ranges()) removed.erase(r);
      changeFreeRangesLocked(tran, stored.id, added, removed);
    }
    if (copy.bindings.isSpecified()) {
      IPPoolBinding binding;
      ASDeleter(*tran, binding).Where(binding.Attr(binding.pool) == guidToRDBMSGuid(stored.id)).Execute();
      saveBindings(tran, stored.id, copy.bindings.get());
    }
  });
}

int KXBIPPoolMLocal::destroyIPPool(const KXBGUIDList& ids) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockPoolsForWriting(tran, ids);  // as createIPPool
    for (const KXBGUID& id : ids) {
      checkPoolExists(tran, id);
      // Nothing is rebuilt: the pool's free rows go with it (cascade), its leases stay
      // (they name it until a pool that takes their addresses over makes them its own).
      forgetPoolNotes(tran, id);
      destroyPool(tran, id);
    }
  });
}

int KXBIPPoolMLocal::listIPPool(KXBIPPoolList* pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", pools != nullptr)) return IPPoolCode::kInvalidParameters;
  return runPublicOperation([&](KXBRdbmsTran& tran) { listPools(tran, *pools, ids, objectIds); });
}

int KXBIPPoolMLocal::addIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockPoolsForWriting(tran, {pool});
    changeRangesLocked(tran, RangeOperation::Add, pool, KXBGUID(), ranges);
  });
}

int KXBIPPoolMLocal::delIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockPoolsForWriting(tran, {pool});
    changeRangesLocked(tran, RangeOperation::Delete, pool, KXBGUID(), ranges);
  });
}

int KXBIPPoolMLocal::sliceIPPoolRange(const KXBGUID& pool, const KXBGUID& destination, const KXBIPRangeList& ranges) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockPoolsForWriting(tran, {pool, destination});
    changeRangesLocked(tran, RangeOperation::Slice, pool, destination, ranges);
  });
}

std::int64_t KXBIPPoolMLocal::leaseSeconds(const KXBAllocateIPParams& params) const {
  if (params.leaseTime != 0) return params.leaseTime;
  return defaultLeaseSeconds_ != 0 ? defaultLeaseSeconds_ : kDefaultLeaseSeconds;
}

namespace {

// Refuses a request that is out of bounds before any pool is looked at.
void checkAllocationRequest(const KXBAllocateIPParams& params, std::int64_t seconds) {
  if (params.count < 0 || params.count > IPPoolCode::kMaxAllocationCount) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "count of requested IP addresses must lie between 0 and " +
                                                        intToStr(IPPoolCode::kMaxAllocationCount));
  }
  if (seconds < 0 || seconds > IPPoolCode::kMaxLeaseSeconds) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "lease time must lie between 1 and " + intToStr(IPPoolCode::kMaxLeaseSeconds) + " seconds");
  }
  if (params.count != 0 && !params.addresses.empty() &&
      params.addresses.size() != static_cast<std::size_t>(params.count)) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "count of requested IP addresses does not equal of ip address list size");
  }
}

}  // namespace

int KXBIPPoolMLocal::allocateIP(KXBIPPoolAllocationList* allocations, const KXBAllocateIPParams& params) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", allocations != nullptr)) return IPPoolCode::kInvalidParameters;
  const std::size_t before = allocations->size();
  const std::int64_t seconds = leaseSeconds(params);
  try {
    checkAllocationRequest(params, seconds);
    // The usual request, the lowest address of a named pool, in one round trip.
    if (params.poolId.isValid() && params.addresses.empty() && params.count <= 1 &&
        leaseLowestAtOnce(params.poolId, seconds, *allocations))
      return 0;
    // ... and without a named pool: the lowest address of the first candidate, whose
    // choice is one statement (no lock, whatever the number of pools); a first candidate
    // with nothing to give at once leaves it to the general way.
    if (!params.poolId.isValid() && !params.deviceId.isValid() && params.addresses.empty() && params.count <= 1) {
      std::optional<KXBGUID> first;
      if (params.objectIds.empty()) {
        first = firstUnboundPool();
      } else {
        std::vector<KXBGUID> candidates;
        const int rc = runPublicOperation([&](KXBRdbmsTran& tran) {
          candidates.clear();
          getPoolsForAllocation(tran, candidates, params, true);
        });
        if (rc != 0) return rc;
        if (!candidates.empty()) first = candidates.front();
      }
      if (first && leaseLowestAtOnce(*first, seconds, *allocations)) return 0;
    }
  } catch (const KXBException& e) {
    return processException(e);
  } catch (const AException& e) {
    // A deadlock's victim, or a connection the server dropped while it was idle: the
    // general way runs in a new transaction, on a new connection, and retries deadlocks.
    // Not inside a caller's transaction: the server rolled that back whole, and what ran
    // after it would commit statement by statement.
    const bool retryable = e.code() == kDeadlockError || ASSession::IsConnectionLoss(e.code());
    if (!retryable || KXBRdbmsTran::inScopeOnThisThread()) {
      if (e.code() == kLockWaitTimeout) {
        try {
          throwBusy(e);
        } catch (const KXBException& busy) {
          return processException(busy);
        }
      }
      onRdbmsError(e);
      return IPPoolCode::kInternal;
    }
  }
  return runPublicOperation(
      [&](KXBRdbmsTran& tran) {
        compressed_set wanted;
        addressesToSet(wanted, params.addresses);
        int remaining = std::max(params.count, 1);
        auto allocateFrom = [&](const LockedPool& locked) {
          if (wanted.empty()) {
            allocateLowestLocked(tran, locked, remaining, seconds, *allocations);
          } else {
            allocateWantedLocked(tran, locked, wanted, remaining, seconds, *allocations);
          }
        };
        if (params.poolId.isValid()) {
          // The explicit pool is the only candidate: its lock is all the allocation needs.
          const std::optional<LockedPool> locked = lockPool(tran, params.poolId);
          if (!locked) KXB_THROW_ERROR(IPPoolCode::kNoPool, params.poolId.toString());
          if (locked->pool.disabled.get()) KXB_THROW_ERROR(IPPoolCode::kPoolDisabled, params.poolId.toString());
          allocateFrom(*locked);
        } else {
          // The candidates are read without a lock, and only the pool being leased from
          // is locked, when the allocation gets to it: a pool destroyed or disabled
          // meanwhile is passed over.
          std::vector<KXBGUID> candidates;
          getPoolsForAllocation(tran, candidates, params, true);
          for (const KXBGUID& pool : candidates) {
            if (remaining == 0) break;
            const std::optional<LockedPool> locked = lockPool(tran, pool);
            if (locked && !locked->pool.disabled.get()) allocateFrom(*locked);
          }
        }
        if (remaining > 0)
          KXB_THROW_ERROR(IPPoolCode::kNoFreeAddresses, "Can't allocate " + intToStr(remaining) + " IP address(es)");
      },
      [&] { allocations->erase(allocations->begin() + static_cast<std::ptrdiff_t>(before), allocations->end()); });
}

int KXBIPPoolMLocal::releaseIP(const std::vector<std::string>& addresses) {
  std::vector<KXBIPv6> parsed;
  for (const std::string& text : addresses) {
    KXBIPv6 address;
    if (!KXBIPv6::parse(text, address))
      return processException(KXBException(IPPoolCode::kInvalidParameters, "invalid ip address: " + text));
    parsed.push_back(address);
  }
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    // The pools of the addresses, locked; once locked, looked up again: a range a writer
    // moved while this waited belongs to the pool it moved to.
    KXBGUIDList locked;
    for (int round = 0; round < 8; ++round) {
      KXBGUIDList missing;
      for (const KXBGUID& pool : poolsOfAddresses(tran, parsed))
        if (locked.count(pool) == 0) missing.insert(pool);
      if (missing.empty()) break;
      lockPools(tran, missing);
      locked.insert(missing.begin(), missing.end());
    }
    // Settled first, so that a lease that ended, or whose address got configured, is gone.
    for (const KXBGUID& pool : locked)
      if (const std::optional<LockedPool> one = lockPool(tran, pool)) settlePoolLocked(tran, *one);
    releaseLeasesLocked(tran, parsed);
  });
}

int KXBIPPoolMLocal::getIPPoolUsage(KXBIPPoolUsageList* usages, const KXBGUIDList& ids, const KXBIPRange&,
                                    bool details) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", usages != nullptr)) return IPPoolCode::kInvalidParameters;
  KXBGUIDList pools = ids;
  if (pools.empty()) {
    const int rc = runPublicOperation([&](KXBRdbmsTran& tran) { pools = poolIds(tran); });
    if (rc != 0) return rc;
  }
  // One pool at a time, each in a transaction of its own: counting a big pool holds that
  // pool only, never the others it reports.
  for (const KXBGUID& id : pools) {
    KXBIPPoolUsage usage;
    const int rc = runPublicOperation([&](KXBRdbmsTran& tran) {
      if (const std::optional<LockedPool> locked = lockPool(tran, id)) settlePoolLocked(tran, *locked);
      usage = KXBIPPoolUsage();
      usage.id = id;
      std::vector<KXBIPPoolAllocationItem> items;
      loadUsageItems(tran, items, id);
      usage.total = loadRangeSet(tran, id).count();
      KXB_THROW_IF_FALSE(usage.total >= items.size(), IPPoolCode::kInternal,
                         "number of used IP addresses more than IP pool size");
      usage.free = usage.total - items.size();
      if (details) usage.items = std::move(items);
    });
    if (rc != 0) return rc;
    usages->push_back(std::move(usage));
  }
  return 0;
}

void KXBIPPoolMLocal::findIPPool(KXBRdbmsTran&, KXBGUID& pool, const KXBAllocateIPParams& params) {
  if (!params.poolId.isValid()) KXB_THROW_ERROR(IPPoolCode::kNotImplemented, "automatic pool binding");
  pool = params.poolId;
}

}  // namespace KXB

