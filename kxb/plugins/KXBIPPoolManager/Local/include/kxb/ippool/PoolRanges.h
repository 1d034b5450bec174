// Ranges of the IP pool library: normalisation of given ranges, validation of a pool's
// ranges against each other and the stored pools, conversions between range lists and
// range sets, and the range operations (add, delete, slice). Functions that take a
// transaction run inside the caller's; failures are thrown as KXBException.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolMBase.h"
#include "kxb/compressed_set.h"

namespace KXB {

class KXBRdbmsTran;

namespace ippool {

enum class RangeOperation { Add = 0, Delete = 1, Slice = 2 };

// End from netmask, start not above end; 10309 on the first faulty range.
void normalizeRanges(KXBIPRangeList& ranges);
// 0 for a valid netmask (65..128, or a contiguous IPv4 mask), -1 otherwise.
int checkNetmask(std::uint32_t netmask);
void netmaskToRangeEnd(KXBIPv6& end, const KXBIPv6& start, std::uint32_t netmask);

// Refuses ranges that overlap each other (10303), mix families (10312) or overlap a
// stored pool other than those in excluded (10303).
void validatePool(KXBRdbmsTran& tran, const KXBIPPool& pool, const KXBGUIDList& excluded = {});
// The same checks for a pool's whole range set.
void validateRangeSet(KXBRdbmsTran& tran, const compressed_set& ranges, const KXBGUIDList& excluded);
bool isSameAddressFamily(const compressed_set& set, const range& r);
bool isIPv4Address(const KXBIPv6Math& address);
// Range sets of all stored pools but the excluded ones, and their union (10304 when
// stored pools overlap).
void loadStoredRangeSets(KXBRdbmsTran& tran, std::map<KXBGUID, compressed_set>& pools, compressed_set& all,
                         const KXBGUIDList& excluded = {});
range toInternalRange(const KXBIPRange& r);

// Range lists and address texts into a range set (10304 for ranges that overlap what the
// set holds; 10309 for a text that is no address), and a set back into a list.
void rangesToSet(compressed_set& set, const KXBIPRangeList& ranges);
void addressesToSet(compressed_set& set, const std::vector<std::string>& addresses);
void setToRanges(KXBIPRangeList& ranges, const compressed_set& set);
// The pool's stored ranges as a set (empty for no pool).
compressed_set loadRangeSet(KXBRdbmsTran& tran, const KXBGUID& pool);

// Adds, deletes or slices ranges of pool (to destination), rewriting the rows and free
// ranges of the pools it changes. REQUIRES the writers' lock with those pools (lockPoolsForWriting).
void changeRangesLocked(KXBRdbmsTran& tran, RangeOperation operation, const KXBGUID& pool,
                        const KXBGUID& destination, KXBIPRangeList ranges);

}  // namespace ippool
}  // namespace KXB
