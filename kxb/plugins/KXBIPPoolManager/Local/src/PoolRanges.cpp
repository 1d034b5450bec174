// Range normalisation, pool validation and the range operations (add, delete, slice)
// with the conversions between range lists and range sets.
#include "kxb/ippool/PoolRanges.h"

#include "PoolRows.h"
#include "kxb/IPConvert.h"
#include "kxb/ippool/PoolLeases.h"
#include "kxb/ippool/PoolStore.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"

namespace KXB::ippool {

namespace {

// Overlap is fine here, unlike in rangesToSet: addresses the target already holds are merged
// without an error.
void addRange(compressed_set& target, const compressed_set& other) {
  for (const range& r : other.ranges()) target.insert(r);
}

void delRange(compressed_set& target, const compressed_set& other) {
  for (const range& r : other.ranges()) target.erase(r);
}

}  // namespace

// ---- normalisation ----------------------------------------------------------------------

int checkNetmask(std::uint32_t netmask) {
  // Prefix lengths are on the 128-bit scale and start at 65, because netmaskToRangeEnd fills host
  // bits in the low half only. At 64 its shift would be by the full 64 bits, which C++ leaves
  // undefined.
  if (netmask <= 64) return -1;
  if (netmask <= 128) return 0;
  const std::uint32_t lowest = netmask & (~netmask + 1);
  return (~lowest + 1) == netmask ? 0 : -1;  // set bits run from bit 31 down without a gap
}

void netmaskToRangeEnd(KXBIPv6& end, const KXBIPv6& start, std::uint32_t netmask) {
  if (checkNetmask(netmask) != 0) {
    // A value that reads as a mask (its first octet set) is named dotted, any other number
    // as the number the client sent.
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "invalid netmask: " + (netmask < (1u << 24) ? intToStr(netmask) : ipToStr(netmask)));
  }
  const std::uint64_t host = netmask > 128 ? static_cast<std::uint64_t>(~netmask)
                                           : (std::uint64_t(1) << (128 - netmask)) - 1;
  const IPv6Format::Numeric s(start);
  end = IPv6Format::Numeric(s.low() | host, s.high()).ip();
}

// Run this once per list: a range given by netmask comes out with both netmask and end set, and a
// second pass would refuse it.
void normalizeRanges(KXBIPRangeList& ranges) {
  for (KXBIPRange& r : ranges) {
    if (r.netmask != 0 && !r.end.isAny()) {
      KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "can't be specified both netmask and end_ip in ip range");
    }
    if (r.netmask != 0) netmaskToRangeEnd(r.end, r.start, r.netmask);
    if (r.start.compare(r.end) > 0) KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "startIP in range more than endIP");
  }
}

// The netmask is dropped, so normalizeRanges must have worked out the end beforehand.
range toInternalRange(const KXBIPRange& r) { return range(r.start, r.end); }

bool isIPv4Address(const KXBIPv6Math& address) { return IPv6Format::IPv4Compatible::test(*address); }

bool isSameAddressFamily(const compressed_set& set, const range& r) {
  const bool v4 = isIPv4Address(r.start);
  if (isIPv4Address(r.end) != v4) return false;
  for (const range& x : set.ranges())
    if (isIPv4Address(x.start) != v4) return false;
  return true;
}

// ---- validation ---------------------------------------------------------------------------

void validatePool(KXBRdbmsTran& tran, const KXBIPPool& pool, const KXBGUIDList& excluded) {
  if (!pool.ranges.isSpecified()) return;
  compressed_set own;
  for (const KXBIPRange& given : pool.ranges.get()) {
    const range r = toInternalRange(given);
    if (own.intersects(r)) KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(given.start, given.end));
    if (!isSameAddressFamily(own, r)) KXB_THROW_ERROR(IPPoolCode::kMixedFamilies, rangeText(given.start, given.end));
    own.insert(r);
  }
  std::map<KXBGUID, compressed_set> stored;
  compressed_set all;
  loadStoredRangeSets(tran, stored, all, excluded);
  // This goes over the given ranges and not over own, which may have joined neighbours, so the
  // error names the range as the client sent it.
  for (const KXBIPRange& given : pool.ranges.get()) {
    if (all.intersects(toInternalRange(given)))
      KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(given.start, given.end));
  }
}

// A set can't overlap itself, so within it only the address family is checked. excluded names the
// pools whose stored rows must not count; without it a pool would collide with its own old ranges.
void validateRangeSet(KXBRdbmsTran& tran, const compressed_set& ranges, const KXBGUIDList& excluded) {
  compressed_set seen;
  for (const range& r : ranges.ranges()) {
    if (!isSameAddressFamily(seen, r)) KXB_THROW_ERROR(IPPoolCode::kMixedFamilies, rangeText(*r.start, *r.end));
    seen.insert(r);
  }
  std::map<KXBGUID, compressed_set> stored;
  compressed_set all;
  loadStoredRangeSets(tran, stored, all, excluded);
  for (const range& r : ranges.ranges())
    if (all.intersects(r)) KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(*r.start, *r.end));
}

void loadStoredRangeSets(KXBRdbmsTran& tran, std::map<KXBGUID, compressed_set>& pools, compressed_set& all,
                         const KXBGUIDList& excluded) {
  // Every pool's ranges in one statement, whatever the number of pools (a writer checks
  // its ranges against all of them).
  struct Stored {
    std::string name;
    KXBIPRangeList ranges;
  };
  // A pool without ranges has no row in this join and so gets no entry in pools.
  std::map<KXBGUID, Stored> stored;  // identifier order
  {
    ASGuid pool;
    ASVStr name;
    ASInt64 startLow, startHigh, endLow, endHigh;
    ASCursor cursor(*tran,
                    "SELECT r.pool, b.name, r.startLow, r.startHigh, r.endLow, r.endHigh FROM IPPoolRange r "
                    "JOIN BaseObject b ON b.id = r.pool",
                    {}, {&pool, &name, &startLow, &startHigh, &endLow, &endHigh});
    while (cursor.Fetch()) {
      const KXBGUID id = rdbmsGuidToGuid(pool.Get());
      if (excluded.count(id) != 0) continue;
      Stored& one = stored[id];
      one.name = name.IsNotNull() ? name.Get() : std::string();
      KXBIPRange r;
      r.start = ipFromNumericPair(startLow, startHigh);
      r.end = ipFromNumericPair(endLow, endHigh);
      one.ranges.push_back(r);
    }
  }
  // Going by identifier makes the pool named in the error the later of the colliding ones by id,
  // whatever order the rows came in.
  for (const auto& [id, one] : stored) {
    compressed_set own;
    rangesToSet(own, one.ranges);
    if (all.intersects(own))
      KXB_THROW_ERROR(IPPoolCode::kStoredIntersection, "IP pool " + one.name + " cross intersections");
    // own has to be added to all before it is moved away in the next step.
    addRange(all, own);
    pools[id] = std::move(own);
  }
}

// ---- range sets ----------------------------------------------------------------------------

void rangesToSet(compressed_set& set, const KXBIPRangeList& ranges) {
  for (const KXBIPRange& given : ranges) {
    const range r = toInternalRange(given);
    // Overlap is tested against what the set held on entry as well as against earlier ranges of
    // the list. Ranges that merely touch are joined, so the set may end up with fewer ranges than
    // the list.
    if (r.end < r.start || set.intersects(r))
      KXB_THROW_ERROR(IPPoolCode::kStoredIntersection, rangeText(given.start, given.end));
    set.insert(r);
  }
}

void addressesToSet(compressed_set& set, const std::vector<std::string>& addresses) {
  for (const std::string& text : addresses) {
    KXBIPv6 address;
    if (!KXBIPv6::parse(text, address)) KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "invalid ip address: " + text);
    set.insert(KXBIPv6Math(address));
  }
}

void setToRanges(KXBIPRangeList& ranges, const compressed_set& set) {
  for (const range& r : set.ranges()) {
    KXBIPRange out;
    out.start = *r.start;
    out.end = *r.end;
    ranges.push_back(out);
  }
}


// A pool with no range rows and an unknown id both give an empty set; changeRangesLocked calls
// checkPoolExists first to tell them apart.
compressed_set loadRangeSet(KXBRdbmsTran& tran, const KXBGUID& pool) {
  KXBIPRangeList ranges;
  loadRanges(tran, ranges, pool);
  compressed_set set;
  rangesToSet(set, ranges);
  return set;
}

// ---- range operations ----------------------------------------------------------------------

namespace {

// What changes from the ranges `before` to `after`: the addresses added and removed.
void rewriteRangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& before,
                         const compressed_set& after) {
  // With before 10-20 and after 15-30, added becomes 21-30 and removed 10-14. The shared 15-20 is
  // in neither, so changeFreeRangesLocked is not given it.
  compressed_set added = after, removed = before;
  delRange(added, before);
  delRange(removed, after);
  KXBIPRangeList rows;
  setToRanges(rows, after);
  replaceRanges(tran, pool, rows);
  changeFreeRangesLocked(tran, pool, added, removed);
}

}  // namespace

void changeRangesLocked(KXBRdbmsTran& tran, RangeOperation operation, const KXBGUID& pool,
                        const KXBGUID& destination, KXBIPRangeList given) {
  checkPoolExists(tran, pool);
  if (operation == RangeOperation::Slice) {
    checkPoolExists(tran, destination);
    // Moving ranges onto their own pool would write the pool twice from two pictures.
    if (destination == pool)
      KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "can't slice ip pool ranges onto the same ip pool");
  }
  normalizeRanges(given);
  const compressed_set before = loadRangeSet(tran, pool);
  compressed_set source = before;
  compressed_set change;
  rangesToSet(change, given);
  if (operation == RangeOperation::Add) {
    addRange(source, change);
    // The pool itself is excluded because its stored ranges are already part of source.
    validateRangeSet(tran, source, {pool});
  } else if (operation == RangeOperation::Delete) {
    // Taking addresses away can't create an overlap or mix families, so nothing is validated.
    // Given addresses the pool lacks are ignored.
    delRange(source, change);
  } else {
    // The operator changes its left operand in place and must run before the source loses these
    // addresses: source 10-20 and given 15-30 leave change 15-20, and then source 10-14.
    change* source;  // only what the source holds moves
    delRange(source, change);
    const compressed_set targetBefore = loadRangeSet(tran, destination);
    compressed_set target = targetBefore;
    addRange(target, change);
    // The source's stored rows still hold the moved addresses at this point, so it is excluded
    // along with the destination.
    validateRangeSet(tran, target, {pool, destination});
    // The source first: the moved addresses leave its free ranges before the destination
    // takes their leases over.
    rewriteRangesLocked(tran, pool, before, source);
    rewriteRangesLocked(tran, destination, targetBefore, target);
    return;
  }
  rewriteRangesLocked(tran, pool, before, source);
}

}  // namespace KXB::ippool
