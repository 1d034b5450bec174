// The candidate pools of an allocation.
#include <set>

#include "PoolRows.h"
#include "kxb/ippool/PoolStore.h"
#include "kxb/KXBRdbmsSelfCommitting.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"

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
  // Every pool without bindings, in one statement whatever the number of pools (each
  // pool's rows read one by one cost an unnamed allocation three statements a pool).
  KXBGUIDList unbound;  // a set: identifier order
  ASGuid id;
  const ASInt skip(skipDisabled ? 1 : 0);
  ASCursor cursor(*tran,
                  "SELECT p.id FROM IPPool p WHERE NOT EXISTS (SELECT 1 FROM IPPoolBinding b WHERE b.pool = p.id) "
                  "AND (? = 0 OR p.disabled = 0)",
                  {&skip}, {&id});
  while (cursor.Fetch()) unbound.insert(rdbmsGuidToGuid(id.Get()));
  pools.insert(pools.end(), unbound.begin(), unbound.end());
}

std::optional<KXBGUID> firstUnboundPool() {
  // An id's bytes hold each half in the machine's byte order (RdbmsGuid.h): on a
  // little-endian machine candidateOrder holds them big-endian, which sorts as the
  // identifiers do, and its index gives the first candidate at once.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr const char* kIdOrder = "p.candidateOrder";
#else
  constexpr const char* kIdOrder = "p.id";
#endif
  std::optional<KXBGUID> first;
  runSelfCommitting([&](KXBRdbms& db) {
    ASGuid id;
    ASCursor cursor(db,
                    std::string("SELECT p.id FROM IPPool p WHERE p.disabled = 0 AND NOT EXISTS "
                                "(SELECT 1 FROM IPPoolBinding b WHERE b.pool = p.id) ORDER BY ") +
                        kIdOrder + " LIMIT 1",
                    {}, {&id});
    first.reset();
    if (cursor.Fetch()) first = rdbmsGuidToGuid(id.Get());
  });
  return first;
}

void collectParentsBaseObject(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBGUID& object,
                              bool skipDisabled) {
  std::set<KXBGUID> seen;
  KXBGUID current = object;
  while (current.isValid() && seen.insert(current).second) {
    {
      // The object's pools with their disabled flags in one statement (a binding's pool
      // always exists: the binding goes with it).
      const ASGuid objectId(guidToRDBMSGuid(current));
      ASGuid pool;
      ASInt disabled;
      ASCursor cursor(*tran,
                      "SELECT b.pool, p.disabled FROM IPPoolBinding b JOIN IPPool p ON p.id = b.pool "
                      "WHERE b.object = ? ORDER BY b.pool",
                      {&objectId}, {&pool, &disabled});
      while (cursor.Fetch())
        if (!skipDisabled || disabled.Get() == 0) pools.push_back(rdbmsGuidToGuid(pool.Get()));
    }
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.parent)}).Where(row.Attr(row.id) == guidToRDBMSGuid(current));
    current = cursor.Fetch() && row.parent.IsNotNull() ? rdbmsGuidToGuid(row.parent.Get()) : KXBGUID();
  }
}

}  // namespace KXB::ippool
