// Locks, the pool's own ended leases and noted addresses settled into its free ranges,
// and allocation and release of leases.
#include "kxb/ippool/PoolLeases.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>

#include "FreeRanges.h"
#include "PoolRows.h"
#include "SqlBatch.h"
#include "kxb/Clock.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBRdbmsSelfCommitting.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/ippool/PoolRanges.h"
#include "schema/ippools/IPPool.h"
#include "schema/mirror/IPAddress.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace KXB::ippool {

namespace {

std::time_t nowSeconds() { return Clock::clock::to_time_t(Clock::now()); }

// A set of single addresses, built sorted (inserting in random order would move the set's
// tail for each).
compressed_set setOf(std::vector<KXBIPv6Math> addresses) {
  std::sort(addresses.begin(), addresses.end());
  compressed_set set;
  for (const KXBIPv6Math& a : addresses) set.insert(a);
  return set;
}

// Writes the lease row of a for pool; false (nothing written) when a is leased already,
// by a lease the free ranges did not know of.
bool insertLease(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a, std::int64_t seconds) {
  ASInt64 low, high;
  ipToNumericPair(*a, low, high);
  const ASTime until(static_cast<std::time_t>(nowSeconds() + seconds));
  const ASVStr text(IPv6Format::IPv4Compatible::format(*a));
  const ASGuid id(guidToRDBMSGuid(pool));
  // Not INSERT IGNORE: that would take a deadlock, after which the server has rolled the
  // transaction back, for a duplicate, and the statements after it would commit alone.
  constexpr unsigned int kDuplicateKey = 1062;
  try {
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip, pool) VALUES (?, ?, ?, ?, ?)",
                  {low, until, high, text, id});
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

// Deletes the leases of the addresses (by key, a few statements).
void deleteLeases(KXBRdbmsTran& tran, const std::vector<KXBIPv6Math>& addresses) {
  executeBatched(
      tran, "DELETE FROM IPPoolTempLease WHERE ", "(ipHigh = ? AND ipLow = ?)", " OR ", "", addresses.size(),
      [](BoundValues&) {},
      [&](std::size_t i, BoundValues& v) {
        const IPv6Format::Numeric n(*addresses[i]);
        v.int64(static_cast<long long>(n.high()));
        v.int64(static_cast<long long>(n.low()));
      });
}

// What an allocation reads of a locked pool: whether it must be settled first (leases of
// others to take over, addresses noted), its lowest free row with whether that row's first
// address is configured after all, and the lowest of its own ended leases, whose address
// is free again. Index probes and, when leases of the pool have ended, a few range reads
// of its leases' indexes (IPPoolLowestEndedLease): the cost does not grow with the pool's
// size, fill or configured addresses, nor with what other pools hold.
struct PoolState {
  bool unsettled = false;
  std::optional<FreeRow> lowest;
  bool lowestConfigured = false;
  std::optional<KXBIPv6Math> lowestEnded;
};

// The lowest address among the pool's ended leases below `below` (nothing: anywhere).
std::optional<KXBIPv6Math> lowestEndedLeaseLocked(KXBRdbmsTran& tran, const ASGuid& id, const ASTime& now,
                                                  const std::optional<KXBIPv6Math>& below) {
  ASGuid belowKey;
  if (below) belowKey = ASGuid(addressKey(*below));
  ASGuid key;
  ASCursor cursor(*tran, "SELECT IPPoolLowestEndedLease(?, ?, ?)", {&id, &now, &belowKey}, {&key});
  if (!cursor.Fetch() || key.IsNull()) return std::nullopt;
  return addressFromKey(key.Get());
}

PoolState readPoolStateLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  const ASTime now(nowSeconds());
  ASInt unsettled, anyEnded;
  PoolState state;
  {
    ASCursor cursor(*tran,
                    "SELECT IFNULL(p.foreignLeaseEnd < ?, 0) "
                    "OR EXISTS (SELECT 1 FROM IPPoolAddressChange c WHERE c.pool = p.id), "
                    "EXISTS (SELECT 1 FROM IPPoolTempLease l WHERE l.pool = p.id AND l.endDate < ?) "
                    "FROM IPPool p WHERE p.id = ?",
                    {&now, &now, &id}, {&unsettled, &anyEnded});
    if (!cursor.Fetch()) return state;
    state.unsettled = unsettled.Get() != 0;
  }
  {
    ASInt configured;
    ASGuid start, end;
    ASCursor cursor(*tran,
                    "SELECT f.startKey, f.endKey, "
                    "EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = f.startHigh AND a.low = f.startLow) "
                    "FROM IPPoolFree f WHERE f.pool = ? ORDER BY f.endKey LIMIT 1",
                    {&id}, {&start, &end, &configured});
    if (cursor.Fetch()) {
      state.lowest = FreeRow{addressFromKey(start.Get()), addressFromKey(end.Get())};
      state.lowestConfigured = configured.Get() != 0;
    }
  }
  if (anyEnded.Get() != 0)
    state.lowestEnded =
        lowestEndedLeaseLocked(tran, id, now, state.lowest ? std::optional(state.lowest->start) : std::nullopt);
  return state;
}

// Settles the pool when its state asks for it; returns the state to go on from.
PoolState preparePoolLocked(KXBRdbmsTran& tran, const LockedPool& locked) {
  PoolState state = readPoolStateLocked(tran, locked.pool.id);
  if (!state.unsettled && locked.freeKnown) return state;
  settlePoolLocked(tran, locked);
  return readPoolStateLocked(tran, locked.pool.id);
}

// Whether the pool's ranges hold a (ranges never overlap: the range that starts at or
// below a decides).
bool poolHolds(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const ASGuid key(addressKey(a)), id(guidToRDBMSGuid(pool));
  ASInt holds;
  ASCursor cursor(*tran,
                  "SELECT pool = ? AND endKey >= ? FROM IPPoolRange WHERE startKey <= ? ORDER BY startKey DESC LIMIT 1",
                  {&id, &key, &key}, {&holds});
  return cursor.Fetch() && holds.Get() != 0;
}

// Gives the ended lease of a, which names the pool, to a new lease of `seconds`: its row is
// kept, with the new end. False when a cannot be leased: a configured address (its lease
// ends now) or one the pool no longer holds (the lease is left to whoever holds it, as
// another pool's).
bool takeOverEndedLeaseLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a, std::int64_t seconds) {
  ASInt64 low, high;
  ipToNumericPair(*a, low, high);
  if (isConfigured(tran, a)) {
    tran->Execute("DELETE FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ?", {high, low});
    return false;
  }
  if (!poolHolds(tran, pool, a)) {
    tran->Execute("UPDATE IPPoolTempLease SET pool = NULL WHERE ipHigh = ? AND ipLow = ?", {high, low});
    return false;
  }
  const ASTime now(nowSeconds()), until(static_cast<std::time_t>(nowSeconds() + seconds));
  const ASVStr text(IPv6Format::IPv4Compatible::format(*a));
  const ASGuid id(guidToRDBMSGuid(pool));
  return tran->Execute("UPDATE IPPoolTempLease SET endDate = ?, ip = ? WHERE ipHigh = ? AND ipLow = ? AND pool = ? "
                       "AND endDate < ?",
                       {until, text, high, low, id, now}) == 1;
}

// Whether a has an ended lease naming the pool.
bool hasEndedLeaseLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  ASInt64 low, high;
  ipToNumericPair(*a, low, high);
  const ASGuid id(guidToRDBMSGuid(pool));
  const ASTime now(nowSeconds());
  ASInt one;
  ASCursor cursor(*tran, "SELECT 1 FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ? AND pool = ? AND endDate < ?",
                  {&high, &low, &id, &now}, {&one});
  return cursor.Fetch();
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

// Ends up to `limit` of the pool's own leases whose time is up, those that ended first
// first: one read of an index range of the pool's, their deletion in a few statements, and
// their addresses become free (unless configured). A lease of an address the pool no
// longer holds is left alone: the pool that took the range over knows it by its end
// (foreignLeaseEnd), makes it its own and ends it then. Returns how many were looked at.
std::size_t endEndedLeasesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& ranges,
                                 std::size_t limit) {
  const ASGuid id(guidToRDBMSGuid(pool));
  const ASTime now(nowSeconds());
  const ASInt64 most(static_cast<long long>(limit));
  std::vector<KXBIPv6Math> ended, elsewhere;
  {
    ASInt64 low, high;
    ASCursor cursor(*tran, "SELECT ipLow, ipHigh FROM IPPoolTempLease WHERE pool = ? AND endDate < ? ORDER BY endDate LIMIT ?",
                    {&id, &now, &most}, {&low, &high});
    while (cursor.Fetch()) {
      const KXBIPv6Math a = addressFromHalves(low.Get(), high.Get());
      (ranges.intersects(range(a, a)) ? ended : elsewhere).push_back(a);
    }
  }
  // Named by no pool from now on, so that they no longer count as this pool's ended ones.
  executeBatched(
      tran, "UPDATE IPPoolTempLease SET pool = NULL WHERE ", "(ipHigh = ? AND ipLow = ?)", " OR ", "",
      elsewhere.size(), [](BoundValues&) {},
      [&](std::size_t i, BoundValues& v) {
        const IPv6Format::Numeric n(*elsewhere[i]);
        v.int64(static_cast<long long>(n.high()));
        v.int64(static_cast<long long>(n.low()));
      });
  if (ended.empty()) return elsewhere.size();
  const std::size_t looked = ended.size() + elsewhere.size();
  deleteLeases(tran, ended);
  compressed_set freed = setOf(std::move(ended));
  const compressed_set configured = configuredAmong(tran, freed);
  for (const range& r : configured.ranges()) freed.erase(r);
  applyFreeChangesLocked(tran, pool, freed, {});
  return looked;
}

// Looks again at every address noted for the pool: a few statements, however many. A
// configured address may stay inside a free row: whoever reaches it there checks it
// (configured addresses are never leased), which spares a row split per configured
// address; its lease, if any, ends now.
void settleNotesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& ranges) {
  const ASGuid id(guidToRDBMSGuid(pool));
  std::vector<long long> ids;
  std::vector<KXBIPv6Math> leased, free, leasedAndConfigured;
  bool elsewhere = false;
  {
    ASInt64 rowId, low, high;
    ASInt isConfigured, isLeased;
    ASCursor cursor(*tran,
                    "SELECT c.id, c.low, c.high, "
                    "EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = c.high AND a.low = c.low), "
                    "EXISTS (SELECT 1 FROM IPPoolTempLease l WHERE l.ipHigh = c.high AND l.ipLow = c.low) "
                    "FROM IPPoolAddressChange c WHERE c.pool = ?",
                    {&id}, {&rowId, &low, &high, &isConfigured, &isLeased});
    while (cursor.Fetch()) {
      const KXBIPv6Math a = addressFromHalves(low.Get(), high.Get());
      if (!ranges.intersects(range(a, a))) {
        elsewhere = true;
        continue;
      }
      ids.push_back(rowId.Get());
      if (isConfigured.Get() != 0) {
        if (isLeased.Get() != 0) leasedAndConfigured.push_back(a);  // a lease ends once its address is configured
      } else {
        (isLeased.Get() != 0 ? leased : free).push_back(a);
      }
    }
  }
  if (elsewhere) handOnNotesLocked(tran, pool);
  if (ids.empty()) return;
  deleteLeases(tran, leasedAndConfigured);
  applyFreeChangesLocked(tran, pool, setOf(std::move(free)), setOf(std::move(leased)));
  // Exactly the rows read, by runs of consecutive ids (notes written together are numbered
  // together): a few statements, where one per id list of a few thousand took most of the
  // time of a big settling.
  std::sort(ids.begin(), ids.end());
  std::vector<std::pair<long long, long long>> runs;
  for (const long long rowId : ids) {
    if (!runs.empty() && runs.back().second + 1 == rowId) {
      runs.back().second = rowId;
    } else {
      runs.emplace_back(rowId, rowId);
    }
  }
  executeBatched(
      tran, "DELETE FROM IPPoolAddressChange WHERE ", "id BETWEEN ? AND ?", " OR ", "", runs.size(),
      [](BoundValues&) {},
      [&](std::size_t i, BoundValues& v) {
        v.int64(runs[i].first);
        v.int64(runs[i].second);
      });
}

}  // namespace

// ---- locks ----------------------------------------------------------------------------------

std::optional<LockedPool> lockPool(KXBRdbmsTran& tran, const KXBGUID& pool) { return readLockedPool(tran, pool); }

void lockPools(KXBRdbmsTran& tran, const KXBGUIDList& pools) {
  for (const KXBGUID& pool : pools) {  // a set: ascending, the order every holder of several uses
    const ASGuid id(guidToRDBMSGuid(pool));
    tran->Execute("SELECT id FROM IPPool WHERE id = ? FOR UPDATE", {id});
  }
}

KXBGUIDList poolsOfAddresses(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses) {
  KXBGUIDList pools;
  for (const KXBIPv6& address : addresses) {
    const KXBIPv6Math a(address);
    const ASGuid key(addressKey(a));
    ASGuid pool, endKey;
    ASCursor cursor(*tran, "SELECT pool, endKey FROM IPPoolRange WHERE startKey <= ? ORDER BY startKey DESC LIMIT 1",
                    {&key}, {&pool, &endKey});
    if (cursor.Fetch() && !(addressFromKey(endKey.Get()) < a)) pools.insert(rdbmsGuidToGuid(pool.Get()));
  }
  return pools;
}

void lockPoolsForWriting(KXBRdbmsTran& tran, const KXBGUIDList& pools) {
  // The writers' row first: a writer never holds a pool while it waits for another writer.
  tran->Execute("SELECT id FROM IPPoolLeaseLock WHERE id = 1 FOR UPDATE");
  lockPools(tran, pools);
}

// ---- settling ------------------------------------------------------------------------------

compressed_set settlePoolLocked(KXBRdbmsTran& tran, const LockedPool& locked) {
  const KXBGUID& pool = locked.pool.id;
  if (!locked.freeKnown) rebuildFreeRangesLocked(tran, pool);
  const compressed_set ranges = loadRangeSet(tran, pool);
  // Leases of the pool's addresses that still name another pool, the first of which has
  // ended: the pool's from now on (rare: a range that came with leases on it).
  bool foreignEnded = false;
  {
    const ASGuid id(guidToRDBMSGuid(pool));
    const ASTime now(nowSeconds());
    ASInt due;
    ASCursor cursor(*tran, "SELECT foreignLeaseEnd < ? FROM IPPool WHERE id = ?", {&now, &id}, {&due});
    foreignEnded = cursor.Fetch() && due.IsNotNull() && due.Get() != 0;
  }
  if (foreignEnded) claimForeignLeasesLocked(tran, pool, ranges);
  settleNotesLocked(tran, pool, ranges);
  return ranges;
}

int sweepEndedLeases(std::size_t budget, const std::function<bool()>& keepGoing, std::size_t& ended) {
  // One transaction, which holds its pool: small enough to take a few milliseconds on a
  // loaded machine with every commit written to disk (an allocation waiting for the pool
  // gets it at the commit), large enough to end a tick's budget in a fraction of a second.
  // A batch of 2,000 held a pool 0.17-0.92 s at a load of 30 on 8 cores.
  constexpr std::size_t kBatch = 100;
  ended = 0;
  std::vector<KXBGUID> pools;
  std::vector<std::optional<Guid>> strays;  // what leases name that is no pool (NULL: nothing)
  int rc = runPublicOperation([&](KXBRdbmsTran& tran) {
    pools.clear();
    strays.clear();
    const ASTime now(nowSeconds());
    {
      // Pools with ended leases of their own, or leases of others to make their own: one
      // probe a pool, for its earliest end. (The server runs an EXISTS with the end as a
      // condition as a walk of the pool's entries until an ended one turns up: all of
      // them, every tick, in a pool of live leases.)
      ASGuid id;
      ASCursor cursor(*tran,
                      "SELECT p.id FROM IPPool p WHERE p.foreignLeaseEnd < ? "
                      "OR (SELECT l.endDate FROM IPPoolTempLease l FORCE INDEX (IPPoolTempLease_poolEnd) WHERE l.pool = p.id "
                      "ORDER BY l.endDate LIMIT 1) < ?",
                      {&now, &now}, {&id});
      while (cursor.Fetch()) pools.push_back(rdbmsGuidToGuid(id.Get()));
    }
    // Leases that name no pool (NULL, or a pool destroyed while they ran): one probe per
    // value the leases name, not a read of every lease.
    {
      ASInt unnamed;
      ASCursor cursor(*tran, "SELECT EXISTS (SELECT 1 FROM IPPoolTempLease WHERE pool IS NULL)", {}, {&unnamed});
      if (cursor.Fetch() && unnamed.Get() != 0) strays.push_back(std::nullopt);
    }
    for (ASGuid after;;) {
      ASGuid gone;
      ASCursor next(*tran, "SELECT IPPoolNextGoneLeaseOwner(?)", {&after}, {&gone});
      if (!next.Fetch() || gone.IsNull()) break;
      strays.push_back(gone.Get());
      after = gone;
    }
  });
  for (const KXBGUID& pool : pools) {
    for (std::size_t looked = kBatch; rc == 0 && looked == kBatch && ended < budget && keepGoing();) {
      rc = runPublicOperation([&](KXBRdbmsTran& tran) {
        looked = 0;
        if (const std::optional<LockedPool> locked = lockPool(tran, pool)) {
          looked = endEndedLeasesLocked(tran, pool, settlePoolLocked(tran, *locked), std::min(kBatch, budget - ended));
        }
      });
      ended += looked;
    }
  }
  // Ended leases of addresses no pool holds (a pool destroyed, or a range dropped, while
  // they ran) have no free range to go back to. The writers' row keeps a range from coming
  // to them meanwhile; a lease whose address a pool holds is that pool's to take over.
  for (const std::optional<Guid>& stray : strays) {
    for (std::uint64_t deleted = kBatch; rc == 0 && deleted == kBatch && ended < budget && keepGoing();) {
      rc = runPublicOperation([&](KXBRdbmsTran& tran) {
        lockPoolsForWriting(tran, {});
        const ASTime now(nowSeconds());
        const ASInt64 most(static_cast<long long>(std::min(kBatch, budget - ended)));
        const std::string sql = "DELETE FROM IPPoolTempLease WHERE " +
                                std::string(stray ? "pool = ?" : "pool IS NULL") +
                                " AND endDate < ? AND IPPoolOfAddress(leaseKey) IS NULL LIMIT ?";
        if (stray) {
          const ASGuid id(*stray);
          deleted = tran->Execute(sql, {id, now, most});
        } else {
          deleted = tran->Execute(sql, {now, most});
        }
      });
      ended += deleted;
    }
  }
  return rc;
}

void rebuildFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("DELETE FROM IPPoolFree WHERE pool = ?", {id});
  // A fresh build looks at every address: what was noted for the pool is known then.
  tran->Execute("DELETE FROM IPPoolAddressChange WHERE pool = ?", {id});
  changeFreeRangesLocked(tran, pool, loadRangeSet(tran, pool), {});
  tran->Execute("UPDATE IPPool SET freeKnown = 1 WHERE id = ?", {id});
}

void changeFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& added,
                            const compressed_set& removed) {
  applyFreeChangesLocked(tran, pool, {}, removed);
  for (const range& r : added.ranges()) applyFreeChangesLocked(tran, pool, takeOverRangeLocked(tran, pool, r), {});
}

void forgetPoolNotes(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("DELETE FROM IPPoolAddressChange WHERE pool = ?", {id});
}

// ---- allocation and release ----------------------------------------------------------------

void allocateLowestLocked(KXBRdbmsTran& tran, const LockedPool& locked, int& remaining, std::int64_t seconds,
                          KXBIPPoolAllocationList& allocations) {
  if (remaining <= 0) return;
  const KXBGUID& pool = locked.pool.id;
  for (PoolState state = preparePoolLocked(tran, locked); state.lowest || state.lowestEnded;) {
    // An ended lease below the lowest free row: its address comes first. (None lies inside
    // the row: a leased address is in no free row.)
    if (state.lowestEnded && (!state.lowest || *state.lowestEnded < state.lowest->start)) {
      if (takeOverEndedLeaseLocked(tran, pool, *state.lowestEnded, seconds)) {
        appendAllocation(allocations, locked.pool, *state.lowestEnded);
        if (--remaining == 0) return;
      }
      state = readPoolStateLocked(tran, pool);
      continue;
    }
    const FreeRow& row = *state.lowest;
    if (state.lowestConfigured) {  // configured after the row was written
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
      if (insertLease(tran, pool, a, seconds)) {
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
    if (!freeRowHoldingLocked(tran, pool, a)) {
      // Not free, but maybe held by one of the pool's ended leases.
      if (hasEndedLeaseLocked(tran, pool, a) && takeOverEndedLeaseLocked(tran, pool, a, seconds)) {
        appendAllocation(allocations, locked.pool, a);
        --remaining;
      }
      continue;
    }
    if (!isConfigured(tran, a) && insertLease(tran, pool, a, seconds)) {
      appendAllocation(allocations, locked.pool, a);
      --remaining;
    }
    markUsedLocked(tran, pool, a);
  }
}

void releaseLeasesLocked(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses) {
  const ASTime now(nowSeconds());
  std::vector<KXBIPv6Math> released;
  for (const KXBIPv6& address : addresses) {
    ASInt64 low, high;
    ipToNumericPair(address, low, high);
    // An ended lease is gone already, whether or not its pool has looked at it yet.
    if (tran->Execute("DELETE FROM IPPoolTempLease WHERE ipHigh = ? AND ipLow = ? AND endDate >= ?",
                      {high, low, now}) != 1)
      KXB_THROW_ERROR(IPPoolCode::kNoObject, "can't release ip address :" + address.toString());
    released.emplace_back(address);
  }
  compressed_set freed = setOf(std::move(released));
  const compressed_set configured = configuredAmong(tran, freed);
  for (const range& r : configured.ranges()) freed.erase(r);
  std::vector<KXBIPv6> texts;
  for (auto it = freed.begin_item(); it != freed.end_item(); ++it) texts.push_back(**it);
  for (const KXBGUID& pool : poolsOfAddresses(tran, texts)) {
    compressed_set mine = freed;
    mine* loadRangeSet(tran, pool);
    applyFreeChangesLocked(tran, pool, mine, {});
  }
}

std::optional<KXBIPv6Math> lowestFreeAddressLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const std::optional<FreeRow> row = lowestFreeRowLocked(tran, pool);
  if (!row) return std::nullopt;
  return row->start;
}

}  // namespace KXB::ippool
