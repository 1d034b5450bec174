// The used addresses of a pool, as the usage query lists them.
#include <algorithm>
#include <ctime>

#include "PoolRows.h"
#include "kxb/Clock.h"
#include "kxb/ippool/PoolLeases.h"
#include "kxb/ippool/PoolRanges.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/NetDevice.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASTime.h"

namespace KXB::ippool {

namespace {

void loadUsageItems(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items, const range& r) {
  {
    // One item per address: an address configured on two devices is still one address
    // taken from the pool.
    IPAddress row;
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
  // Live leases only: an ended one holds nothing, though its row may wait for the sweep.
  const std::time_t now = Clock::clock::to_time_t(Clock::now());
  IPPoolTempLease lease;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({lease.Attr(lease.ipLow), lease.Attr(lease.endDate), lease.Attr(lease.ipHigh)})
      .Where(leasedInRangeCondition(lease, r) && lease.Attr(lease.endDate) >= ASTime(now));
  while (cursor.Fetch()) {
    KXBIPPoolAllocationItem item;
    item.address = ipFromNumericPair(lease.ipLow, lease.ipHigh);
    item.secondsLeft = std::max<std::int64_t>(static_cast<std::int64_t>(lease.endDate.Get() - now), 1);
    items.push_back(item);
  }
}

}  // namespace

void loadUsageItems(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items, const KXBGUID& pool) {
  const compressed_set ranges = loadRangeSet(tran, pool);
  for (const range& r : ranges.ranges()) loadUsageItems(tran, items, r);
}

}  // namespace KXB::ippool
