// KXBIPPoolMLocal: temporary leases: allocation, release and the clean-up of ended leases.
#include <chrono>
#include <ctime>
#include <optional>

#include "PoolRows.h"
#include "kxb/Clock.h"
#include "kxb/Debug.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASTime.h"

namespace KXB {

namespace {

std::time_t nowSeconds() { return Clock::clock::to_time_t(Clock::now()); }

constexpr unsigned int kDeadlock = 1213;  // ER_LOCK_DEADLOCK: the server rolled the transaction back

}  // namespace

void KXBIPPoolMLocal::lockLeases(KXBRdbmsTran& tran) {
  // One statement: the global row, then every pool row in key order (and the gaps
  // between them, so no pool appears meanwhile). The global row keeps two exclusive
  // holders apart even when there is no pool at all.
  tran->Execute("SELECT k.id FROM IPPoolLeaseLock k LEFT JOIN IPPool p ON TRUE WHERE k.id = 1 FOR UPDATE");
}

void KXBIPPoolMLocal::lockPoolLeases(KXBRdbmsTran& tran, const KXBGUID& pool) {
  // A single row, and taken first: an exclusive holder waiting for it holds no lock the
  // pool's holder will ask for, so the two never wait for each other in a circle.
  IPPool row;
  row.id = guidToRDBMSGuid(pool);
  tran->Execute("SELECT id FROM IPPool WHERE id = ? FOR UPDATE", {row.id});
}

void KXBIPPoolMLocal::findEndingLeases(KXBRdbmsTran& tran, compressed_set& ending, const ASTime& now) {
  auto note = [&ending](const ASInt64& low, const ASInt64& high) {
    ending.insert(KXBIPv6Math(ipFromNumericPair(low, high)));
  };
  {
    // A lease ends once its very address is configured: both halves of one IPAddress row,
    // never the low half of one address with the high half of another.
    IPPoolTempLease lease;
    IPAddress configured;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({lease.Attr(lease.ipLow), lease.Attr(lease.ipHigh)})
        .Where(configured.Attr(configured.low) == lease.Attr(lease.ipLow) &&
               configured.Attr(configured.high) == lease.Attr(lease.ipHigh));
    while (cursor.Fetch()) note(lease.ipLow, lease.ipHigh);
  }
  IPPoolTempLease lease;
  ASCursor cursor(*tran);
  cursor.Filter().Project({lease.Attr(lease.ipLow), lease.Attr(lease.ipHigh)}).Where(lease.Attr(lease.endDate) < now);
  while (cursor.Fetch()) note(lease.ipLow, lease.ipHigh);
}

void KXBIPPoolMLocal::cleanDeadAllocations(KXBRdbmsTran& tran) {
  // The leases about to end are read first, so that the allocation hints above them come
  // down. Every lease is read so once, when it ends.
  compressed_set ending;
  const ASTime now(nowSeconds());
  findEndingLeases(tran, ending, now);
  if (ending.empty()) return;
  tran->Execute("DELETE l FROM IPPoolTempLease l JOIN IPAddress a ON a.low = l.ipLow AND a.high = l.ipHigh");
  tran->Execute("DELETE FROM IPPoolTempLease WHERE endDate < ?", {now});
  lowerAllocationHints(tran, ending);
}

void KXBIPPoolMLocal::allocateIP(KXBRdbmsTran& tran, const KXBIPv6& address, std::int64_t seconds) {
  IPPoolTempLease lease;
  ipToNumericPair(address, lease.ipLow, lease.ipHigh);
  lease.endDate = static_cast<std::time_t>(nowSeconds() + seconds);
  lease.ip = IPv6Format::IPv4Compatible::format(address);
  tran->Insert(lease);
}

void KXBIPPoolMLocal::releaseIP(KXBRdbmsTran& tran, const KXBIPv6& address) {
  IPPoolTempLease lease;
  const IPv6Format::Numeric n(address);
  const std::uint64_t deleted = ASDeleter(*tran, lease)
                                    .Where(lease.Attr(lease.ipLow) == static_cast<long long>(n.low()) &&
                                           lease.Attr(lease.ipHigh) == static_cast<long long>(n.high()))
                                    .Execute();
  if (deleted != 1) KXB_THROW_ERROR(IPPoolCode::kNoObject, "can't release ip address :" + address.toString());
  compressed_set freed;
  freed.insert(KXBIPv6Math(address));
  lowerAllocationHints(tran, freed);
}

void KXBIPPoolMLocal::loadConfiguredAddresses(KXBRdbmsTran& tran, compressed_set& configured, const range& r) {
  IPAddress row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.low), row.Attr(row.high)}).Where(
      configuredInRangeCondition(row, r));
  while (cursor.Fetch())
    if (row.low.IsNotNull()) configured.insert(KXBIPv6Math(ipFromNumericPair(row.low, row.high)));
}

void KXBIPPoolMLocal::loadLeasedAddresses(KXBRdbmsTran& tran, compressed_set& leased, const range& r) {
  IPPoolTempLease lease;
  ASCursor cursor(*tran);
  cursor.Filter().Project({lease.Attr(lease.ipLow), lease.Attr(lease.ipHigh)}).Where(
      leasedInRangeCondition(lease, r));
  while (cursor.Fetch()) leased.insert(KXBIPv6Math(ipFromNumericPair(lease.ipLow, lease.ipHigh)));
}

void KXBIPPoolMLocal::loadUsedAddresses(KXBRdbmsTran& tran, compressed_set& used, const range& r) {
  loadConfiguredAddresses(tran, used, r);
  loadLeasedAddresses(tran, used, r);
}

void KXBIPPoolMLocal::loadUsedAddresses(KXBRdbmsTran& tran, compressed_set& used, const KXBGUID& pool) {
  compressed_set ranges;
  loadInternalList(tran, ranges, pool);
  for (const range& r : ranges.ranges()) loadUsedAddresses(tran, used, r);
}

void KXBIPPoolMLocal::findFreeIpAddressList(KXBRdbmsTran& tran, compressed_set& free, const KXBGUID& pool) {
  compressed_set ranges;
  loadInternalList(tran, ranges, pool);
  compressed_set used;
  for (const range& r : ranges.ranges()) loadUsedAddresses(tran, used, r);
  addRange(free, ranges);
  delRange(free, used);
}

int KXBIPPoolMLocal::releaseIP(const std::vector<std::string>& addresses) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);
    cleanDeadAllocations(tran);
    for (const std::string& text : addresses) {
      KXBIPv6 address;
      if (!KXBIPv6::parse(text, address))
        KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "invalid ip address: " + text);
      releaseIP(tran, address);
    }
  });
}

int KXBIPPoolMLocal::allocateIP(KXBIPPoolAllocationList* allocations, const KXBAllocateIPParams& params) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", allocations != nullptr)) return IPPoolCode::kInvalidParameters;
  if (params.poolId.isValid()) {
    // An explicit pool is the only candidate, so the pool's own lock is enough unless a
    // lease must be cleaned up (that touches every pool): then, or should two pools'
    // allocations deadlock after all, it runs again under the exclusive lock, nothing of
    // the first try kept.
    const std::size_t before = allocations->size();
    bool exclusive = false;
    const int rc = runPublicOperation([&](KXBRdbmsTran& tran) {
      if (!tran.isOutermost()) {
        exclusive = true;  // a caller's transaction: its locks and snapshot are its own
        return;
      }
      try {
        lockPoolLeases(tran, params.poolId);
        exclusive = !allocateLocked(tran, *allocations, params, false);
      } catch (const AException& e) {
        if (e.code() != kDeadlock) throw;
        exclusive = true;
      }
      if (exclusive) allocations->erase(allocations->begin() + static_cast<std::ptrdiff_t>(before), allocations->end());
    });
    if (!exclusive) return rc;
  }
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);
    allocateLocked(tran, *allocations, params, true);
  });
}

bool KXBIPPoolMLocal::allocateLocked(KXBRdbmsTran& tran, KXBIPPoolAllocationList& allocations,
                                     const KXBAllocateIPParams& params, bool mayClean) const {
  const std::int64_t seconds =
      params.leaseTime != 0 ? params.leaseTime : (defaultLeaseSeconds_ != 0 ? defaultLeaseSeconds_ : kDefaultLeaseSeconds);
  if (params.count < 0 || params.count > IPPoolCode::kMaxAllocationCount) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "count of requested IP addresses must lie between 0 and " +
                                                        intToStr(IPPoolCode::kMaxAllocationCount));
  }
  if (seconds < 0 || seconds > IPPoolCode::kMaxLeaseSeconds) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "lease time must lie between 1 and " + intToStr(IPPoolCode::kMaxLeaseSeconds) + " seconds");
  }
  if (mayClean) {
    cleanDeadAllocations(tran);
  } else {
    compressed_set ending;
    findEndingLeases(tran, ending, ASTime(nowSeconds()));
    if (!ending.empty()) return false;
  }
  if (params.count != 0 && !params.addresses.empty() &&
      params.addresses.size() != static_cast<std::size_t>(params.count)) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "count of requested IP addresses does not equal of ip address list size");
  }
  compressed_set wanted;
  rangesToInternalRangesList(wanted, params.addresses);
  std::vector<KXBGUID> candidates;
  if (params.poolId.isValid() && wanted.empty()) {
    candidates.push_back(params.poolId);  // allocateLowest refuses it when missing or disabled
  } else {
    getPoolsForAllocation(tran, candidates, params, true);
  }
  int remaining = std::max(params.count, 1);
  for (const KXBGUID& pool : candidates) {
    if (remaining == 0) break;
    if (wanted.empty()) {
      allocateLowest(tran, pool, remaining, seconds, allocations);
      continue;
    }
    compressed_set free;
    findFreeIpAddressList(tran, free, pool);
    free* wanted;
    if (free.empty()) continue;
    KXBIPPool record;
    listIPPool(tran, record, pool);
    for (auto it = free.begin_item(); it != free.end_item() && remaining > 0; ++it) {
      KXBIPPoolAllocation allocation(record);
      allocation.address = IPv6Format::IPv4Compatible::format(**it);
      allocations.push_back(std::move(allocation));
      allocateIP(tran, **it, seconds);
      --remaining;
    }
  }
  if (remaining > 0) KXB_THROW_ERROR(IPPoolCode::kNoFreeAddresses, "Can't allocate " + intToStr(remaining) + " IP address(es)");
  return true;
}

}  // namespace KXB
