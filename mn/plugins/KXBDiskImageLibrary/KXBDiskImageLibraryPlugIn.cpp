// The plug-in's entry points, called by the host after loading and before unloading. The
// operators "disk_image_library" and "mn_share_monitor" register themselves through their
// factories' static initialisers; the plug-in brings its local library into the kit itself.
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

extern "C" int initKXBDiskImageLibraryLocal();
extern "C" int finiKXBDiskImageLibraryLocal();

#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() {
  const int result = initKXBDiskImageLibraryLocal();
  if (result != 0) {
    KXB::Log2("KXBDiskImageLibrary", "mn/plugins/KXBDiskImageLibrary/KXBDiskImageLibrary", __LINE__, "initKXBPlugIn",
              "int initKXBPlugIn()")
        .put("can't init mn disk image library  : %s", KXB::getErrorMessage());
  }
  return result;
}

KXB_EXPORT int finiKXBPlugIn() { return finiKXBDiskImageLibraryLocal(); }
