/*
 * Carries an allocation request to and from its message form. The reader fills a local object and
 * moves it to the caller only after every element has parsed, so a failed read leaves the caller's
 * params as they were.
 */
#include "kxb/KXBAllocateIPParams.h"

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

int KXBAllocateIPParams::Reader::operator()(const KXBMessageIterator& it, KXBAllocateIPParams& params) const {
  KXBAllocateIPParams read;
  // hasChild answers 0 when the element is there: an absent element keeps its default, one that is
  // present but unreadable fails the read.
  if (it.hasChild(kPoolElement) == 0 && it.getObj(read.poolId, kPoolElement) != 0) return -1;
  if (it.hasChild(kDeviceElement) == 0 && it.getObj(read.deviceId, kDeviceElement) != 0) return -1;
  if (it.getObject(read.objectIds, KXBReaderSet(KXBGUID::Reader(), kObjectElement, KXBReaderOptional)) != 0)
    return -1;
  if (it.getObject(read.addresses, KXBReaderList(KXBStringReader(), kAddressElement, KXBReaderOptional)) != 0)
    return -1;
  if (it.hasChild(kLeaseTimeElement) == 0 && it.getValueInt64(read.leaseTime, kLeaseTimeElement) != 0) return -1;
  if (it.hasChild(kCountElement) == 0 && it.getValueInt(read.count, kCountElement) != 0) return -1;
  params = std::move(read);
  return 0;
}

int KXBAllocateIPParams::Writer::operator()(KXBMessageIterator& it, const KXBAllocateIPParams& params) const {
  int failed = 0;
  if (params.poolId.isValid()) failed |= it.putObj(params.poolId, kPoolElement);
  if (params.deviceId.isValid()) failed |= it.putObj(params.deviceId, kDeviceElement);
  failed |= it.putObject(params.objectIds, KXBWriterList(KXBGUID::Writer(), kObjectElement));
  failed |= it.putObject(params.addresses, KXBWriterList(KXBStringWriter(), kAddressElement));
  // A lease time of 0 makes leaseSeconds fall back to the manager's default, so it is expressed by
  // leaving the element out.
  if (params.leaseTime != 0) failed |= it.putValueInt64(params.leaseTime, kLeaseTimeElement);
  if (params.count != 0) failed |= it.putValueInt(params.count, kCountElement);
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
