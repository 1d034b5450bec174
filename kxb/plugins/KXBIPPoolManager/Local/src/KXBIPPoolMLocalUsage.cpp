// KXBIPPoolMLocal: how full each pool is.
#include <algorithm>
#include <ctime>

#include "PoolRows.h"
#include "kxb/Clock.h"
#include "kxb/Debug.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/NetDevice.h"
#include "sqbind/ASCursor.h"

namespace KXB {

void KXBIPPoolMLocal::loadUsedAddresses(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items,
                                        const range& r) {
  {
    // One item per address: an address configured on two devices is still one address
    // taken from the pool.
    IPAddress row;
    // The join leaves out addresses whose device row does not exist.
    NetDevice device;
    ASCursor cursor(*tran);
    cursor.Filter()
        .DistinctProject({row.Attr(row.low), row.Attr(row.high)})
        .Where(row.Attr(row.netDevice) == device.Attr(device.id) &&
               configuredInRangeCondition(row, r));
    while (cursor.Fetch()) {
      if (row.low.IsNull()) continue;
      KXBIPPoolAllocationItem item;
      item.address = ipFromNumericPair(row.low, row.high);
      items.push_back(item);
    }
  }
  // Read once, so that all leases of the range are measured against the same moment.
  const std::time_t now = Clock::clock::to_time_t(Clock::now());
  IPPoolTempLease lease;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({lease.Attr(lease.ipLow), lease.Attr(lease.endDate), lease.Attr(lease.ipHigh)})
      .Where(leasedInRangeCondition(lease, r));
  while (cursor.Fetch()) {
    KXBIPPoolAllocationItem item;
    item.address = ipFromNumericPair(lease.ipLow, lease.ipHigh);
    // The clean-up removes only leases with endDate < now, so one ending this very second is still
    // here, and the clock may have moved on since. With endDate 1000, a now of 1000 gives 0 and
    // 1002 gives -2; both are reported as 1.
    item.secondsLeft = std::max<std::int64_t>(static_cast<std::int64_t>(lease.endDate.Get() - now), 1);
    items.push_back(item);
  }
}

void KXBIPPoolMLocal::loadUsedAddresses(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items,
                                        const KXBGUID& pool) {
  compressed_set ranges;
  loadInternalList(tran, ranges, pool);
  // The ranges of a pool do not overlap, so no address is listed under two of them.
  for (const range& r : ranges.ranges()) loadUsedAddresses(tran, items, r);
}

int KXBIPPoolMLocal::getIPPoolUsage(KXBIPPoolUsageList* usages, const KXBGUIDList& ids, const KXBIPRange&,
                                    bool details) {
  if (!KXB_CHECK("KXBIPPoolManagerLocal", usages != nullptr)) return IPPoolCode::kInvalidParameters;
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);
    // Needed before counting: an address both leased and configured would yield two items, and a
    // full pool could then seem to use more addresses than it has. The clean-up drops such leases.
    cleanDeadAllocations(tran);
    KXBGUIDList pools = ids;
    // An empty id list asks for every pool.
    if (pools.empty()) listIPPool(tran, pools);
    for (const KXBGUID& id : pools) {
      KXBIPPoolUsage usage;
      usage.id = id;
      std::vector<KXBIPPoolAllocationItem> items;
      loadUsedAddresses(tran, items, id);
      compressed_set ranges;
      loadInternalList(tran, ranges, id);
      usage.total = ranges.count();
      KXB_THROW_IF_FALSE(usage.total >= items.size(), IPPoolCode::kInternal,
                         "number of used IP addresses more than IP pool size");
      // The size must be taken before items is moved away below.
      usage.free = usage.total - items.size();
      if (details) usage.items = std::move(items);
      usages->push_back(std::move(usage));
    }
  });
}

}  // namespace KXB
