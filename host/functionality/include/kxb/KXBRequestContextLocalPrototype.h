// KXBRequestContextLocalPrototype: the context of a local request (KXBRequestLocal), the
// kind a local implementation reports its progress through. The request runs on the
// caller's thread, so freportProgress reaches the client of the host request that thread
// runs and the synchronous handler at once. Owned and shared as its base is; not locked.
#pragma once

#include "kxb/KXBRequestContextPrototype.h"

namespace KXB {

class KXBRequestContextLocalPrototype : public KXBRequestContextPrototype {
 public:
  using KXBRequestContextPrototype::KXBRequestContextPrototype;
};

using KXBRequestContextLocalSP = boost::intrusive_ptr<KXBRequestContextLocalPrototype>;

}  // namespace KXB
