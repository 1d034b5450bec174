// libMNRelayLocal's place in the functionality kit: its static initialiser makes sure the
// kit exists, initMNRelayLocal registers the management node's local factory under the
// empty name and finiMNRelayLocal removes it (KXBLocalLibrary holds the steps every local
// library shares). The host calls both exports itself.
#include "kxb/KXBLocalLibrary.h"
#include "kxb/KXBManagementNodeLocal.h"

namespace KXB {

template <>
struct KXBLocalConstruct<KXBManagementNodeLocal> {
  static KXBManagementNodeLocal* make(const KXBAccessProviderSP& provider) {
    return new KXBManagementNodeLocal(provider, KXBManagementNodeLocal::kHostParameter);
  }
};

}  // namespace KXB

namespace {

KXB::KXBLocalLibrary<KXB::KXBManagementNode, KXB::KXBManagementNodeLocal,
                     &KXB::KXBLibFunctionality::getManagementNodeMultiplexer>
    gMNRelayLocal;

}  // namespace

extern "C" __attribute__((visibility("default"))) int initMNRelayLocal() { return gMNRelayLocal.init(); }

extern "C" __attribute__((visibility("default"))) int finiMNRelayLocal() { return gMNRelayLocal.fini(); }
