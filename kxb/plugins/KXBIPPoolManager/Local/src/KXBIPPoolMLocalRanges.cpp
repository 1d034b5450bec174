// KXBIPPoolMLocal: range normalisation, pool validation and the range operations (add,
// delete, slice) with the conversions between range lists and range sets.
#include "PoolRows.h"
#include "kxb/IPConvert.h"
#include "kxb/KXBIPPoolMLocal.h"

namespace KXB {

// ---- normalisation ----------------------------------------------------------------------

int KXBIPPoolMLocal::checkNetmask(std::uint32_t netmask) {
  // Values up to 128 are prefix lengths, larger ones 32-bit masks. Zero and prefixes up to 64 are
  // refused, which keeps the host bits in the low half of the address, the only half
  // netmaskToRangeEnd fills.
  if (netmask <= 64) return -1;
  if (netmask <= 128) return 0;
  const std::uint32_t lowest = netmask & (~netmask + 1);
  // 0xFFFFFF00 has 0x100 as its lowest set bit, and negating that gives 0xFFFFFF00 again, so it
  // passes; 0xFF00FF00 also yields 0x100 and does not match.
  return (~lowest + 1) == netmask ? 0 : -1;  // set bits run from bit 31 down without a gap
}

void KXBIPPoolMLocal::netmaskToRangeEnd(KXBIPv6& end, const KXBIPv6& start, std::uint32_t netmask) {
  if (checkNetmask(netmask) != 0) {
    // A value that reads as a mask (its first octet set) is named dotted, any other number
    // as the number the client sent.
    KXB_THROW_ERROR(IPPoolCode::kInvalidParameters,
                    "invalid netmask: " + (netmask < (1u << 24) ? intToStr(netmask) : ipToStr(netmask)));
  }
  // Prefix 120 gives (1 << 8) - 1 = 255, the same as mask 0xFFFFFF00 inverted; 128 gives 0, a
  // single address. The check above has to come first: it keeps the shift at 63 or less, and a
  // shift by 64 would be undefined.
  const std::uint64_t host = netmask > 128 ? static_cast<std::uint64_t>(~netmask)
                                           : (std::uint64_t(1) << (128 - netmask)) - 1;
  const IPv6Format::Numeric s(start);
  end = IPv6Format::Numeric(s.low() | host, s.high()).ip();
}

// Works in place and leaves the netmask set beside the derived end, so a list should pass through
// here only once: a second pass can find both and refuse the range.
void KXBIPPoolMLocal::normalizeRanges(KXBIPRangeList& ranges) {
  for (KXBIPRange& r : ranges) {
    if (r.netmask != 0 && !r.end.isAny()) {
      KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "can't be specified both netmask and end_ip in ip range");
    }
    if (r.netmask != 0) netmaskToRangeEnd(r.end, r.start, r.netmask);
    if (r.start.compare(r.end) > 0) KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "startIP in range more than endIP");
  }
}

// The netmask is ignored and the order of the ends is not checked, so a range given by netmask
// must go through normalizeRanges first.
range KXBIPPoolMLocal::toInternalRange(const KXBIPRange& r) { return range(r.start, r.end); }

bool KXBIPPoolMLocal::isIPv4Address(const KXBIPv6Math& address) { return IPv6Format::IPv4Compatible::test(*address); }

// Only the ends of ranges are tested. An empty set accepts either family, as long as both ends of
// the new range agree.
bool KXBIPPoolMLocal::isSameAddressFamily(const compressed_set& set, const range& r) {
  const bool v4 = isIPv4Address(r.start);
  if (isIPv4Address(r.end) != v4) return false;
  for (const range& x : set.ranges())
    if (isIPv4Address(x.start) != v4) return false;
  return true;
}

// ---- validation ---------------------------------------------------------------------------

void KXBIPPoolMLocal::validateIPPool(KXBRdbmsTran& tran, const KXBIPPool& pool, const KXBGUIDList& excluded) {
  if (!pool.ranges.isSpecified()) return;
  // Each range is compared with the ones before it, so the error names the later of two
  // overlapping ranges. This needs the list as given, since a merged set no longer shows the
  // overlap.
  compressed_set own;
  for (const KXBIPRange& given : pool.ranges.get()) {
    const range r = toInternalRange(given);
    if (own.intersects(r)) KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(given.start, given.end));
    if (!isSameAddressFamily(own, r)) KXB_THROW_ERROR(IPPoolCode::kMixedFamilies, rangeText(given.start, given.end));
    own.insert(r);
  }
  std::map<KXBGUID, compressed_set> stored;
  compressed_set all;
  loadInternalList(tran, stored, all, excluded);
  for (const KXBIPRange& given : pool.ranges.get()) {
    if (all.intersects(toInternalRange(given)))
      KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(given.start, given.end));
  }
}

// Takes a finished set, where an overlap among its own ranges can no longer show, so only the
// family and the other pools are checked.
void KXBIPPoolMLocal::validateRangeSet(KXBRdbmsTran& tran, const compressed_set& ranges, const KXBGUIDList& excluded) {
  compressed_set seen;
  for (const range& r : ranges.ranges()) {
    if (!isSameAddressFamily(seen, r)) KXB_THROW_ERROR(IPPoolCode::kMixedFamilies, rangeText(*r.start, *r.end));
    seen.insert(r);
  }
  std::map<KXBGUID, compressed_set> stored;
  compressed_set all;
  loadInternalList(tran, stored, all, excluded);
  for (const range& r : ranges.ranges())
    if (all.intersects(r)) KXB_THROW_ERROR(IPPoolCode::kRangeIntersection, rangeText(*r.start, *r.end));
}

void KXBIPPoolMLocal::loadInternalList(KXBRdbmsTran& tran, std::map<KXBGUID, compressed_set>& pools,
                                       compressed_set& all, const KXBGUIDList& excluded) {
  KXBIPPoolList list;
  listIPPool(tran, list);
  for (const KXBIPPool& pool : list) {
    if (!pool.ranges.isSpecified() || excluded.count(pool.id) != 0) continue;
    compressed_set own;
    rangesToInternalRangesList(own, pool.ranges.get());
    // At this point all holds the pools taken in so far, so this catches two stored pools that
    // overlap each other.
    if (all.intersects(own))
      KXB_THROW_ERROR(IPPoolCode::kStoredIntersection, "IP pool " + pool.name + " cross intersections");
    // This has to precede the move below, which gives away the contents of own.
    addRange(all, own);
    pools[pool.id] = std::move(own);
  }
}

// ---- range sets ----------------------------------------------------------------------------

void KXBIPPoolMLocal::rangesToInternalRangesList(compressed_set& set, const KXBIPRangeList& ranges) {
  for (const KXBIPRange& given : ranges) {
    const range r = toInternalRange(given);
    // Ranges the set held before the call count as well. Equal ends are one address and pass.
    if (r.end < r.start || set.intersects(r))
      KXB_THROW_ERROR(IPPoolCode::kStoredIntersection, rangeText(given.start, given.end));
    set.insert(r);
  }
}

void KXBIPPoolMLocal::rangesToInternalRangesList(compressed_set& set, const std::vector<std::string>& addresses) {
  for (const std::string& text : addresses) {
    KXBIPv6 address;
    if (!KXBIPv6::parse(text, address)) KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "invalid ip address: " + text);
    // Unlike in the range version, a repeated address is no error; the set holds it once.
    set.insert(KXBIPv6Math(address));
  }
}

void KXBIPPoolMLocal::internalRangesToRangesList(KXBIPRangeList& ranges, const compressed_set& set) {
  for (const range& r : set.ranges()) {
    KXBIPRange out;
    out.start = *r.start;
    out.end = *r.end;
    ranges.push_back(out);
  }
}

void KXBIPPoolMLocal::addRange(compressed_set& target, const compressed_set& other) {
  for (const range& r : other.ranges()) target.insert(r);
}

void KXBIPPoolMLocal::delRange(compressed_set& target, const compressed_set& other) {
  for (const range& r : other.ranges()) target.erase(r);
}

void KXBIPPoolMLocal::loadInternalList(KXBRdbmsTran& tran, compressed_set& set, const KXBGUID& pool) {
  KXBIPRangeList ranges;
  loadRanges(tran, ranges, pool);
  rangesToInternalRangesList(set, ranges);
}

// ---- range operations ----------------------------------------------------------------------

int KXBIPPoolMLocal::addIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) {
  return operateWithRanges(Add, pool, KXBGUID(), ranges);
}

int KXBIPPoolMLocal::delIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) {
  return operateWithRanges(Delete, pool, KXBGUID(), ranges);
}

int KXBIPPoolMLocal::sliceIPPoolRange(const KXBGUID& pool, const KXBGUID& destination, const KXBIPRangeList& ranges) {
  return operateWithRanges(Slice, pool, destination, ranges);
}

int KXBIPPoolMLocal::operateWithRanges(RangeOperation operation, const KXBGUID& pool, const KXBGUID& destination,
                                       const KXBIPRangeList& ranges) {
  // A copy, because normalizeRanges writes into its list.
  KXBIPRangeList given = ranges;
  return runPublicOperation([&](KXBRdbmsTran& tran) {
    lockLeases(tran);  // a writer of ranges, as createIPPool
    checkIPPoolExists(tran, pool);
    if (operation == Slice) {
      checkIPPoolExists(tran, destination);
      // Moving ranges onto their own pool would write the pool twice from two pictures.
      if (destination == pool)
        KXB_THROW_ERROR(IPPoolCode::kInvalidParameters, "can't slice ip pool ranges onto the same ip pool");
    }
    normalizeRanges(given);
    compressed_set source;
    // The whole set is read, changed in memory and written back, so the lock must be held from
    // before this read, or a concurrent change could be lost.
    loadInternalList(tran, source, pool);
    compressed_set change;
    rangesToInternalRangesList(change, given);
    if (operation == Add) {
      addRange(source, change);
      // Addresses the pool already has are simply merged. The pool is excluded because its stored
      // ranges are part of source and would clash with it.
      validateRangeSet(tran, source, {pool});
    } else if (operation == Delete) {
      // Nothing is validated here: taking addresses away can neither create an overlap nor mix
      // families.
      delRange(source, change);
    } else {
      change* source;  // only what the source holds moves
      delRange(source, change);
      compressed_set target;
      loadInternalList(tran, target, destination);
      addRange(target, change);
      // The rows of the source pool still contain the ranges being moved, so it is excluded along
      // with the destination; otherwise the moved ranges would collide with their own old copy.
      validateRangeSet(tran, target, {pool, destination});
      KXBIPRangeList rows;
      internalRangesToRangesList(rows, target);
      setIPRanges(tran, destination, rows);
    }
    KXBIPRangeList rows;
    internalRangesToRangesList(rows, source);
    setIPRanges(tran, pool, rows);
  });
}

}  // namespace KXB
