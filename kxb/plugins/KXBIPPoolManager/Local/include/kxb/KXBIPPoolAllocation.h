// KXBIPPoolAllocation: one allocated address with the network parameters of its pool.
// Layout: the base data's 1658/1659/1660, then 1262 the address text.
// A plain value: copyable, no locking.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolBaseData.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBIPPoolAllocation : KXBIPPoolBaseData {
  static constexpr int kAddressElement = 1262;

  KXBIPPoolAllocation() = default;
  // Takes the pool's network parameters; the address is left empty.
  explicit KXBIPPoolAllocation(const KXBIPPool& pool) : KXBIPPoolBaseData(pool) {}

  std::string address;

  friend bool operator==(const KXBIPPoolAllocation& a, const KXBIPPoolAllocation& b) {
    return static_cast<const KXBIPPoolBaseData&>(a) == b && a.address == b.address;
  }

  // 0, or -1 when the address is missing or a field is not of its form.
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBIPPoolAllocation& allocation) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBIPPoolAllocation& allocation) const;
  };
};

using KXBIPPoolAllocationList = std::vector<KXBIPPoolAllocation>;

}  // namespace KXB
