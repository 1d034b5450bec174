// KXBObjectToPolicyAssignment: one policy assigned to an object, with its override flag
// (element 2278 of "policym"). Layout: 1010 policy id (required), 2281 flag (0 when absent).
// Plain value: copyable, no locking.
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

class KXBMessageIterator;

struct KXBObjectToPolicyAssignment {
  static constexpr int kPolicyElement = 1010;
  static constexpr int kFlagElement = 2281;

  KXBGUID policy;
  int flag = 0;  // non-zero: the policy's rules override those already in place

  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBObjectToPolicyAssignment& assignment) const;
  };
  struct Writer : KXBWriterBase {
    int operator()(KXBMessageIterator& it, const KXBObjectToPolicyAssignment& assignment) const;
  };

  friend bool operator==(const KXBObjectToPolicyAssignment&, const KXBObjectToPolicyAssignment&) = default;
};

}  // namespace KXB
