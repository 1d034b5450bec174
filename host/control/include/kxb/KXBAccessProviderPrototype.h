// KXBAccessProviderPrototype: the access under which a request runs (an operator's local
// access, a synchronous operator access). The host's operator frame derives the concrete
// providers; a local object that is given none runs with no caller identity.
// Reference-counted: held by boost::intrusive_ptr.
#pragma once

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBAccessProviderPrototype : public virtual KXBRefCounter {
 public:
  ~KXBAccessProviderPrototype() override = default;
};

using KXBAccessProviderSP = boost::intrusive_ptr<KXBAccessProviderPrototype>;

}  // namespace KXB
