/*
 * Treats a 16-byte IPv6 address as two 64-bit numbers, most significant byte first, and uses them
 * to print an address in dotted IPv4 form when its upper 96 bits are zero.
 */
#include "kxb/IPv6Format.h"

#include "kxb/IPConvert.h"

namespace KXB::IPv6Format {

namespace {

std::uint64_t readHalf(const KXBIPv6::Bytes& bytes, std::size_t from) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 8; ++i) v = v << 8 | bytes[i];
  return v;
}

void writeHalf(KXBIPv6::Bytes& bytes, std::size_t from, std::uint64_t v) noexcept {
  // The test decrements after comparing, so byte from is still written and the unsigned index
  // never wraps inside the body, even for from 0.
  for (std::size_t i = from + 8; i-- > from;) {
    bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace

Numeric::Numeric(const KXBIPv6& address) noexcept
    : low_(readHalf(address.bytes(), 8)), high_(readHalf(address.bytes(), 0)) {}

KXBIPv6 Numeric::ip() const noexcept {
  KXBIPv6::Bytes bytes{};
  writeHalf(bytes, 0, high_);
  writeHalf(bytes, 8, low_);
  return KXBIPv6(bytes);
}

bool IPv4Compatible::test(const KXBIPv6& address) noexcept {
  Numeric n(address);
  return n.high() == 0 && (n.low() >> 32) == 0;
}

std::string IPv4Compatible::format(const KXBIPv6& address) {
  if (test(address)) return ipToStr(static_cast<std::uint32_t>(Numeric(address).low()));
  return address.toString();
}

}  // namespace KXB::IPv6Format
