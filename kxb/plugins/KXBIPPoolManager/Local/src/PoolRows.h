// Helpers every part of KXBIPPoolMLocal shares: addresses in two BIGINT halves, the
// condition that selects the address rows of one range, and the frame of a public
// operation. Internal to the library.
#pragma once

#include <cstdint>
#include <utility>

#include "kxb/IPv6Format.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBIPv6Math.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTransactional.h"
#include "sqbind/ASAttribute.h"
#include "sqbind/ASInt64.h"
#include "sqbind/Guid.h"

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

// An address from the values of its two columns.
inline KXBIPv6Math addressFromHalves(long long low, long long high) {
  return KXBIPv6Math(IPv6Format::Numeric(static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high)).ip());
}

// The 16 big-endian bytes of an address (the key columns of IPPoolFree, IPPoolRange and
// IPPoolAddressChange): byte order is number order, which the signed halves' is not.
inline Guid addressKey(const KXBIPv6Math& address) {
  const IPv6Format::Numeric n(*address);
  Guid key;
  for (int i = 0; i < 8; ++i) {
    key.Raw()[i] = static_cast<unsigned char>(n.high() >> (56 - 8 * i));
    key.Raw()[8 + i] = static_cast<unsigned char>(n.low() >> (56 - 8 * i));
  }
  return key;
}

inline KXBIPv6Math addressFromKey(const Guid& key) {
  std::uint64_t high = 0, low = 0;
  for (int i = 0; i < 8; ++i) {
    high = (high << 8) | key.Raw()[i];
    low = (low << 8) | key.Raw()[8 + i];
  }
  return KXBIPv6Math(IPv6Format::Numeric(low, high).ip());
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

// The server's error for a statement that waited for a row lock longer than it waits.
inline constexpr unsigned int kLockWaitTimeout = 1205;

// A lock wait that ran out is a database failure like any other to a caller that switches
// on the operator's codes (10300), but no fault of the library's: its text says that the
// pool was busy and the request may simply be sent again.
[[noreturn]] void throwBusy(const AException& e);

// The edge of every public operation: body(tran) in a transaction that reads what was
// committed (the lock rules rely on it) and commits; a KXBException gives its code (text
// as the last error), a database failure 10300 (a lock wait that ran out says so). A
// transaction of its own that the server chose as a deadlock's victim (the server rolled
// it back whole) runs again, after restart() undid what the body gave its caller.
template <class Body, class Restart>
int runPublicOperation(Body&& body, Restart&& restart) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    bool again = false;
    const int rc = runTransactional(IPPoolCode::kInternal, KXBRdbmsTran::Isolation::ReadCommitted,
                                    [&](KXBRdbmsTran& tran) {
      try {
        body(tran);
      } catch (const AException& e) {
        if (e.code() == kLockWaitTimeout) throwBusy(e);
        if (e.code() != kDeadlockError || !tran.isOutermost() || attempt == kAttempts) throw;
        again = true;
      }
    });
    if (!again) return rc;
    restart();
  }
}

template <class Body>
int runPublicOperation(Body&& body) {
  return runPublicOperation(std::forward<Body>(body), [] {});
}

}  // namespace KXB
