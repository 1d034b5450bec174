// The free ranges of one pool (table IPPoolFree): disjoint, each as a row keyed by its
// end. Every function requires the pool's lock (PoolLeases.h) and reads plainly: the
// lock was taken before the transaction's first plain read, so its snapshot holds what
// every earlier holder wrote. Internal to the library.
#pragma once

#include <optional>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBIPv6Math.h"
#include "kxb/compressed_set.h"

namespace KXB {

class KXBRdbmsTran;

namespace ippool {

struct FreeRow {
  KXBIPv6Math start;
  KXBIPv6Math end;
};

std::optional<FreeRow> lowestFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool);
// The row that holds a, if a is free.
std::optional<FreeRow> freeRowHoldingLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a);
// Takes the first `taken` addresses of row (all of them deletes it).
void shrinkFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const FreeRow& row, unsigned __int128 taken);
// a is no longer free (nothing when it already was not).
void markUsedLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a);

// ---- many addresses at once (FreeRangeChanges.cpp) ----------------------------------------
// The addresses of toFree become free and those of toUse used, in a few statements: the
// rows around them are read once, and only the rows that change are deleted and written.
// The caller gives only addresses of the pool's ranges.
void applyFreeChangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& toFree,
                            const compressed_set& toUse);
// The addresses of set that are configured on a device (a few statements whatever the set).
compressed_set configuredAmong(KXBRdbmsTran& tran, const compressed_set& set);
// r's free addresses: those that neither a lease nor a configured address holds, from the
// used ones read through their indexes a page at a time (no statement runs long, however
// full r is). Leases of r that name another pool (left by the
// pool that held r before) bring the pool's foreignLeaseEnd down to the earliest of their
// ends.
compressed_set takeOverRangeLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const range& r);
// Makes every lease of the pool's ranges name the pool; foreignLeaseEnd becomes NULL.
void claimForeignLeasesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& ranges);

}  // namespace ippool
}  // namespace KXB
