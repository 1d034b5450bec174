/*
 * Turns address text into numeric columns and, for server addresses, back into text. An IPv6 value
 * is split into two 64-bit halves, low and high, whose bits are kept unchanged in signed columns.
 * Text that does not parse sets no number, so a reused row would keep its old ones.
 */
#include "kxb/mirror/AddressColumns.h"

#include <cstdint>

#include "kxb/IPConvert.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXBIPv4.h"
#include "kxb/KXBIPv6.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/ServerIPAddress.h"

namespace KXB {
namespace {

// The unsigned halves' bits in signed columns.
long long bits(std::uint64_t half) { return static_cast<long long>(half); }

}  // namespace

void fillIPAddress(IPAddress& row, int netDevice, const KXBIPAddress& address) {
  row.netDevice = netDevice;
  KXBIPv6 ip;
  if (KXBIPv6::parse(address.address(), ip)) {
    const IPv6Format::Numeric n(ip);
    row.low = bits(n.low());
    row.high = bits(n.high());
    row.address = IPv6Format::IPv4Compatible::format(ip);
  } else {
    // Text that does not parse is kept as given, without numbers.
    row.address = address.address();
  }
  std::uint32_t mask = 0;
  if (tryStrToIp(address.netmask(), mask)) row.mask = static_cast<long long>(mask);
}

void fillServerIPAddress(ServerIPAddress& row, int netDevice, const std::string& text, ServerAddressList list) {
  row.netDevice = netDevice;
  row.kind = static_cast<int>(list);
  if (list == IPv4AddressList) {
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
}

bool readServerIPAddress(const ServerIPAddress& row, std::string& text, ServerAddressList& list) {
  if (row.kind.IsNull() || (row.kind.Get() != IPv4AddressList && row.kind.Get() != IPv6AddressList)) return false;
  // fillServerIPAddress leaves low unset when the text does not parse, so NULL here means there is
  // no address to give back.
  if (row.low.IsNull()) return false;
  list = static_cast<ServerAddressList>(row.kind.Get());
  const auto low = static_cast<std::uint64_t>(row.low.Get());
  const auto high = static_cast<std::uint64_t>(row.high.Get());
  // A low of 0x100000000 does not fit 32 bits, so even a row of the IPv4 kind is then rendered as
  // IPv6.
  if (list == IPv4AddressList && high == 0 && low <= 0xffffffffULL)
    text = ipToStr(static_cast<std::uint32_t>(low));
  else
    text = IPv6Format::Numeric(low, high).ip().toString();
  return true;
}

}  // namespace KXB
