// The pool store: the rows of pools, ranges and bindings.
#include "kxb/ippool/PoolStore.h"

#include <algorithm>

#include "PoolRows.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/IPConvert.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolBinding.h"
#include "schema/ippools/IPPoolRange.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB::ippool {

namespace {

constexpr int kPoolObjectType = 7;

void addressToColumns(const KXBIPv6& address, ASInt64& low, ASInt64& high) { ipToNumericPair(address, low, high); }

// Fields missing from the pool become null, or 0 for disabled, and not "leave as it is", so a
// caller of updatePool has to pass a complete pool to keep them.
void poolToIPPoolRecord(const KXBIPPool& pool, IPPool& row) {
  row.id = guidToRDBMSGuid(pool.id);
  if (!pool.netmask.empty()) {
    std::uint32_t netmask = 0;
    if (!tryStrToIp(pool.netmask, netmask))
      KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "invalid netmask: " + pool.netmask);
    row.netmask = static_cast<long long>(netmask);
  } else {
    row.netmask.SetNull();
  }
  if (!pool.gateway.isAny()) {
    addressToColumns(pool.gateway, row.gatewayLow, row.gatewayHigh);
  } else {
    row.gatewayLow.SetNull();
    row.gatewayHigh.SetNull();
  }
  const std::vector<KXBIPv6>& dns = pool.dns.get();
  const bool withDns = pool.dns.isSpecified();
  if (withDns && !dns.empty()) {
    addressToColumns(dns[0], row.dns1Low, row.dns1High);
  } else {
    row.dns1Low.SetNull();
    row.dns1High.SetNull();
  }
  if (withDns && dns.size() > 1) {
    addressToColumns(dns[1], row.dns2Low, row.dns2High);
  } else {
    row.dns2Low.SetNull();
    row.dns2High.SetNull();
  }
  row.disabled = pool.disabled.isSpecified() && pool.disabled.get() ? 1 : 0;
}

void poolToBaseObjectRecord(const KXBIPPool& pool, BaseObject& row) {
  row.id = guidToRDBMSGuid(pool.id);
  row.type = kPoolObjectType;
  row.name = pool.name;
  row.description = pool.description;
}

void poolNameFromRecord(KXBIPPool& pool, const BaseObject& row) {
  pool.name = row.name.Get();
  pool.description = row.description.Get();
}

// A null netmask and a stored 0 both read as 0, meaning none. A loaded range can carry a netmask
// and an end together, a pair that normalizeRanges refuses as input.
KXBIPRange rangeFromRecord(const IPPoolRange& row) {
  KXBIPRange r;
  r.start = ipFromNumericPair(row.startLow, row.startHigh);
  r.end = ipFromNumericPair(row.endLow, row.endHigh);
  r.netmask = row.netmask.IsNotNull() ? static_cast<std::uint32_t>(row.netmask.Get()) : 0;
  return r;
}

void rangeToRecord(const KXBGUID& pool, const KXBIPRange& r, IPPoolRange& row) {
  row.pool = guidToRDBMSGuid(pool);
  ipToNumericPair(r.start, row.startLow, row.startHigh);
  ipToNumericPair(r.end, row.endLow, row.endHigh);
  row.netmask = static_cast<long long>(r.netmask);
}

}  // namespace

// Looks in IPPool and not in BaseObject, so the id of some other kind of object isn't taken for a
// pool.
bool poolExists(KXBRdbmsTran& tran, const KXBGUID& id) {
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  return cursor.Fetch();
}

void checkPoolExists(KXBRdbmsTran& tran, const KXBGUID& id) {
  if (!poolExists(tran, id)) KXB_THROW_ERROR(IPPoolCode::kNoPool, id.toString());
}

bool isPoolDisabled(KXBRdbmsTran& tran, const KXBGUID& id) {
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.disabled)}).Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kNoPool, id.toString());
  // A null flag counts as enabled. A missing pool has thrown by now, so false means that the pool
  // exists and isn't disabled.
  return row.disabled.IsNotNull() && row.disabled.Get() != 0;
}

int baseObjectType(KXBRdbmsTran& tran, const KXBGUID& object) {
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.type)}).Where(row.Attr(row.id) == guidToRDBMSGuid(object));
  if (!cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kNoObject, object.toString());
  return row.type.Get();
}

void destroyPool(KXBRdbmsTran& tran, const KXBGUID& id) {
  // Without this check the id of an object that isn't a pool would reach the BaseObject deletion
  // below and remove that object.
  checkPoolExists(tran, id);
  IPPoolBinding binding;
  // Bindings need a statement of their own, ahead of the deletion that takes the IPPool and
  // IPPoolRange rows along.
  ASDeleter(*tran, binding).Where(binding.Attr(binding.pool) == guidToRDBMSGuid(id)).Execute();
  BaseObject object;
  object.id = guidToRDBMSGuid(id);
  tran->Delete(object);  // the IPPool and IPPoolRange rows go with it
}

// Rows go in parent first: the IPPool row shares the id of the BaseObject row, and ranges and
// bindings refer to the pool. Overlaps and address families aren't checked here, so the ranges
// must have been through normalizeRanges and validatePool. A throw partway, for instance on a
// netmask text that can't be parsed, leaves the earlier inserts to be undone with the transaction.
void savePool(KXBRdbmsTran& tran, const KXBIPPool& pool) {
  BaseObject object;
  poolToBaseObjectRecord(pool, object);
  tran->Insert(object);
  IPPool row;
  poolToIPPoolRecord(pool, row);
  tran->Insert(row);
  if (pool.ranges.isSpecified()) saveRanges(tran, pool.id, pool.ranges.get());
  if (pool.bindings.isSpecified()) saveBindings(tran, pool.id, pool.bindings.get());
}

// Ranges and bindings carried by the pool are ignored; they are written through replaceRanges and
// saveBindings.
void updatePool(KXBRdbmsTran& tran, const KXBIPPool& pool) {
  BaseObject object;
  poolToBaseObjectRecord(pool, object);
  tran->Update(object);
  IPPool row;
  poolToIPPoolRecord(pool, row);
  tran->Update(row);
}

void saveBindings(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBGUIDList& objects) {
  // Objects are handled one by one, so when a later one is refused the bindings of the earlier
  // ones are already inserted. All-or-nothing depends on the transaction being rolled back.
  for (const KXBGUID& object : objects) {
    const int type = baseObjectType(tran, object);
    if (!isBindableObjectType(type)) {
      KXB_THROW_ERROR(IPPoolCode::kBindingType,
                      "IP pool can't be bound to object " + object.toString() + " with type " + intToStr(type));
    }
    IPPoolBinding binding;
    BaseObject bound;
    ASCursor cursor(*tran);
    // BaseObject is joined in only for the error: a hit means the binding exists and brings the
    // object's name along.
    cursor.Filter()
        .Project({bound.Attr(bound.name)})
        .Where(binding.Attr(binding.pool) == guidToRDBMSGuid(pool) &&
               binding.Attr(binding.object) == guidToRDBMSGuid(object) &&
               bound.Attr(bound.id) == binding.Attr(binding.object));
    if (cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kBindingExists, bound.name.Get());
    binding.pool = guidToRDBMSGuid(pool);
    binding.object = guidToRDBMSGuid(object);
    tran->Insert(binding);
  }
}

void loadRanges(KXBRdbmsTran& tran, KXBIPRangeList& ranges, const KXBGUID& pool) {
  IPPoolRange row;
  ASCursor cursor(*tran, row);
  // No order is asked for, so the ranges are appended as the database returns them; rangesToSet
  // builds the same set from any order.
  cursor.Filter().Where(row.Attr(row.pool) == guidToRDBMSGuid(pool));
  while (cursor.Fetch()) ranges.push_back(rangeFromRecord(row));
}

void loadBindings(KXBRdbmsTran& tran, KXBGUIDList& objects, const KXBGUID& pool) {
  IPPoolBinding row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.object)}).Where(row.Attr(row.pool) == guidToRDBMSGuid(pool));
  while (cursor.Fetch()) objects.insert(rdbmsGuidToGuid(row.object.Get()));
}

KXBGUIDList poolIds(KXBRdbmsTran& tran) {
  KXBGUIDList ids;
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)});
  while (cursor.Fetch()) ids.insert(rdbmsGuidToGuid(row.id.Get()));
  return ids;
}

KXBIPPool loadPool(KXBRdbmsTran& tran, const KXBGUID& id) {
  IPPool row;
  BaseObject object;
  ASCursor cursor(*tran);
  std::vector<ASAttribute> projection;
  // ipPoolFromRecord reads the pool's columns from this row, while name and description come from
  // the joined BaseObject row. An IPPool row without its BaseObject row matches nothing and ends
  // as kNoPool.
  for (std::size_t i = 0; i < IPPool::domain().Size(); ++i) projection.push_back(row.Attr(i));
  projection.push_back(object.Attr(object.name));
  projection.push_back(object.Attr(object.description));
  cursor.Filter().Project(projection).Where(row.Attr(row.id) == guidToRDBMSGuid(id) &&
                                            object.Attr(object.id) == row.Attr(row.id));
  if (!cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kNoPool, id.toString());
  KXBIPPool loaded;
  ipPoolFromRecord(loaded, row);
  poolNameFromRecord(loaded, object);
  KXBIPRangeList ranges;
  loadRanges(tran, ranges, id);
  // An empty result leaves the field unspecified, so validatePool and savePool would treat the
  // ranges of such a pool as not given.
  if (!ranges.empty()) loaded.ranges = ranges;
  KXBGUIDList bindings;
  loadBindings(tran, bindings, id);
  if (!bindings.empty()) loaded.bindings = bindings;
  return loaded;
}

void loadPools(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids) {
  // Each pool costs separate queries for its row, ranges and bindings. An unknown id throws with
  // the earlier pools already in the list.
  for (const KXBGUID& id : ids) pools.push_back(loadPool(tran, id));
}

void listPools(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds) {
  if (ids.empty() && objectIds.empty()) return loadPools(tran, pools, poolIds(tran));
  if (!ids.empty() && !objectIds.empty()) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "ip pool id and new_device_property can't be specified at same time");
  }
  if (!ids.empty()) {
    // All ids are checked before the first load, so an unknown one throws while pools is still
    // untouched.
    for (const KXBGUID& id : ids) checkPoolExists(tran, id);
    return loadPools(tran, pools, ids);
  }
  KXBAllocateIPParams params;
  params.objectIds = objectIds;
  std::vector<KXBGUID> candidates;
  getPoolsForAllocation(tran, candidates, params, false);
  loadPools(tran, pools, KXBGUIDList(candidates.begin(), candidates.end()));
}

void saveRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges) {
  for (const KXBIPRange& r : ranges) {
    IPPoolRange row;
    rangeToRecord(pool, r, row);
    tran->Insert(row);
  }
}

void replaceRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges) {
  IPPoolRange row;
  // The old rows have to go first: the deletion matches by pool alone, so after the inserts it
  // would take the new rows too. An empty list leaves the pool without ranges.
  ASDeleter(*tran, row).Where(row.Attr(row.pool) == guidToRDBMSGuid(pool)).Execute();
  saveRanges(tran, pool, ranges);
}

bool isBindableObjectType(int type) {
  const auto& table = Map_objectTypesBinding_Array;
  // Only the keys of the table are compared; for a type missing from it saveBindings throws
  // kBindingType.
  return std::any_of(std::begin(table), std::end(table), [type](const auto& entry) { return entry.first == type; });
}

}  // namespace KXB::ippool
