// Conversions between texts and 32-bit address or netmask numbers.
// A netmask is written either as a prefix length ("24") or dotted ("255.255.255.0");
// strToIp reads both: decimal text gives its value, dotted text its address number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KXB {

// Throws KXBException (code 400) for text that is neither a decimal number below 2^32
// nor a dotted IPv4 address; never returns a silent zero for bad text.
std::uint32_t strToIp(std::string_view text);
// As strToIp, without throwing: false on bad text (out unchanged).
bool tryStrToIp(std::string_view text, std::uint32_t& out) noexcept;

// Dotted text of a host-order 32-bit number ("255.255.255.0").
std::string ipToStr(std::uint32_t numeric);

// Decimal text of a number.
std::string intToStr(long long value);

}  // namespace KXB
