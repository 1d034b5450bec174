// KXBIPPool: a pool of addresses: its id (the id of its BaseObject row; the empty GUID
// asks create for a new one), name, description, network parameters, ranges, the
// managed objects it is bound to, and whether automatic allocation skips it.
// Layout (each field a child of the pool element, marked namespace 306, type 143):
//   1010 id, 1011 name, 1012 description, the base data's 1658/1659/1660,
//   1667 ranges: a container of 1662 ranges; present = specified, also when empty,
//   1668 bindings: a container of 2183 object ids; present = specified,
//   1661 disabled (true/false); present = specified.
// A plain value: copyable, no locking.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBIPPoolBaseData.h"
#include "kxb/KXBIPRange.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

using KXBGUIDList = std::set<KXBGUID>;

struct KXBIPPool : KXBIPPoolBaseData {
  static constexpr int kIdElement = 1010;
  static constexpr int kNameElement = 1011;
  static constexpr int kDescriptionElement = 1012;
  static constexpr int kRangesElement = 1667;
  static constexpr int kRangeElement = 1662;
  static constexpr int kBindingsElement = 1668;
  static constexpr int kObjectElement = 2183;
  static constexpr int kDisabledElement = 1661;
  static constexpr int kNamespace = 306;
  static constexpr int kType = 143;

  KXBGUID id;
  std::string name;
  std::string description;
  KXBOptionalProperty<std::vector<KXBIPRange>> ranges;
  KXBOptionalProperty<KXBGUIDList> bindings;
  KXBOptionalProperty<bool> disabled;

  // 0, or -1 when a present field is not of its form (nothing is required).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBIPPool& pool) const;
  };
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kType; }
    int operator()(KXBMessageIterator& it, const KXBIPPool& pool) const;
  };
};

bool operator==(const KXBIPPool& a, const KXBIPPool& b);

}  // namespace KXB
