// libKXBDiskImageLibraryLocal's place in the functionality kit: its static initialiser makes
// sure the kit exists, initKXBDiskImageLibraryLocal registers the disk image library's local
// factory under the empty name and finiKXBDiskImageLibraryLocal removes it (KXBLocalLibrary
// holds the steps every local library shares).
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBLocalLibrary.h"

namespace {

KXB::KXBLocalLibrary<KXB::KXBDiskImageLibrary, KXB::KXBDiskImageLibraryLocal,
                     &KXB::KXBLibFunctionality::getDiskImageLibraryMultiplexer>
    gDiskImageLibraryLocal;

}  // namespace

extern "C" __attribute__((visibility("default"))) int initKXBDiskImageLibraryLocal() {
  return gDiskImageLibraryLocal.init();
}

extern "C" __attribute__((visibility("default"))) int finiKXBDiskImageLibraryLocal() {
  return gDiskImageLibraryLocal.fini();
}
