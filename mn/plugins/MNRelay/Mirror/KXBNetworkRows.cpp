/*
 * Turns address texts into rows for one network device and inserts them at once through the
 * caller's transaction. The text is parsed first, and the numeric halves are assigned from the
 * parsed address.
 */
#include "KXBNetworkRows.h"

#include <cstdint>

#include "kxb/IPConvert.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXBIPv4.h"
#include "kxb/KXBIPv6.h"
#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/ServerIPAddress.h"

namespace KXB {
namespace {

// The unsigned halves' bits in signed columns.
long long bits(std::uint64_t half) { return static_cast<long long>(half); }

}  // namespace

void insertIPAddress(const KXBRdbmsTran& tran, int netDevice, const KXBIPAddress& address) {
  IPAddress row;
  row.netDevice = netDevice;
  KXBIPv6 ip;
  if (KXBIPv6::parse(address.address(), ip)) {
    const IPv6Format::Numeric n(ip);
    // The cast keeps the bits, not the unsigned order: a half of 0xFFFFFFFFFFFFFFFF is stored as
    // -1.
    row.low = bits(n.low());
    row.high = bits(n.high());
    // Text is formatted back from the parsed number, so different spellings of one address are
    // stored alike.
    row.address = IPv6Format::IPv4Compatible::format(ip);
  } else {
    row.address = address.address();
  }
  std::uint32_t mask = 0;
  // Widening from 32 unsigned bits keeps a mask with its top bit set positive.
  if (tryStrToIp(address.netmask(), mask)) row.mask = static_cast<long long>(mask);
  tran->Insert(row);
}

void insertServerIPAddress(const KXBRdbmsTran& tran, int netDevice, const std::string& text, bool ipv4List) {
  ServerIPAddress row;
  row.netDevice = netDevice;
  row.kind = ipv4List ? 1 : 0;
  if (ipv4List) {
    KXBIPv4 ip;
    if (KXBIPv4::parse(text, ip)) row.low = static_cast<long long>(ip.numeric());
    row.high = 0LL;
  } else {
    KXBIPv6 ip;
    if (KXBIPv6::parse(text, ip)) {
      const IPv6Format::Numeric n(ip);
      row.low = bits(n.low());
      row.high = bits(n.high());
    }
  }
  tran->Insert(row);
}

}  // namespace KXB
