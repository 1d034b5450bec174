// KXBIPPoolMLocal: allocation of the lowest free addresses from a pool's allocation hint.
//
// The hint of a pool (IPPoolAllocationHint) promises that every address of the pool below
// it is leased or configured. Leases below it end only through this library (release and
// the clean-up), which lower the hint to the freed address. Configured addresses come and
// go with the environments, outside this library: the hint therefore keeps a sum of a hash
// of the configured addresses below it, and is trusted only while the addresses configured
// now give the same sum. A range change removes the hint (setIPRanges).
#include <algorithm>
#include <optional>

#include "PoolRows.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolAllocationHint.h"
#include "schema/ippools/IPPoolRange.h"
#include "schema/mirror/IPAddress.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

constexpr unsigned __int128 kFirstWindow = 64;
constexpr unsigned __int128 kLargestWindow = static_cast<unsigned __int128>(1) << 100;

std::uint64_t addressHash(const KXBIPv6Math& a) {
  const IPv6Format::Numeric n(*a);
  std::uint64_t z = n.low() ^ (n.high() * 0x9E3779B97F4A7C15ULL) ^ 0xD1B54A32D192ED03ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Sum of the hashes of the configured addresses below bound.
std::uint64_t hashBelow(const compressed_set& configured, const KXBIPv6Math& bound) {
  std::uint64_t sum = 0;
  for (auto it = configured.begin_item(); it != configured.end_item() && *it < bound; ++it) sum += addressHash(*it);
  return sum;
}

void storeHint(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& hint, std::uint64_t hash) {
  IPPoolAllocationHint row;
  row.pool = guidToRDBMSGuid(pool);
  ipToNumericPair(*hint, row.hintLow, row.hintHigh);
  row.configuredHash = static_cast<long long>(hash);
  tran->Execute(
      "INSERT INTO IPPoolAllocationHint (pool, hintLow, hintHigh, configuredHash) VALUES (?, ?, ?, ?) "
      "ON DUPLICATE KEY UPDATE hintLow = VALUES(hintLow), hintHigh = VALUES(hintHigh), "
      "configuredHash = VALUES(configuredHash)",
      {row.pool, row.hintLow, row.hintHigh, row.configuredHash});
}

// The lowest address of ranges above hi (REQUIRES hi below the last range's end). The
// space between two ranges belongs to no pool: walking it window by window would take
// up to 2^128 / kLargestWindow passes.
KXBIPv6Math nextInRanges(const compressed_set& ranges, const KXBIPv6Math& hi) {
  KXBIPv6Math above = hi;
  ++above;
  for (const range& r : ranges.ranges())
    if (above <= r.end) return std::max(above, r.start);
  return above;
}

struct StoredHint {
  KXBIPv6Math at;
  std::uint64_t hash;
};

// The pool row, its ranges and its hint in one query (one row per range); nothing when
// the pool has no hint (or no range) yet. Only what an allocation needs: the network
// data and the ranges, not the name or the bindings.
std::optional<StoredHint> loadPoolWithHint(KXBRdbmsTran& tran, const KXBGUID& id, KXBIPPool& pool,
                                           compressed_set& ranges) {
  IPPool row;
  IPPoolRange r;
  IPPoolAllocationHint hint;
  std::vector<ASAttribute> projection;
  for (std::size_t i = 0; i < IPPool::domain().Size(); ++i) projection.push_back(row.Attr(i));
  for (const ASAttribute& a : {r.Attr(r.startLow), r.Attr(r.startHigh), r.Attr(r.endLow), r.Attr(r.endHigh),
                               hint.Attr(hint.hintLow), hint.Attr(hint.hintHigh), hint.Attr(hint.configuredHash)})
    projection.push_back(a);
  const Guid key = guidToRDBMSGuid(id);
  ASCursor cursor(*tran);
  cursor.Filter().Project(projection).Where(row.Attr(row.id) == key && r.Attr(r.pool) == row.Attr(row.id) &&
                                            hint.Attr(hint.pool) == row.Attr(row.id));
  std::optional<StoredHint> stored;
  KXBIPRangeList storedRanges;
  while (cursor.Fetch()) {
    if (!stored) {
      ipPoolFromRecord(pool, row);
      stored = StoredHint{KXBIPv6Math(ipFromNumericPair(hint.hintLow, hint.hintHigh)),
                          static_cast<std::uint64_t>(hint.configuredHash.Get())};
    }
    KXBIPRange one;
    one.start = ipFromNumericPair(r.startLow, r.startHigh);
    one.end = ipFromNumericPair(r.endLow, r.endHigh);
    storedRanges.push_back(one);
  }
  // Stored ranges that overlap fail here (10304), as when the pool is loaded on its own.
  KXBIPPoolMLocal::rangesToInternalRangesList(ranges, storedRanges);
  return stored;
}

}  // namespace

void KXBIPPoolMLocal::allocateLowest(KXBRdbmsTran& tran, const KXBGUID& id, int& remaining, std::int64_t seconds,
                                     KXBIPPoolAllocationList& allocations) {
  if (remaining <= 0) return;
  KXBIPPool pool;
  compressed_set ranges;
  std::optional<StoredHint> stored = loadPoolWithHint(tran, id, pool, ranges);
  if (!stored) {
    // No hint yet: the pool alone (fails with 10301 when it is gone).
    listIPPool(tran, pool, id);
    if (pool.ranges.isSpecified()) rangesToInternalRangesList(ranges, pool.ranges.get());
  }
  if (pool.disabled.get()) KXB_THROW_ERROR(IPPoolCode::kPoolDisabled, id.toString());
  if (ranges.empty()) return;
  compressed_set configured;
  for (const range& r : ranges.ranges()) loadConfiguredAddresses(tran, configured, r);
  const KXBIPv6Math last = ranges.ranges().back().end;

  KXBIPv6Math lo = ranges.ranges().front().start;
  if (stored && stored->at > lo && hashBelow(configured, stored->at) == stored->hash) lo = stored->at;

  unsigned __int128 width = std::max<unsigned __int128>(kFirstWindow, 2 * static_cast<unsigned __int128>(remaining));
  std::optional<KXBIPv6Math> next;  // the lowest address not known to be used, the new hint
  while (true) {
    const KXBIPv6Math hi = last - lo < width - 1 ? last : KXBIPv6Math::fromNumber(lo.number() + width - 1);
    compressed_set window;
    window.insert(range(lo, hi));
    window* ranges;
    compressed_set used = configured;
    for (const range& r : window.ranges()) loadLeasedAddresses(tran, used, r);
    delRange(window, used);
    for (auto it = window.begin_item(); it != window.end_item(); ++it) {
      if (remaining == 0) {
        next = *it;
        break;
      }
      KXBIPPoolAllocation allocation(pool);
      allocation.address = IPv6Format::IPv4Compatible::format(**it);
      allocations.push_back(std::move(allocation));
      allocateIP(tran, **it, seconds);
      --remaining;
    }
    if (next || hi == last) break;
    lo = nextInRanges(ranges, hi);
    if (remaining == 0) {
      next = lo;  // everything below was used or is leased now
      break;
    }
    if (width < kLargestWindow) width *= 2;
  }
  const KXBIPv6Math hint = next ? *next : last;
  storeHint(tran, pool.id, hint, hashBelow(configured, hint));
}

void KXBIPPoolMLocal::lowerAllocationHints(KXBRdbmsTran& tran, const compressed_set& freed) {
  if (freed.empty()) return;
  struct Hint {
    KXBGUID pool;
    KXBIPv6Math at;
    std::uint64_t hash;
  };
  std::vector<Hint> above;
  {
    IPPoolAllocationHint row;
    ASCursor cursor(*tran, row);
    while (cursor.Fetch()) {
      const KXBIPv6Math at(ipFromNumericPair(row.hintLow, row.hintHigh));
      if (freed.ranges().front().start < at)
        above.push_back({rdbmsGuidToGuid(row.pool.Get()), at, static_cast<std::uint64_t>(row.configuredHash.Get())});
    }
  }
  for (Hint& h : above) {
    // Only what the pool holds matters to its hint: a pool's hint never drops below its
    // own addresses for a lease of another pool.
    compressed_set mine = freed;
    compressed_set ranges;
    loadInternalList(tran, ranges, h.pool);
    mine* ranges;
    if (mine.empty() || !(mine.ranges().front().start < h.at)) continue;
    const KXBIPv6Math lowest = mine.ranges().front().start;
    // The configured addresses in [lowest, old hint) leave the sum; should they differ
    // from those the sum was made of, the sum no longer matches and the hint is not used.
    KXBIPv6Math top = h.at;
    top--;
    compressed_set configured;
    loadConfiguredAddresses(tran, configured, range(lowest, top));
    storeHint(tran, h.pool, lowest, h.hash - hashBelow(configured, h.at));
  }
}

}  // namespace KXB
