/*
 * Reads an address from an element's text, failing when the text is missing or does not parse, and
 * writes one in the IPv4Compatible format.
 */
#include "kxb/KXBIPv6Element.h"

#include <string>

#include "kxb/IPv6Format.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBIPv6Reader::operator()(const KXBMessageIterator& it, KXBIPv6& value) const {
  std::string text;
  if (it.getValue(text) != 0) return -1;
  return KXBIPv6::parse(text, value) ? 0 : -1;
}

int KXBIPv6Writer::operator()(KXBMessageIterator& it, const KXBIPv6& value) const {
  return it.putValue(IPv6Format::IPv4Compatible::format(value));
}

}  // namespace KXB
