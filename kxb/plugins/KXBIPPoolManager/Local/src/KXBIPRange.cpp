/*
 * Reads and writes an IP range as message elements: a required start, an optional end and an
 * optional netmask, whose consistency is not checked here but in normalizeRanges.
 */
#include "kxb/KXBIPRange.h"

#include <string>

#include "kxb/IPConvert.h"
#include "kxb/KXBIPv6Element.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBIPRange::Reader::operator()(const KXBMessageIterator& it, KXBIPRange& range) const {
  KXBIPRange read;
  if (it.getObject(read.start, KXBIPv6Reader(), kStartElement) != 0) return -1;
  if (it.hasChild(kEndElement) == 0 && it.getObject(read.end, KXBIPv6Reader(), kEndElement) != 0) return -1;
  if (it.hasChild(kNetmaskElement) == 0) {
    std::string text;
    if (it.getValue(text, kNetmaskElement) != 0 || !tryStrToIp(text, read.netmask)) return -1;
  }
  range = read;
  return 0;
}

int KXBIPRange::Writer::operator()(KXBMessageIterator& it, const KXBIPRange& range) const {
  int failed = it.putObject(range.start, KXBIPv6Writer(), kStartElement);
  if (!range.end.isAny()) failed |= it.putObject(range.end, KXBIPv6Writer(), kEndElement);
  // The same split at 128 as in checkNetmask: prefix 120 is written as a plain number, 0xFFFFFF00
  // as a dotted mask.
  if (range.netmask != 0)
    failed |= it.putValue(range.netmask <= 128 ? intToStr(range.netmask) : ipToStr(range.netmask), kNetmaskElement);
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
