/*
 * Reads and writes one allocation: the network settings shared with pools, then the address, which
 * is read without first testing that it is there.
 */
#include "kxb/KXBIPPoolAllocation.h"

#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBIPPoolAllocation::Reader::operator()(const KXBMessageIterator& it, KXBIPPoolAllocation& allocation) const {
  KXBIPPoolAllocation read;
  if (read.readFields(it) != 0 || it.getValue(read.address, kAddressElement) != 0) return -1;
  allocation = std::move(read);
  return 0;
}

int KXBIPPoolAllocation::Writer::operator()(KXBMessageIterator& it, const KXBIPPoolAllocation& allocation) const {
  // A plain | runs both writes, even when the first fails.
  const int failed = allocation.writeFields(it) | it.putValue(allocation.address, kAddressElement);
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
