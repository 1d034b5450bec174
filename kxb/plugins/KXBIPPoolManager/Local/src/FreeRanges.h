// The free ranges of one pool (table IPPoolFree): disjoint, each as a row keyed by its
// end. Every function requires the pool's lock (PoolLeases.h) and reads plainly: the
// lock was taken before the transaction's first plain read, so its snapshot holds what
// every earlier holder wrote. Internal to the library.
#pragma once

#include <optional>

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
// a is no longer free / is free again (nothing when it already was).
void markUsedLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a);
void markFreeLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a);
// Replaces the pool's rows by the ranges of free.
void replaceFreeRowsLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& free);

}  // namespace ippool
}  // namespace KXB
