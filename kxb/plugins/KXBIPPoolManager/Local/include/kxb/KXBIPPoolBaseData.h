// KXBIPPoolBaseData: the network parameters a pool hands out with each address: netmask
// text (a prefix length or a dotted IPv4 mask; empty: none), name servers (only the first
// two are stored) and gateway (the unspecified address: none).
// Layout: children 1658 netmask (absent: empty), 1659 the name servers as a container of
// 1262 addresses (absent: dns unspecified), 1660 gateway (absent: none).
// A plain value: copyable, no locking.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBIPv6.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

struct KXBIPPoolBaseData {
  static constexpr int kNetmaskElement = 1658;
  static constexpr int kDnsElement = 1659;
  static constexpr int kAddressElement = 1262;
  static constexpr int kGatewayElement = 1660;

  std::string netmask;
  KXBOptionalProperty<std::vector<KXBIPv6>> dns;
  KXBIPv6 gateway;

  // The fields' children of the current element, for the records built on this one.
  int readFields(const KXBMessageIterator& it);
  int writeFields(KXBMessageIterator& it) const;
};

bool operator==(const KXBIPPoolBaseData& a, const KXBIPPoolBaseData& b);

}  // namespace KXB
