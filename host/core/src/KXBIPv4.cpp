/*
 * Parses dotted IPv4 text into a number in host byte order and formats it back; the constructor
 * throws where parse returns false.
 */
#include "kxb/KXBIPv4.h"

#include <arpa/inet.h>

#include <cstring>

#include "kxb/IPConvert.h"
#include "kxb/KXBException.h"

namespace KXB {

KXBIPv4::KXBIPv4(std::string_view text) {
  if (!parse(text, *this)) throw KXBException(400, "invalid IPv4 address: '" + std::string(text) + "'");
}

bool KXBIPv4::parse(std::string_view text, KXBIPv4& out) noexcept {
  char buffer[INET_ADDRSTRLEN + 1];
  // A string_view need not end in NUL, so the text is copied, and this check keeps room for the
  // terminator.
  if (text.empty() || text.size() >= sizeof buffer) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  in_addr address;
  if (::inet_pton(AF_INET, buffer, &address) != 1) return false;
  out.numeric_ = ntohl(address.s_addr);
  return true;
}

std::string KXBIPv4::toString() const { return ipToStr(numeric_); }

}  // namespace KXB
