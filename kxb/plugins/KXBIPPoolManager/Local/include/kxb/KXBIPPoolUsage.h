// KXBIPPoolUsage: how full one pool is: its address count, how many of them are free and,
// when details were asked for, the used addresses (KXBIPPoolAllocationItem: configured on
// a network device, seconds left 0; or leased, the seconds until the lease ends, >= 1).
// Counts are unsigned 128-bit (a /64 pool alone holds 2^64 addresses) and travel as
// decimal text.
// Layout: 1010 id, 2174 total, 2175 free, 2176 items (repeated), each with 1010 its id
// (empty here), 1262 the address and 2177 the seconds left.
// Plain values: copyable, no locking.
#pragma once

#include <cstdint>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBIPv6.h"
#include "kxb/KXBIPv6Math.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBIPPoolAllocationItem {
  static constexpr int kIdElement = 1010;
  static constexpr int kAddressElement = 1262;
  static constexpr int kSecondsLeftElement = 2177;

  KXBGUID id;
  KXBIPv6 address;
  std::int64_t secondsLeft = 0;

  friend bool operator==(const KXBIPPoolAllocationItem&, const KXBIPPoolAllocationItem&) = default;

  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBIPPoolAllocationItem& item) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBIPPoolAllocationItem& item) const;
  };
};

struct KXBIPPoolUsage {
  static constexpr int kIdElement = 1010;
  static constexpr int kTotalElement = 2174;
  static constexpr int kFreeElement = 2175;
  static constexpr int kItemElement = 2176;

  KXBGUID id;
  AddressCount total = 0;
  AddressCount free = 0;
  std::vector<KXBIPPoolAllocationItem> items;

  friend bool operator==(const KXBIPPoolUsage&, const KXBIPPoolUsage&) = default;

  // 0, or -1 when the id or a count is missing or a field is not of its form.
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBIPPoolUsage& usage) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBIPPoolUsage& usage) const;
  };
};

}  // namespace KXB
