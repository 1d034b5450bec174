// KXBFunctional: the root of every functionality kind's interface. A local object may be
// destroyed through it (or through any other of its interfaces).
#pragma once

namespace KXB {

class KXBFunctional {
 public:
  virtual ~KXBFunctional() = default;
};

}  // namespace KXB
