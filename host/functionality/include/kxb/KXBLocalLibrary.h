// KXBLocalLibrary<Kind, Local, Accessor>: what every local library repeats for the kit:
// one static instance per library, whose init()/fini() are the bodies of the library's
// init and fini exports.
//   init: the first call registers a local factory of Local under the empty name in the
//         kit's multiplexer of Kind (a taken name keeps the earlier factory) and returns 0;
//         later calls, also after fini, return 0 and do nothing while the library stays
//         loaded.
//   fini: removes whatever is registered under the empty name; returns 0.
// Unload guard: the factory's code lives in this library, so the instance's destructor
// (run when the library is unloaded or the process exits) removes the factory if it is
// still the one registered: a host that skipped fini must not leave the kit holding code
// that is gone.
//
// Thread-safety: none; the host calls init and fini while it loads and unloads libraries.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kxb/KXBFunctionalFactoryLocal.h"
#include "kxb/KXBLibFunctionality.h"

namespace KXB {

template <class Kind, class Local,
          KXBFunctionalMultiplexer<boost::shared_ptr<Kind>>& (KXBLibFunctionality::*Accessor)() noexcept>
class KXBLocalLibrary {
  using Handle = boost::shared_ptr<Kind>;
  using Factory = KXBFunctionalFactoryLocal<Handle>;

 public:
  KXBLocalLibrary() { (void)KXBFunctionality<KXBLibFunctionality>::kit(); }
  ~KXBLocalLibrary() {
    const boost::shared_ptr<Factory> mine = m_factory.lock();
    if (mine && multiplexer().findLocalFactory(m_factoryName) == mine) multiplexer().unregisterLocalFactory(m_factoryName);
  }
  KXBLocalLibrary(const KXBLocalLibrary&) = delete;
  KXBLocalLibrary& operator=(const KXBLocalLibrary&) = delete;

  int init() {
    if (m_initialised) return 0;
    boost::shared_ptr<Factory> factory(new KXBFunctionalFactoryLocalImpl<Handle, Local>);
    multiplexer().registerLocalFactory(factory, m_factoryName);  // a taken name keeps its factory
    m_factory = factory;
    m_initialised = true;
    return 0;
  }

  int fini() {
    multiplexer().unregisterLocalFactory(m_factoryName);
    return 0;
  }

 private:
  static KXBFunctionalMultiplexer<Handle>& multiplexer() noexcept {
    return (KXBFunctionality<KXBLibFunctionality>::kit().*Accessor)();
  }

  const std::string m_factoryName;  // the empty name
  bool m_initialised = false;
  boost::weak_ptr<Factory> m_factory;  // the factory this library made, while anyone holds it
};

}  // namespace KXB
