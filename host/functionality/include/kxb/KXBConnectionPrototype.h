// KXBConnectionPrototype: a connection a request may be bound to (the node transport
// derives the concrete ones). Reference-counted: held by boost::intrusive_ptr.
#pragma once

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBConnectionPrototype : public virtual KXBRefCounter {
 public:
  ~KXBConnectionPrototype() override = default;
};

using KXBConnectionSP = boost::intrusive_ptr<KXBConnectionPrototype>;

}  // namespace KXB
