/*
 * Reads and writes the network settings that pools and allocations share. readFields fills the
 * object in place and may leave it half filled on failure, so the readers call it on a local
 * object they discard.
 */
#include "kxb/KXBIPPoolBaseData.h"

#include "kxb/KXBIPv6Element.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

int KXBIPPoolBaseData::readFields(const KXBMessageIterator& it) {
  if (it.hasChild(kNetmaskElement) == 0 && it.getValue(netmask, kNetmaskElement) != 0) return -1;
  if (it.hasChild(kDnsElement) == 0) {
    std::vector<KXBIPv6> servers;
    if (it.seek(kDnsElement) != 0) return -1;
    const int result = it.getObject(servers, KXBReaderList(KXBIPv6Reader(), kAddressElement, KXBReaderOptional));
    it.leaveElement();
    if (result != 0) return -1;
    // Reached for an empty list too: a present element makes dns specified, and setIPPool then
    // replaces the stored servers.
    dns = servers;
  }
  if (it.hasChild(kGatewayElement) == 0 && it.getObject(gateway, KXBIPv6Reader(), kGatewayElement) != 0) return -1;
  return 0;
}

int KXBIPPoolBaseData::writeFields(KXBMessageIterator& it) const {
  int failed = 0;
  if (!netmask.empty()) failed |= it.putValue(netmask, kNetmaskElement);
  if (dns.isSpecified()) {
    if (it.addChild(kDnsElement) != 0) return -1;
    failed |= it.putObject(dns.get(), KXBWriterList(KXBIPv6Writer(), kAddressElement));
    it.leaveElement();
  }
  // The "any" address stands for no gateway and is left out, as an empty netmask is.
  if (!gateway.isAny()) failed |= it.putObject(gateway, KXBIPv6Writer(), kGatewayElement);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBIPPoolBaseData& a, const KXBIPPoolBaseData& b) {
  return a.netmask == b.netmask && a.dns.isSpecified() == b.dns.isSpecified() && a.dns.get() == b.dns.get() &&
         a.gateway == b.gateway;
}

}  // namespace KXB
