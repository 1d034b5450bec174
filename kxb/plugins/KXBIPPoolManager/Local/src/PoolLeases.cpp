// Locks, the clean-up of ended leases, the settling of noted addresses into the free
// ranges, and allocation and release of leases.
#include "kxb/ippool/PoolLeases.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "FreeRanges.h"
#include "PoolRows.h"
#include "kxb/Clock.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBRdbmsSelfCommitting.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/ippool/PoolRanges.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace KXB::ippool {

namespace {

std::time_t nowSeconds() { return Clock::clock::to_time_t(Clock::now()); }

// Writes the lease row of a; false (nothing written) when a is leased already, by a
// lease the free ranges did not know of.
bool insertLease(KXBRdbmsTran& tran, const KXBIPv6Math& a, std::int64_t seconds) {
  IPPoolTempLease lease;
  ipToNumericPair(*a, lease.ipLow, lease.ipHigh);
  lease.endDate = static_cast<std::time_t>(nowSeconds() + seconds);
  lease.ip = IPv6Format::IPv4Compatible::format(*a);
  // Not INSERT IGNORE: that would take a deadlock, after which the server has rolled the
  // transaction back, for a duplicate, and the statements after it would commit alone.
  constexpr unsigned int kDuplicateKey = 1062;
  try {
    tran->Insert(lease);
  } catch (const AException& e) {
    if (e.code() != kDuplicateKey) throw;
    return false;  // only the statement was undone
  }
  return true;
}

void appendAllocation(KXBIPPoolAllocationList& allocations, const KXBIPPool& pool, const KXBIPv6Math& a) {
  KXBIPPoolAllocation allocation(pool);
  allocation.address = IPv6Format::IPv4Compatible::format(*a);
  allocations.push_back(std::move(allocation));
}

bool isConfigured(KXBRdbmsTran& tran, const KXBIPv6Math& a) {
  IPAddress row;
  const IPv6Format::Numeric n(*a);
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.low)}).Where(row.Attr(row.high) == static_cast<long long>(n.high()) &&
                                                    row.Attr(row.low) == static_cast<long long>(n.low()));
  return cursor.Fetch();
}

// The configured addresses of r.
compressed_set configuredIn(KXBRdbmsTran& tran, const range& r) {
  compressed_set out;
  IPAddress row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.low), row.Attr(row.high)}).Where(configuredInRangeCondition(row, r));
  while (cursor.Fetch())
    if (row.low.IsNotNull()) out.insert(KXBIPv6Math(ipFromNumericPair(row.low, row.high)));
  return out;
}

// What an allocation reads of a locked pool: whether leases have ended or addresses of the
// pool were noted (then the pool is settled first), and its lowest free row with whether
// that row's first address is configured after all. Every part is one index probe, so
// the read costs the same whatever the pool's size, fill or configured addresses.
struct PoolState {
  bool expired = false;
  bool noted = false;
  std::optional<FreeRow> lowest;
  bool lowestConfigured = false;
};

PoolState readPoolStateLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  const ASTime now(nowSeconds());
  ASInt expired, noted, configured;
  ASGuid start, end;
  PoolState state;
  {
    ASCursor cursor(*tran,
                    "SELECT f.startKey, f.endKey, "
                    "EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = f.startHigh AND a.low = f.startLow), "
                    "EXISTS (SELECT 1 FROM IPPoolTempLease WHERE endDate < ?), "
                    "EXISTS (SELECT 1 FROM IPPoolAddressChange c WHERE c.pool = f.pool) "
                    "FROM IPPoolFree f WHERE f.pool = ? ORDER BY f.endKey LIMIT 1",
                    {&now, &id}, {&start, &end, &configured, &expired, &noted});
    if (cursor.Fetch()) {
      state.lowest = FreeRow{addressFromKey(start.Get()), addressFromKey(end.Get())};
      state.lowestConfigured = configured.Get() != 0;
      state.expired = expired.Get() != 0;
      state.noted = noted.Get() != 0;
      return state;
    }
  }
  // No free row: ended leases or notes may still free some.
  ASCursor cursor(*tran,
                  "SELECT EXISTS (SELECT 1 FROM IPPoolTempLease WHERE endDate < ?), "
                  "EXISTS (SELECT 1 FROM IPPoolAddressChange c WHERE c.pool = ?)",
                  {&now, &id}, {&expired, &noted});
  if (cursor.Fetch()) {
    state.expired = expired.Get() != 0;
    state.noted = noted.Get() != 0;
  }
  return state;
}

// Cleans up and settles the pool when its state asks for it; returns the state to go on
// from.
PoolState preparePoolLocked(KXBRdbmsTran& tran, const LockedPool& locked) {
  PoolState state = readPoolStateLocked(tran, locked.pool.id);
  if (!state.expired && !state.noted && locked.freeKnown) return state;
  if (state.expired) cleanExpiredLeases(tran);
  settlePoolLocked(tran, locked.pool.id, locked.freeKnown);
  return readPoolStateLocked(tran, locked.pool.id);
}

std::optional<LockedPool> readLockedPool(KXBRdbmsTran& tran, const KXBGUID& pool) {
  IPPool row;
  ASInt freeKnown;
  std::vector<ASValue*> targets;
  for (std::size_t i = 0; i < IPPool::domain().Size(); ++i) targets.push_back(&row.Value(i));
  targets.push_back(&freeKnown);
  const ASGuid id(guidToRDBMSGuid(pool));
  ASCursor cursor(*tran,
                  "SELECT id, netmask, gatewayLow, dns1Low, dns2Low, disabled, gatewayHigh, dns1High, dns2High, "
                  "freeKnown FROM IPPool WHERE id = ? FOR UPDATE",
                  {&id}, targets);
  if (!cursor.Fetch()) return std::nullopt;
  LockedPool locked;
  ipPoolFromRecord(locked.pool, row);
  locked.freeKnown = freeKnown.Get() != 0;
  return locked;
}

// Notes that name the pool for an address its ranges no longer hold (a range that moved
// while the address was being noted) go to the pool that holds it now, or away when none
// does.
void handOnNotesLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("UPDATE IPPoolAddressChange c SET c.pool = IPPoolOfAddress(c.address) WHERE c.pool = ?", {id});
  tran->Execute("DELETE FROM IPPoolAddressChange WHERE pool IS NULL");
}

// Deletes the noted rows of the pool's addresses; a range writer's rebuild starts afresh.
void forgetNotedAddressesLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute(
      "DELETE c FROM IPPoolAddressChange c JOIN IPPoolRange r ON c.address BETWEEN r.startKey AND r.endKey "
      "WHERE r.pool = ?",
      {id});
  handOnNotesLocked(tran, pool);
}

}  // namespace

// ---- locks ----------------------------------------------------------------------------------

std::optional<LockedPool> lockPool(KXBRdbmsTran& tran, const KXBGUID& pool) { return readLockedPool(tran, pool); }

KXBGUIDList lockAllPools(KXBRdbmsTran& tran) {
  KXBGUIDList pools;
  ASGuid id;
  ASCursor cursor(*tran, "SELECT id FROM IPPool ORDER BY id FOR UPDATE", {}, {&id});
  while (cursor.Fetch()) pools.insert(rdbmsGuidToGuid(id.Get()));
  return pools;
}

void lockPools(KXBRdbmsTran& tran, const KXBGUIDList& pools) {
  for (const KXBGUID& pool : pools) {  // a set: ascending, the order every holder of several uses
    const ASGuid id(guidToRDBMSGuid(pool));
    tran->Execute("SELECT id FROM IPPool WHERE id = ? FOR UPDATE", {id});
  }
}

KXBGUIDList lockPoolsOfAddresses(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses) {
  // The writers' row shared: no range moves until the end, and a writer, who takes it
  // before any pool, never holds a pool this waits for.
  tran->Execute("SELECT id FROM IPPoolLeaseLock WHERE id = 1 LOCK IN SHARE MODE");
  // Locking reads of one table each: a plain read (or a subquery, which the server may read
  // plainly) would fix the snapshot before the pools' locks.
  KXBGUIDList pools;
  for (const KXBIPv6& address : addresses) {
    const KXBIPv6Math a(address);
    const ASGuid key(addressKey(a));
    ASGuid pool, endKey;
    ASCursor cursor(*tran,
                    "SELECT pool, endKey FROM IPPoolRange WHERE startKey <= ? ORDER BY startKey DESC LIMIT 1 "
                    "LOCK IN SHARE MODE",
                    {&key}, {&pool, &endKey});
    if (cursor.Fetch() && !(addressFromKey(endKey.Get()) < a)) pools.insert(rdbmsGuidToGuid(pool.Get()));
  }
  lockPools(tran, pools);
  return pools;
}

void lockPoolsForWriting(KXBRdbmsTran& tran) {
  // One statement: the writers' row, then every pool row in key order (and the gaps
  // between them, so no pool appears meanwhile). The writers' row keeps two writers
  // apart even when there is no pool at all.
  tran->Execute("SELECT k.id FROM IPPoolLeaseLock k LEFT JOIN IPPool p ON TRUE WHERE k.id = 1 FOR UPDATE");
}

// ---- clean-up and settling -----------------------------------------------------------------

void cleanExpiredLeases(KXBRdbmsTran& tran) {
  const ASTime now(nowSeconds());
  std::vector<std::pair<long long, long long>> ended;
  {
    ASInt64 low, high;
    ASCursor cursor(*tran, "SELECT ipLow, ipHigh FROM IPPoolTempLease WHERE endDate < ? ORDER BY endDate",
                    {&now}, {&low, &high});
    while (cursor.Fetch()) ended.emplace_back(low.Get(), high.Get());
  }
  // One row at a time by its key: a range delete would lock the gaps of the end-date
  // index, where other pools' allocations insert their leases.
  for (const auto& [lowValue, highValue] : ended) {
    const ASInt64 low(lowValue), high(highValue);
    tran->Execute("DELETE FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ? AND endDate < ?", {high, low, now});
  }
}

void rebuildFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const compressed_set ranges = loadRangeSet(tran, pool);
  compressed_set free = ranges;
  for (const range& r : ranges.ranges()) {
    const compressed_set configured = configuredIn(tran, r);
    for (const range& used : configured.ranges()) free.erase(used);
    IPPoolTempLease lease;
    ASCursor cursor(*tran);
    cursor.Filter().Project({lease.Attr(lease.ipLow), lease.Attr(lease.ipHigh)}).Where(
        leasedInRangeCondition(lease, r));
    while (cursor.Fetch()) free.erase(range(KXBIPv6Math(ipFromNumericPair(lease.ipLow, lease.ipHigh)),
                                            KXBIPv6Math(ipFromNumericPair(lease.ipLow, lease.ipHigh))));
  }
  replaceFreeRowsLocked(tran, pool, free);
  forgetNotedAddressesLocked(tran, pool);
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("UPDATE IPPool SET freeKnown = 1 WHERE id = ?", {id});
}

void settlePoolLocked(KXBRdbmsTran& tran, const KXBGUID& pool, bool freeKnown) {
  if (!freeKnown) return rebuildFreeRangesLocked(tran, pool);
  const ASGuid id(guidToRDBMSGuid(pool));
  // Ending the lease of a configured address notes it again: the second pass finds it
  // used and without a lease, and changes nothing.
  for (int pass = 0; pass < 3; ++pass) {
    struct Noted {
      bool configured = false;
      bool leased = false;
      long long low = 0, high = 0;
    };
    std::map<KXBIPv6Math, Noted> addresses;
    std::vector<long long> ids;
    bool elsewhere = false;
    {
      ASInt64 rowId, low, high;
      ASInt inPool, configured, leased;
      ASCursor cursor(*tran,
                      "SELECT c.id, c.low, c.high, "
                      "EXISTS (SELECT 1 FROM IPPoolRange r WHERE r.pool = c.pool AND r.startKey <= c.address "
                      "AND r.endKey >= c.address), "
                      "EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = c.high AND a.low = c.low), "
                      "EXISTS (SELECT 1 FROM IPPoolTempLease l WHERE l.ipHigh = c.high AND l.ipLow = c.low) "
                      "FROM IPPoolAddressChange c WHERE c.pool = ?",
                      {&id}, {&rowId, &low, &high, &inPool, &configured, &leased});
      while (cursor.Fetch()) {
        if (inPool.Get() == 0) {
          elsewhere = true;
          continue;
        }
        ids.push_back(rowId.Get());
        addresses[KXBIPv6Math(ipFromNumericPair(low, high))] =
            Noted{configured.Get() != 0, leased.Get() != 0, low.Get(), high.Get()};
      }
    }
    if (elsewhere) handOnNotesLocked(tran, pool);
    if (ids.empty()) return;
    bool endedLeases = false;
    for (const auto& [address, noted] : addresses) {
      if (noted.configured && noted.leased) {
        // A lease ends once its very address is configured.
        const ASInt64 low(noted.low), high(noted.high);
        tran->Execute("DELETE FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ?", {high, low});
        endedLeases = true;
      }
      if (noted.configured || noted.leased) {
        markUsedLocked(tran, pool, address);
      } else {
        markFreeLocked(tran, pool, address);
      }
    }
    for (long long value : ids) {
      const ASInt64 rowId(value);
      tran->Execute("DELETE FROM IPPoolAddressChange WHERE id = ?", {rowId});
    }
    if (!endedLeases) return;
  }
}

// ---- allocation and release ----------------------------------------------------------------

void allocateLowestLocked(KXBRdbmsTran& tran, const LockedPool& locked, int& remaining, std::int64_t seconds,
                          KXBIPPoolAllocationList& allocations) {
  if (remaining <= 0) return;
  const KXBGUID& pool = locked.pool.id;
  for (PoolState state = preparePoolLocked(tran, locked); state.lowest;) {
    const FreeRow& row = *state.lowest;
    if (state.lowestConfigured) {  // configured behind the noting's back (a range written meanwhile)
      shrinkFreeRowLocked(tran, pool, row, 1);
      state = readPoolStateLocked(tran, pool);
      continue;
    }
    // The first `wanted` addresses of the row; those after the first are checked in one read.
    const unsigned __int128 size = row.end - row.start;  // one less than the row's size
    const unsigned __int128 wanted = std::min<unsigned __int128>(static_cast<unsigned __int128>(remaining) - 1, size);
    compressed_set configured;
    if (wanted > 0) configured = configuredIn(tran, range(++KXBIPv6Math(row.start),
                                                          KXBIPv6Math::fromNumber(row.start.number() + wanted)));
    unsigned __int128 taken = 0;
    for (KXBIPv6Math a = row.start; taken <= wanted && remaining > 0; ++a) {
      if (configured.intersects(range(a, a))) break;  // the next pass drops it from the row
      if (insertLease(tran, a, seconds)) {
        appendAllocation(allocations, locked.pool, a);
        --remaining;
      }
      ++taken;
    }
    shrinkFreeRowLocked(tran, pool, row, taken);
    if (remaining == 0) return;
    state = readPoolStateLocked(tran, pool);
  }
}

bool leaseLowestAtOnce(const KXBGUID& pool, std::int64_t seconds, KXBIPPoolAllocationList& allocations) {
  const ASGuid id(guidToRDBMSGuid(pool));
  const std::time_t now = nowSeconds();
  const ASTime at(now), until(static_cast<std::time_t>(now + seconds));
  IPPool row;
  ASGuid key;
  std::vector<ASValue*> targets{&key};
  for (std::size_t i = 0; i < IPPool::domain().Size(); ++i) targets.push_back(&row.Value(i));
  bool leased = false;
  runSelfCommitting([&](KXBRdbms& db) {
    ASCursor cursor(db, "CALL IPPoolLeaseLowest(?, ?, ?)", {&id, &at, &until}, targets);
    // Read to the end: the call commits after its row, and a failed commit comes last.
    for (leased = false; cursor.Fetch();) leased = true;
  });
  if (!leased) return false;
  KXBIPPool data;
  ipPoolFromRecord(data, row);
  appendAllocation(allocations, data, addressFromKey(key.Get()));
  return true;
}

void allocateWantedLocked(KXBRdbmsTran& tran, const LockedPool& locked, const compressed_set& wanted,
                          int& remaining, std::int64_t seconds, KXBIPPoolAllocationList& allocations) {
  if (remaining <= 0) return;
  const KXBGUID& pool = locked.pool.id;
  preparePoolLocked(tran, locked);
  for (auto it = wanted.begin_item(); it != wanted.end_item() && remaining > 0; ++it) {
    const KXBIPv6Math a = *it;
    if (!freeRowHoldingLocked(tran, pool, a)) continue;
    if (!isConfigured(tran, a) && insertLease(tran, a, seconds)) {
      appendAllocation(allocations, locked.pool, a);
      --remaining;
    }
    markUsedLocked(tran, pool, a);
  }
}

void releaseLeaseLocked(KXBRdbmsTran& tran, const KXBIPv6& address) {
  IPPoolTempLease lease;
  ipToNumericPair(address, lease.ipLow, lease.ipHigh);
  if (tran->Execute("DELETE FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ?", {lease.ipHigh, lease.ipLow}) != 1)
    KXB_THROW_ERROR(IPPoolCode::kNoObject, "can't release ip address :" + address.toString());
}

std::optional<KXBIPv6Math> lowestFreeAddressLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const std::optional<FreeRow> row = lowestFreeRowLocked(tran, pool);
  if (!row) return std::nullopt;
  return row->start;
}

}  // namespace KXB::ippool
