// KXBAllocateIPParams: what an allocation asks for: an explicit pool, or a network card
// (not supported), or managed objects whose bound pools are candidates; the wanted
// addresses (empty: any); the lease time in seconds (0: the default); the count (0: one).
// Layout (children of the allocate_ip command element itself): 1010 pool id, 2171 device
// id, 2183 object ids (repeated), 1262 addresses (repeated), 2172 lease time, 2173 count.
// A plain value: copyable, no locking.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBAllocateIPParams {
  static constexpr int kPoolElement = 1010;
  static constexpr int kDeviceElement = 2171;
  static constexpr int kObjectElement = 2183;
  static constexpr int kAddressElement = 1262;
  static constexpr int kLeaseTimeElement = 2172;
  static constexpr int kCountElement = 2173;

  KXBGUID poolId;
  KXBGUID deviceId;
  std::set<KXBGUID> objectIds;
  std::vector<std::string> addresses;
  std::int64_t leaseTime = 0;
  int count = 0;

  friend bool operator==(const KXBAllocateIPParams&, const KXBAllocateIPParams&) = default;

  // 0, or -1 when a present field is not of its form (nothing is required).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBAllocateIPParams& params) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBAllocateIPParams& params) const;
  };
};

}  // namespace KXB
