// Local factories: what a local library registers in the kit's multiplexer of its kind
// so that host components get its local implementation by name.
// KXBFunctionalFactoryLocalImpl<P, I>::createNew builds a new I from the access provider
// (through KXBLocalConstruct<I>, which a library specialises when its class takes more
// constructor arguments) and hands it out in P, which deletes it as an I.
//
// Lifetime: a factory's code lives in the library that registered it; that library must
// unregister it (its fini export) before it is unloaded.
// Thread-safety: stateless; createNew from any thread.
#pragma once

#include "kxb/KXBAccessProviderPrototype.h"

namespace KXB {

template <class P>
class KXBFunctionalFactoryLocal {
 public:
  virtual ~KXBFunctionalFactoryLocal() = default;
  virtual P createNew(const KXBAccessProviderSP& provider) = 0;
};

// How a factory builds its local class; specialise for classes with further arguments.
template <class I>
struct KXBLocalConstruct {
  static I* make(const KXBAccessProviderSP& provider) { return new I(provider); }
};

template <class P, class I>
class KXBFunctionalFactoryLocalImpl : public KXBFunctionalFactoryLocal<P> {
 public:
  P createNew(const KXBAccessProviderSP& provider) override { return P(KXBLocalConstruct<I>::make(provider)); }
};

// Proxies of a kind on other nodes; the host's. createNew gives the kind's agent for a node.
template <class P>
class KXBFunctionalFactoryAgent {
 public:
  virtual ~KXBFunctionalFactoryAgent() = default;
  virtual P createNew(const KXBAccessProviderSP& provider) = 0;
};

}  // namespace KXB
