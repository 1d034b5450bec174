// Locks, leases and free ranges of the IP pool library.
//
// Lock rules. A pool's IPPool row is its lock: its free ranges (IPPoolFree) and the leases
// of its addresses are written only by a transaction holding it. A function named
// ...Locked requires the caller to hold the lock of every pool it names. Each public
// operation takes its locks with its first statements, before its first plain read, so
// that its snapshot holds everything the previous holder committed; locks are taken in
// ascending pool id order (one statement each), so two holders never wait in a circle:
//   - an allocation from a named pool: that pool (lockPool);
//   - a release: the writers' row shared, then the pools of its addresses
//     (lockPoolsOfAddresses);
//   - a usage query: the pools it reports (lockPools, or lockAllPools when it names none);
//   - everything else (allocations without a named pool, writers of pools and ranges):
//     the writers' row and every pool (lockPoolsForWriting), so they run one after
//     another.
// A writer takes the writers' row before any pool, so it never holds a pool while it waits
// for a holder of the shared writers' row, and holders of several pools lock them in
// ascending order: no two transactions wait for each other in a circle on pools.
// Leases of other pools may be deleted without their lock (expired ones, by any
// operation): a trigger then notes the address in IPPoolAddressChange, as it does for
// every configured address that comes or goes, and the pool's next holder settles it.
#pragma once

#include <cstdint>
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
// Locks every pool (and lets no new one in meanwhile); returns them.
KXBGUIDList lockAllPools(KXBRdbmsTran& tran);
// Locks the given pools that exist, in id order.
void lockPools(KXBRdbmsTran& tran, const KXBGUIDList& pools);
// Shares the writers' lock, then locks the pools whose ranges hold one of the addresses;
// returns them.
KXBGUIDList lockPoolsOfAddresses(KXBRdbmsTran& tran, const std::vector<KXBIPv6>& addresses);
// The writers' lock: the writers' row, then every pool.
void lockPoolsForWriting(KXBRdbmsTran& tran);

// Deletes every lease that ended before now, of any pool (an indexed read of the ended
// ones only); the trigger notes the addresses for their pools.
void cleanExpiredLeases(KXBRdbmsTran& tran);
// Brings the pool's free ranges up to date: builds them when they were never built, and
// looks again at each noted address of the pool (a configured address is used, and its
// lease ends; an address neither leased nor configured is free).
void settlePoolLocked(KXBRdbmsTran& tran, const KXBGUID& pool, bool freeKnown);
// Builds the pool's free ranges from its ranges, leases and configured addresses.
void rebuildFreeRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool);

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
// Deletes the lease of one address; 10307 when there is none.
void releaseLeaseLocked(KXBRdbmsTran& tran, const KXBIPv6& address);
// The lowest free address of a pool, if any.
std::optional<KXBIPv6Math> lowestFreeAddressLocked(KXBRdbmsTran& tran, const KXBGUID& pool);

// Usage items of a pool: its configured addresses (seconds left 0), then its leases.
void loadUsageItems(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items, const KXBGUID& pool);

}  // namespace ippool
}  // namespace KXB
