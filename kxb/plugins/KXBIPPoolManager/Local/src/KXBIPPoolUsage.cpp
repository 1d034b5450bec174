/*
 * Converts pool usage records to message elements and back, with the usage reader and writer
 * handing each address item to the item's own reader and writer. Readers fill a local object and
 * assign it only once everything has been read, so a failed read leaves the caller's object as it
 * was. Writers carry on after a failed element and report the failure at the end, so a failed
 * write can leave a partly filled message.
 */
#include "kxb/KXBIPPoolUsage.h"

#include <string>

#include "kxb/KXBIPv6Element.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

namespace {

// A count's decimal text; -1 for anything else, also for a value above 2^128 - 1.
int readCount(const KXBMessageIterator& it, int id, AddressCount& count) {
  std::string text;
  // Empty text is refused, as the loop would otherwise turn it into 0.
  if (it.getValue(text, id) != 0 || text.empty()) return -1;
  AddressCount value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so value never overflows. If the maximum were 255, 25 followed by
    // 5 would pass (250 / 10 = 25), while 25 followed by 6 would fail (249 / 10 = 24).
    if (value > (kMaxAddressCount - digit) / 10) return -1;
    value = value * 10 + digit;
  }
  count = value;
  return 0;
}

}  // namespace

int KXBIPPoolAllocationItem::Reader::operator()(const KXBMessageIterator& it, KXBIPPoolAllocationItem& item) const {
  KXBIPPoolAllocationItem read;
  // The id may be absent, but one that is present must be readable.
  if (it.hasChild(kIdElement) == 0 && it.getObj(read.id, kIdElement) != 0) return -1;
  if (it.getObject(read.address, KXBIPv6Reader(), kAddressElement) != 0) return -1;
  if (it.getValueInt64(read.secondsLeft, kSecondsLeftElement) != 0) return -1;
  item = read;
  return 0;
}

int KXBIPPoolAllocationItem::Writer::operator()(KXBMessageIterator& it, const KXBIPPoolAllocationItem& item) const {
  int failed = 0;
  if (item.id.isValid()) failed |= it.putObj(item.id, kIdElement);
  failed |= it.putObject(item.address, KXBIPv6Writer(), kAddressElement);
  failed |= it.putValueInt64(item.secondsLeft, kSecondsLeftElement);
  return failed != 0 ? -1 : 0;
}

int KXBIPPoolUsage::Reader::operator()(const KXBMessageIterator& it, KXBIPPoolUsage& usage) const {
  KXBIPPoolUsage read;
  if (it.getObj(read.id, kIdElement) != 0) return -1;
  if (readCount(it, kTotalElement, read.total) != 0 || readCount(it, kFreeElement, read.free) != 0) return -1;
  // The list is optional because usage asked for without details carries no items.
  if (it.getObject(read.items, KXBReaderList(KXBIPPoolAllocationItem::Reader(), kItemElement, KXBReaderOptional)) != 0)
    return -1;
  usage = std::move(read);
  return 0;
}

int KXBIPPoolUsage::Writer::operator()(KXBMessageIterator& it, const KXBIPPoolUsage& usage) const {
  int failed = it.putObj(usage.id, kIdElement);
  failed |= it.putValue(countToString(usage.total), kTotalElement);
  failed |= it.putValue(countToString(usage.free), kFreeElement);
  failed |= it.putObject(usage.items, KXBWriterList(KXBIPPoolAllocationItem::Writer(), kItemElement));
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
