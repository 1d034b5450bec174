// Two functionality kinds with trivial local classes, for the kit's loader tests. Each
// purpose-built library registers one of them as a local library would.
#pragma once

#include "kxb/KXBAccessProviderPrototype.h"

namespace KXB {

class KXBPager {
 public:
  virtual ~KXBPager() = default;
  virtual int page() = 0;
};
class KXBMailer {
 public:
  virtual ~KXBMailer() = default;
  virtual int mail() = 0;
};

}  // namespace KXB

// The exports of each test library, resolved with dlsym; the prefix names the library.
using KitInitFn = int (*)();
using KitAddressFn = void* (*)();
