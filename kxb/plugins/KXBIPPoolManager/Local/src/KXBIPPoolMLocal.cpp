// KXBIPPoolMLocal: construction and the pool store (create, change, destroy, list, and
// the rows of pools, ranges and bindings).
#include "kxb/KXBIPPoolMLocal.h"

#include "PoolRows.h"
#include "kxb/Debug.h"
#include "kxb/IPConvert.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolAllocationHint.h"
#include "schema/ippools/IPPoolBinding.h"
#include "schema/ippools/IPPoolRange.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {

namespace {

constexpr int kPoolObjectType = 7;

void addressToColumns(const KXBIPv6& address, ASInt64& low, ASInt64& high) { ipToNumericPair(address, low, high); }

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

KXBIPPoolMLocal::KXBIPPoolMLocal(int defaultLeaseSeconds, const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBIPPoolM>(accessProvider), defaultLeaseSeconds_(defaultLeaseSeconds) {}

KXBIPPoolMLocal::KXBIPPoolMLocal(const KXBAccessProviderSP& accessProvider)
    : KXBIPPoolMLocal(static_cast<int>(kDefaultLeaseSeconds), accessProvider) {}

KXBIPPoolMLocal::~KXBIPPoolMLocal() = default;

// ---- public operations ----------------------------------------------------------------

int KXBIPPoolMLocal::createIPPool(KXBGUID* id, const KXBIPPool& pool) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", id != nullptr)) return IPPoolCode::kInvalidParameters;
  KXBIPPool copy = pool;
  if (!copy.id.isValid() && copy.id.generate() != 0) {
    return processException(KXBException(IPPoolCode::kInternal, "can't generate an IP pool id"));
  }
  *id = copy.id;
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    // Every writer of pools or ranges holds the exclusive lock before it reads: two
    // writers then validate one after the other, each against what the other committed
    // (pools never overlap, which a pool's own allocation lock relies on), and no
    // allocation holds ranges that a writer is changing under it.
    lockLeases(tran);
    if (isIPPoolExists(tran, copy.id)) KXB_THROW_ERROR(IPPoolCode::kPoolExists, copy.id.toString());
    if (copy.ranges.isSpecified()) normalizeRanges(copy.ranges.get());
    validateIPPool(tran, copy);
    saveIPPool(tran, copy);
  });
}

int KXBIPPoolMLocal::setIPPool(const KXBIPPool& pool) {
  KXBIPPool copy = pool;
  if (!copy.id.isValid()) return processException(KXBException(IPPoolCode::kInvalidParameters, "Invalid IP pool id"));
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);  // as createIPPool
    if (copy.ranges.isSpecified()) normalizeRanges(copy.ranges.get());
    KXBIPPool stored;
    listIPPool(tran, stored, copy.id);
    // Only other pools count: the pool's own stored ranges are about to be replaced.
    validateIPPool(tran, copy, {copy.id});
    stored.name = copy.name;
    stored.description = copy.description;
    stored.netmask = copy.netmask;
    stored.gateway = copy.gateway;
    if (copy.dns.isSpecified()) stored.dns = copy.dns;
    if (copy.disabled.isSpecified()) stored.disabled = copy.disabled;
    // In place: deleting the BaseObject row would cascade away whatever else hangs off
    // the pool's object (rights, tree children, other subsystems' rows).
    BaseObject object;
    poolToBaseObjectRecord(stored, object);
    tran->Update(object);
    IPPool row;
    poolToIPPoolRecord(stored, row);
    tran->Update(row);
    if (copy.ranges.isSpecified()) setIPRanges(tran, stored.id, copy.ranges.get());
    if (copy.bindings.isSpecified()) {
      IPPoolBinding binding;
      ASDeleter(*tran, binding).Where(binding.Attr(binding.pool) == guidToRDBMSGuid(stored.id)).Execute();
      saveBindinds(tran, stored.id, copy.bindings.get());
    }
  });
}

int KXBIPPoolMLocal::destroyIPPool(const KXBGUIDList& ids) {
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);  // as createIPPool
    for (const KXBGUID& id : ids) {
      checkIPPoolExists(tran, id);
      destroyIPPool(tran, id);
    }
  });
}

int KXBIPPoolMLocal::listIPPool(KXBIPPoolList* pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", pools != nullptr)) return IPPoolCode::kInvalidParameters;
  return runPublicOperation([&](KXBRdbmsTran& tran) { listIPPool(tran, *pools, ids, objectIds); });
}

// ---- store members ----------------------------------------------------------------------

bool KXBIPPoolMLocal::isIPPoolExists(KXBRdbmsTran& tran, const KXBGUID& id) {
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  return cursor.Fetch();
}

void KXBIPPoolMLocal::checkIPPoolExists(KXBRdbmsTran& tran, const KXBGUID& id) {
  if (!isIPPoolExists(tran, id)) KXB_THROW_ERROR(IPPoolCode::kNoPool, id.toString());
}

bool KXBIPPoolMLocal::checkIPPoolDisabled(KXBRdbmsTran& tran, const KXBGUID& id) {
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.disabled)}).Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kNoPool, id.toString());
  return row.disabled.IsNotNull() && row.disabled.Get() != 0;
}

void KXBIPPoolMLocal::getBaseObjectType(KXBRdbmsTran& tran, const KXBGUID& object, int& type) {
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.type)}).Where(row.Attr(row.id) == guidToRDBMSGuid(object));
  if (!cursor.Fetch()) KXB_THROW_ERROR(IPPoolCode::kNoObject, object.toString());
  type = row.type.Get();
}

void KXBIPPoolMLocal::destroyIPPool(KXBRdbmsTran& tran, const KXBGUID& id) {
  checkIPPoolExists(tran, id);
  IPPoolBinding binding;
  ASDeleter(*tran, binding).Where(binding.Attr(binding.pool) == guidToRDBMSGuid(id)).Execute();
  BaseObject object;
  object.id = guidToRDBMSGuid(id);
  tran->Delete(object);  // the IPPool and IPPoolRange rows go with it
}

void KXBIPPoolMLocal::saveIPPool(KXBRdbmsTran& tran, const KXBIPPool& pool) {
  BaseObject object;
  poolToBaseObjectRecord(pool, object);
  tran->Insert(object);
  IPPool row;
  poolToIPPoolRecord(pool, row);
  tran->Insert(row);
  if (pool.ranges.isSpecified()) saveIPRanges(tran, pool.id, pool.ranges.get());
  if (pool.bindings.isSpecified()) saveBindinds(tran, pool.id, pool.bindings.get());
}

void KXBIPPoolMLocal::saveBindinds(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBGUIDList& objects) {
  for (const KXBGUID& object : objects) {
    int type = 0;
    getBaseObjectType(tran, object, type);
    if (objectTypesBinding.count(type) == 0) {
      KXB_THROW_ERROR(IPPoolCode::kBindingType,
                      "IP pool can't be bound to object " + object.toString() + " with type " + intToStr(type));
    }
    IPPoolBinding binding;
    BaseObject bound;
    ASCursor cursor(*tran);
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

void KXBIPPoolMLocal::loadRanges(KXBRdbmsTran& tran, KXBIPRangeList& ranges, const KXBGUID& pool) {
  IPPoolRange row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.pool) == guidToRDBMSGuid(pool));
  while (cursor.Fetch()) ranges.push_back(rangeFromRecord(row));
}

void KXBIPPoolMLocal::loadBindings(KXBRdbmsTran& tran, KXBGUIDList& objects, const KXBGUID& pool) {
  IPPoolBinding row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.object)}).Where(row.Attr(row.pool) == guidToRDBMSGuid(pool));
  while (cursor.Fetch()) objects.insert(rdbmsGuidToGuid(row.object.Get()));
}

void KXBIPPoolMLocal::listIPPool(KXBRdbmsTran& tran, KXBGUIDList& ids) {
  IPPool row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)});
  while (cursor.Fetch()) ids.insert(rdbmsGuidToGuid(row.id.Get()));
}

void KXBIPPoolMLocal::listIPPool(KXBRdbmsTran& tran, KXBIPPool& pool, const KXBGUID& id) {
  IPPool row;
  BaseObject object;
  ASCursor cursor(*tran);
  std::vector<ASAttribute> projection;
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
  if (!ranges.empty()) loaded.ranges = ranges;
  KXBGUIDList bindings;
  loadBindings(tran, bindings, id);
  if (!bindings.empty()) loaded.bindings = bindings;
  pool = std::move(loaded);
}

void KXBIPPoolMLocal::listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids) {
  for (const KXBGUID& id : ids) {
    KXBIPPool pool;
    listIPPool(tran, pool, id);
    pools.push_back(std::move(pool));
  }
}

void KXBIPPoolMLocal::listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools) {
  KXBGUIDList ids;
  listIPPool(tran, ids);
  listIPPool(tran, pools, ids);
}

void KXBIPPoolMLocal::listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids,
                                 const KXBGUIDList& objectIds) {
  if (ids.empty() && objectIds.empty()) return listIPPool(tran, pools);
  if (!ids.empty() && !objectIds.empty()) {
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "ip pool id and new_device_property can't be specified at same time");
  }
  if (!ids.empty()) {
    for (const KXBGUID& id : ids) checkIPPoolExists(tran, id);
    return listIPPool(tran, pools, ids);
  }
  KXBAllocateIPParams params;
  params.objectIds = objectIds;
  std::vector<KXBGUID> candidates;
  getPoolsForAllocation(tran, candidates, params, false);
  listIPPool(tran, pools, KXBGUIDList(candidates.begin(), candidates.end()));
}

void KXBIPPoolMLocal::saveIPRange(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRange& range) {
  IPPoolRange row;
  rangeToRecord(pool, range, row);
  tran->Insert(row);
}

void KXBIPPoolMLocal::saveIPRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges) {
  for (const KXBIPRange& r : ranges) saveIPRange(tran, pool, r);
}

void KXBIPPoolMLocal::setIPRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges) {
  IPPoolRange row;
  ASDeleter(*tran, row).Where(row.Attr(row.pool) == guidToRDBMSGuid(pool)).Execute();
  // New ranges may hold free addresses below the allocation hint.
  IPPoolAllocationHint hint;
  ASDeleter(*tran, hint).Where(hint.Attr(hint.pool) == guidToRDBMSGuid(pool)).Execute();
  saveIPRanges(tran, pool, ranges);
}

}  // namespace KXB
