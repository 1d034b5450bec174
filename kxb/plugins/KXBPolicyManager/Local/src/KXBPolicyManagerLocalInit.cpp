// libKXBPolicyManagerLocal's place in the functionality kit: the local factory that
// initKXBPolicyManagerLocal registers under the empty name (KXBLocalLibrary holds the
// steps every local library shares). The plug-in calls both exports.
#include "kxb/KXBLocalLibrary.h"
#include "kxb/KXBPolicyMLocal.h"

namespace KXB {
namespace {

KXBLocalLibrary<KXBPolicyM, KXBPolicyMLocal, &KXBLibFunctionality::getPolicyMMultiplexer> gPolicyManagerLocal;

}  // namespace
}  // namespace KXB

extern "C" __attribute__((visibility("default"))) int initKXBPolicyManagerLocal() {
  return KXB::gPolicyManagerLocal.init();
}

extern "C" __attribute__((visibility("default"))) int finiKXBPolicyManagerLocal() {
  return KXB::gPolicyManagerLocal.fini();
}
