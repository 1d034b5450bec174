// Locks, leases and free ranges of the IP pool library.
//
// Lock rules. A pool's IPPool row is its lock: its free ranges (IPPoolFree) and its leases
// (IPPoolTempLease rows naming it) are written only by a transaction holding it. A function
// named ...Locked requires the caller to hold the lock of every pool it names. The public
// operations read committed data (not a snapshot), so whatever they read after taking a
// lock holds what the lock's previous holder wrote. Who locks what:
//   - an allocation from a named pool: that pool;
//   - an allocation without a named pool: nothing while it reads the candidates (a few
//     statements), then each candidate it leases from, when it gets to it;
//   - a release: the pools whose ranges hold its addresses (looked up again once locked,
//     in case a range moved meanwhile);
//   - a usage query: each pool it reports, one after another, each in a transaction of
//     its own;
//   - a writer of pools or ranges: the writers' row (IPPoolLeaseLock, so that two writers
//     check overlaps one after the other, each seeing what the other committed) and the
//     pools it changes.
// A request deals only with its own pools' noted addresses, set-based; an ended lease's
// address is free to an allocation of its pool, which takes the lease's row over, and the
// leases nobody takes over are ended by sweepEndedLeases, outside any request.
// Holders of several pools lock them in ascending id order, but an allocation without a
// named pool takes its candidates in their order: a deadlock the server breaks then is run
// again (runPublicOperation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolMBase.h"
#include "kxb/KXBIPPoolAllocation.h"
#include "kxb/KXBIPPoolUsage.h"
#include "kxb/compressed_set.h"

namespace KXB {

class KXBRdbmsTran;

namespace ippool {

// A locked pool: its network data and disabled flag, and whether its free ranges were
// built.
struct LockedPool {
  KXBIPPool pool;
  bool freeKnown = false;
};

// Locks one pool; nothing when there is no such pool.
std::optional<LockedPool> lockPool(KXBRdbmsTran& tran, const KXBGUID& pool);
// Locks the given pools that exist, in id order.
void lockPools(KXBRdbmsTran& tran, const KXBGUIDList& pools);
// The pools whose ranges hold one of the addresses (no lock).
KXBGUIDList poolsOfAddresses(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses);
// The writers' lock: the writers' row, then the given pools.
void lockPoolsForWriting(KXBRdbmsTran& tran, const KXBGUIDList& pools);

// Brings the pool's free ranges up to date: builds them when they were never built, makes
// leases of others on its addresses its own once the first of them has ended, and looks
// again at each address noted for the pool (a configured address is never leased, and its
// lease ends; an address neither leased nor configured is free). Set-based: a few
// statements however many there are. Ended leases are not its work: an allocation takes
// their addresses as free ones, and sweepEndedLeases ends the rest. Returns the pool's
// ranges, which it read.
compressed_set settlePoolLocked(KXBRdbmsTran& tran, const LockedPool& pool);
// Ends leases whose time is up, outside any request and a small batch per transaction
// (each holding one pool for a few milliseconds): every pool's own (their addresses become free
// unless configured), then those of addresses no pool holds. Stops after `budget` leases or
// once keepGoing() is false; `ended` tells how many. 0, or the code of a database failure
// (its text the last error).
int sweepEndedLeases(std::size_t budget, const std::function<bool()>& keepGoing, std::size_t& ended);
// Builds the pool's free ranges from its ranges, leases and configured addresses.
void rebuildFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool);
// The pool's ranges changed: removed addresses leave its free ranges, added ones join
// them as far as no lease or configured address holds them (their leases become the
// pool's). Only the changed addresses are looked at.
void changeFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& added,
                            const compressed_set& removed);
// Forgets what was noted for a pool that is being destroyed.
void forgetPoolNotes(KXBRdbmsTran& tran, const KXBGUID& pool);

// Leases the lowest free addresses of a settled pool (at most remaining, which it
// lowers) and appends their records.
void allocateLowestLocked(KXBRdbmsTran& tran, const LockedPool& pool, int& remaining, std::int64_t seconds,
                          KXBIPPoolAllocationList& allocations);
// The usual allocation of one address from a named pool in one round trip: in a
// transaction of its own (or the thread's, when one is open), locks the pool and, when it
// needs no settling and its lowest free address is free indeed, leases that address and
// appends its record (true). False: nothing leased, the pool's lock given up (unless the
// thread's transaction holds it), and the caller goes the general way (which also refuses
// a missing or disabled pool). Throws AException when the database fails.
bool leaseLowestAtOnce(const KXBGUID& pool, std::int64_t seconds, KXBIPPoolAllocationList& allocations);
// Leases the free addresses of wanted that a settled pool holds, lowest first.
void allocateWantedLocked(KXBRdbmsTran& tran, const LockedPool& pool, const compressed_set& wanted, int& remaining,
                          std::int64_t seconds, KXBIPPoolAllocationList& allocations);
// Ends the live leases of the addresses, which must lie in the locked pools; 10307 for the
// first one without a live lease. Their addresses become free in the pool that holds them
// unless they are configured.
void releaseLeasesLocked(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses);
// The lowest free address of a pool, if any.
std::optional<KXBIPv6Math> lowestFreeAddressLocked(KXBRdbmsTran& tran, const KXBGUID& pool);

// Usage items of a pool: its configured addresses (seconds left 0), then its leases.
void loadUsageItems(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items, const KXBGUID& pool);

}  // namespace ippool
}  // namespace KXB
