#include "kxb/KXBIPRange.h"

#include "kxb/KXBIPv6Element.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBIPRange::Reader::operator()(const KXBMessageIterator& it, KXBIPRange& range) const {
  KXBIPRange read;
  if (it.getObject(read.start, KXBIPv6Reader(), kStartElement) != 0) return -1;
  if (it.hasChild(kEndElement) == 0 && it.getObject(read.end, KXBIPv6Reader(), kEndElement) != 0) return -1;
  if (it.hasChild(kNetmaskElement) == 0) {
    std::int64_t netmask = 0;
    if (it.getValueInt64(netmask, kNetmaskElement) != 0 || netmask < 0 || netmask > 0xffffffffLL) return -1;
    read.netmask = static_cast<std::uint32_t>(netmask);
  }
  range = read;
  return 0;
}

int KXBIPRange::Writer::operator()(KXBMessageIterator& it, const KXBIPRange& range) const {
  int failed = it.putObject(range.start, KXBIPv6Writer(), kStartElement);
  if (!range.end.isAny()) failed |= it.putObject(range.end, KXBIPv6Writer(), kEndElement);
  if (range.netmask != 0) failed |= it.putValueInt64(range.netmask, kNetmaskElement);
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
