// libKXBSampleManagerLocal's place in the functionality kit: its static initialiser makes
// sure the kit exists, initKXBSampleManagerLocal registers the sample manager's local
// factory under the empty name (once per load: a second call, also after fini, does
// nothing) and finiKXBSampleManagerLocal removes it (KXBLocalLibrary holds the steps every
// local library shares).
#include "kxb/KXBLocalLibrary.h"
#include "kxb/KXBSampleMLocal.h"

namespace {

KXB::KXBLocalLibrary<KXB::KXBSampleM, KXB::KXBSampleMLocal, &KXB::KXBLibFunctionality::getSampleMMultiplexer>
    gSampleManagerLocal;

}  // namespace

extern "C" __attribute__((visibility("default"))) int initKXBSampleManagerLocal() { return gSampleManagerLocal.init(); }

extern "C" __attribute__((visibility("default"))) int finiKXBSampleManagerLocal() { return gSampleManagerLocal.fini(); }
