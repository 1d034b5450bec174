// The pool store of the IP pool library: pools as BaseObject and IPPool rows with their
// range and binding rows, and the choice of candidate pools of an allocation. Free
// functions over the caller's open transaction; failures are thrown as KXBException
// (codes of KXBIPPoolMCodes.h). They take no lock of their own: the public operations
// (KXBIPPoolMLocal) lock first (PoolLocks.h).
#pragma once

#include <optional>
#include <vector>

#include "kxb/KXBAllocateIPParams.h"
#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolMBase.h"

namespace KXB {

class KXBRdbmsTran;

namespace ippool {

bool poolExists(KXBRdbmsTran& tran, const KXBGUID& id);
// 10301 with the id as text when there is no such pool.
void checkPoolExists(KXBRdbmsTran& tran, const KXBGUID& id);
// The disabled flag; 10301 when there is no such pool.
bool isPoolDisabled(KXBRdbmsTran& tran, const KXBGUID& id);
// The type of a BaseObject row; 10307 when there is none.
int baseObjectType(KXBRdbmsTran& tran, const KXBGUID& object);
// Whether a pool may be bound to objects of this type.
bool isBindableObjectType(int type);

// Inserts the pool's BaseObject and IPPool rows, then its ranges and bindings when
// specified. The free ranges are the caller's (rebuildFreeRangesLocked).
void savePool(KXBRdbmsTran& tran, const KXBIPPool& pool);
// Rewrites the pool's BaseObject and IPPool rows in place (not its ranges or bindings).
void updatePool(KXBRdbmsTran& tran, const KXBIPPool& pool);
// The bindings and the BaseObject row (ranges and free ranges go with it); 10301 when
// there is no such pool.
void destroyPool(KXBRdbmsTran& tran, const KXBGUID& id);
// Checks each object (10307, 10305, 10306) and inserts one binding row per object.
void saveBindings(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBGUIDList& objects);

// Appends the pool's range rows / inserts its bound objects.
void loadRanges(KXBRdbmsTran& tran, KXBIPRangeList& ranges, const KXBGUID& pool);
void loadBindings(KXBRdbmsTran& tran, KXBGUIDList& objects, const KXBGUID& pool);
// Every pool id.
KXBGUIDList poolIds(KXBRdbmsTran& tran);
// One pool with its ranges and bindings; 10301 when there is none.
KXBIPPool loadPool(KXBRdbmsTran& tran, const KXBGUID& id);
// Appends the pools of ids, in id order.
void loadPools(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids);
// The listing's selection: every pool (no ids), the pools of ids, or the candidate pools
// of objectIds (disabled ones included); both sets given is 10309.
void listPools(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds);

// Writes the range rows of a pool: appended / replacing the pool's rows. The free ranges
// are the caller's (rebuildFreeRangesLocked).
void saveRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges);
void replaceRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges);

// Appends the candidate pools of an allocation in the order they are tried: the explicit
// pool (10311 when disabled and skipDisabled), else (10302 for a device id) the pools
// bound to the objects and their ancestors, else every pool without bindings.
void getPoolsForAllocation(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBAllocateIPParams& params,
                           bool skipDisabled);
// The first candidate of an allocation that names neither a pool, a device nor objects:
// the first enabled pool without bindings in identifier order, read in one statement
// outside any transaction (no lock); nothing when there is none.
std::optional<KXBGUID> firstUnboundPool();
// The pools bound to object and its ancestors, nearest first; a cycle in the tree ends
// the walk at the first object seen twice.
void collectParentsBaseObject(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBGUID& object,
                              bool skipDisabled);

}  // namespace ippool
}  // namespace KXB
