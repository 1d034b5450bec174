// KXBSubscriberBase: a subscription to the events of one node (eid; invalid: the own
// node) opened under an access provider. start subscribes (0, or -1 when it could not);
// stop ends the subscription for good until the next start. The owner calls stop before
// dropping its handle: destruction does not stop. Reference-counted.
#pragma once

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBSubscriberBase : public virtual KXBRefCounter {
 public:
  KXBSubscriberBase(const KXBEID& eid, KXBAccessProviderSP provider) : eid(eid), provider(std::move(provider)) {}
  ~KXBSubscriberBase() override = default;

  virtual void stop() = 0;
  virtual int start() = 0;

  const KXBEID eid;
  const KXBAccessProviderSP provider;
};

}  // namespace KXB
