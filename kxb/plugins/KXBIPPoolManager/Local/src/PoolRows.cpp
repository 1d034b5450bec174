/*
 * Builds the SQL conditions that select address rows inside a range, and turns pool rows into
 * KXBIPPool values. An address is stored as two signed 64-bit columns holding unsigned bit
 * patterns, so inRangeCondition splits a range by its high halves and leaves the comparison of a
 * half to unsignedBetween. The configured and leased variants only pick the columns.
 */
#include "PoolRows.h"

#include <limits>

#include "kxb/IPConvert.h"
#include "kxb/KXBIPPool.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPool.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"

namespace KXB {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;

// column in [a, b], both unsigned (a <= b), over a signed column.
ASComparison unsignedBetween(const ASAttribute& column, std::uint64_t a, std::uint64_t b) {
  const long long sa = static_cast<long long>(a);
  const long long sb = static_cast<long long>(b);
  // The cast keeps the order while both bounds lie on the same side of 2^63: 2^63 and 2^64-1
  // become INT64_MIN and -1.
  if ((a < kSignBit) == (b < kSignBit)) return column >= sa && column <= sb;
  // a below 2^63, b at or above: [a, INT64_MAX] and [INT64_MIN, b] as signed numbers.
  return column >= sa || column <= sb;
}

}  // namespace

ASComparison inRangeCondition(const ASAttribute& low, const ASAttribute& high, const range& r) {
  const IPv6Format::Numeric s(*r.start);
  const IPv6Format::Numeric e(*r.end);
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  if (s.high() == e.high()) return high == static_cast<long long>(s.high()) && unsignedBetween(low, s.low(), e.low());
  // When the high halves differ, the first one takes low halves from the start upwards and the
  // last one takes them from 0 to the end.
  ASComparison condition = (high == static_cast<long long>(s.high()) && unsignedBetween(low, s.low(), top)) ||
                           (high == static_cast<long long>(e.high()) && unsignedBetween(low, 0, e.low()));
  // Adds the high halves lying wholly between. For 1 and 3 that is just 2; for 1 and 2 there is
  // none, and the bounds would come out as 2 and 1, breaking the a <= b that unsignedBetween
  // needs.
  if (e.high() - s.high() >= 2) condition = condition || unsignedBetween(high, s.high() + 1, e.high() - 1);
  return condition;
}

ASComparison configuredInRangeCondition(const IPAddress& row, const range& r) {
  return inRangeCondition(row.Attr(row.low), row.Attr(row.high), r);
}

ASComparison leasedInRangeCondition(const IPPoolTempLease& row, const range& r) {
  return inRangeCondition(row.Attr(row.ipLow), row.Attr(row.ipHigh), r);
}

namespace {

std::string netmaskText(std::uint32_t netmask) { return netmask <= 128 ? intToStr(netmask) : ipToStr(netmask); }

}  // namespace

void ipPoolFromRecord(KXBIPPool& pool, const IPPool& row) {
  pool.id = rdbmsGuidToGuid(row.id.Get());
  pool.netmask = row.netmask.IsNotNull() ? netmaskText(static_cast<std::uint32_t>(row.netmask.Get())) : "";
  pool.gateway = row.gatewayLow.IsNotNull() ? ipFromNumericPair(row.gatewayLow, row.gatewayHigh) : KXBIPv6();
  std::vector<KXBIPv6> dns;
  if (row.dns1Low.IsNotNull()) dns.push_back(ipFromNumericPair(row.dns1Low, row.dns1High));
  if (row.dns2Low.IsNotNull()) dns.push_back(ipFromNumericPair(row.dns2Low, row.dns2High));
  // With no name server stored, dns stays unspecified instead of becoming an empty list.
  if (!dns.empty()) pool.dns = dns;
  pool.disabled = row.disabled.Get() != 0;
}

std::string rangeText(const KXBIPv6& start, const KXBIPv6& end) { return start.toString() + "-" + end.toString(); }

void throwBusy(const AException& e) {
  onRdbmsError(e);  // the server's text to the log, as for any refusal of the database
  KXB_THROW_ERROR(IPPoolCode::kInternal,
                  "an IP pool the request needs was busy: held by another request for longer than the database "
                  "waits for it; the request may be tried again");
}

}  // namespace KXB
