// KXBIPRange: one address range of a pool as a client gives it: a start and either an end
// or a netmask (65..128 a prefix length, above 128 a 32-bit IPv4 mask; 0 none), from
// which the end is worked out before the range is stored.
// Layout: children 1663 start, 1664 end (absent: not given), 1665 netmask (absent: 0), a prefix length in decimal or a mask dotted.
// A plain value: copyable, no locking.
#pragma once

#include <cstdint>

#include "kxb/KXBIPv6.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBIPRange {
  static constexpr int kStartElement = 1663;
  static constexpr int kEndElement = 1664;
  static constexpr int kNetmaskElement = 1665;

  KXBIPv6 start;
  KXBIPv6 end;                // the unspecified address: not given
  std::uint32_t netmask = 0;  // 0: not given

  friend bool operator==(const KXBIPRange& a, const KXBIPRange& b) {
    return a.start == b.start && a.end == b.end && a.netmask == b.netmask;
  }

  // 0, or -1 when the start is missing or a field is not of its form.
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBIPRange& range) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBIPRange& range) const;
  };
};

}  // namespace KXB
