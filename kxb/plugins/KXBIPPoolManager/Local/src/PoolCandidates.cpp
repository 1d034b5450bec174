// The candidate pools of an allocation.
#include <set>

#include "PoolRows.h"
#include "kxb/ippool/PoolStore.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPoolBinding.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::ippool {

void getPoolsForAllocation(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBAllocateIPParams& params,
                           bool skipDisabled) {
  if (params.poolId.isValid()) {
    // Reading the disabled flag already refuses a pool that does not exist (10301).
    if (skipDisabled) {
      if (isPoolDisabled(tran, params.poolId)) KXB_THROW_ERROR(IPPoolCode::kPoolDisabled, params.poolId.toString());
    } else {
      checkPoolExists(tran, params.poolId);
    }
    pools.push_back(params.poolId);
    return;
  }
  if (params.deviceId.isValid()) KXB_THROW_ERROR(IPPoolCode::kNotImplemented, "selecting ip pool by network card");
  const std::size_t before = pools.size();
  for (const KXBGUID& object : params.objectIds) collectParentsBaseObject(tran, pools, object, skipDisabled);
  if (pools.size() > before) return;
  KXBIPPoolList all;
  loadPools(tran, all, poolIds(tran));
  for (const KXBIPPool& pool : all) {
    if (pool.bindings.isSpecified() && !pool.bindings->empty()) continue;
    if (skipDisabled && pool.disabled.get()) continue;
    pools.push_back(pool.id);
  }
}

void collectParentsBaseObject(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBGUID& object,
                              bool skipDisabled) {
  std::set<KXBGUID> seen;
  KXBGUID current = object;
  while (current.isValid() && seen.insert(current).second) {
    std::vector<KXBGUID> bound;
    {
      IPPoolBinding binding;
      ASCursor cursor(*tran);
      cursor.Filter().Project({binding.Attr(binding.pool)}).Where(binding.Attr(binding.object) ==
                                                                 guidToRDBMSGuid(current));
      while (cursor.Fetch()) bound.push_back(rdbmsGuidToGuid(binding.pool.Get()));
    }
    for (const KXBGUID& pool : bound)
      if (!skipDisabled || !isPoolDisabled(tran, pool)) pools.push_back(pool);
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.parent)}).Where(row.Attr(row.id) == guidToRDBMSGuid(current));
    current = cursor.Fetch() && row.parent.IsNotNull() ? rdbmsGuidToGuid(row.parent.Get()) : KXBGUID();
  }
}

}  // namespace KXB::ippool
