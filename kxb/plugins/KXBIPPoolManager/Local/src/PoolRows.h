// Helpers every part of KXBIPPoolMLocal shares: addresses in two BIGINT halves, the
// condition that selects the address rows of one range, and the frame of a public
// operation. Internal to the library.
#pragma once

#include <cstdint>
#include <utility>

#include "kxb/IPv6Format.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "kxb/KXBIPv6Math.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTransactional.h"
#include "sqbind/ASAttribute.h"
#include "sqbind/ASInt64.h"

class IPAddress;
class IPPool;
class IPPoolTempLease;

namespace KXB {

struct KXBIPPool;

// The halves' bit patterns go into the signed columns unchanged.
inline void ipToNumericPair(const KXBIPv6& address, ASInt64& low, ASInt64& high) {
  const IPv6Format::Numeric n(address);
  low = static_cast<long long>(n.low());
  high = static_cast<long long>(n.high());
}

inline KXBIPv6 ipFromNumericPair(const ASInt64& low, const ASInt64& high) {
  return IPv6Format::Numeric(static_cast<std::uint64_t>(low.Get()), static_cast<std::uint64_t>(high.Get())).ip();
}

// Rows whose (high, low) columns hold an address of r, compared as one unsigned 128-bit
// number. The columns are signed, so a half of 2^63 or more is negative there: a per-half
// signed test would miss such addresses, and testing each half on its own would take
// addresses outside the range whenever the bounds' high halves differ.
ASComparison inRangeCondition(const ASAttribute& low, const ASAttribute& high, const range& r);
// The condition above on the halves of a configured address (IPAddress) and of a lease
// (IPPoolTempLease); the attributes refer to row, which the cursor fetches into.
ASComparison configuredInRangeCondition(const IPAddress& row, const range& r);
ASComparison leasedInRangeCondition(const IPPoolTempLease& row, const range& r);

// id, netmask, gateway, name servers and disabled flag of a pool from its IPPool row.
void ipPoolFromRecord(KXBIPPool& pool, const IPPool& row);

// The start-end text of a range that error texts name.
std::string rangeText(const KXBIPv6& start, const KXBIPv6& end);

// The edge of every public operation: body(tran) in a transaction that commits; a
// KXBException gives its code (text as the last error), a database failure 10300.
template <class Body>
int runPublicOperation(Body&& body) {
  return runTransactional(IPPoolCode::kInternal, std::forward<Body>(body));
}

}  // namespace KXB
