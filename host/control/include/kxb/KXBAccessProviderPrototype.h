// KXBAccessProviderPrototype: the access under which a request runs or a subscription is
// opened (an operator's local access, a synchronous operator access). getAccess gives the
// access itself (KXBAccessPrototype), or null when there is none any more (an operator
// that was disconnected): then nothing may be started in its name. A local object that
// is given no provider runs with no caller identity.
// Reference-counted: held by boost::intrusive_ptr.
#pragma once

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBAccessPrototype;
using KXBAccessSP = boost::intrusive_ptr<KXBAccessPrototype>;

class KXBAccessProviderPrototype : public virtual KXBRefCounter {
 public:
  ~KXBAccessProviderPrototype() override = default;

  // The access, or null. The base has none.
  virtual KXBAccessSP getAccess();
};

using KXBAccessProviderSP = boost::intrusive_ptr<KXBAccessProviderPrototype>;

}  // namespace KXB
