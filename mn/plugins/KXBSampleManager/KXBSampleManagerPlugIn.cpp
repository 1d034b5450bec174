// The plug-in's entry points, called by the host after loading and before unloading. The
// operator "sample_manager" registers itself through its factory's static initialiser;
// the plug-in brings its local library into the kit itself.
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

extern "C" int initKXBSampleManagerLocal();
extern "C" int finiKXBSampleManagerLocal();

#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() {
  const int result = initKXBSampleManagerLocal();
  if (result != 0) {
    KXB::Log2("KXBSampleManager", "mn/plugins/KXBSampleManager/KXBSampleManager", __LINE__, "initKXBPlugIn",
              "int initKXBPlugIn()")
        .put("can't init sample manager: %s", KXB::getErrorMessage());
  }
  return result;
}

KXB_EXPORT int finiKXBPlugIn() { return finiKXBSampleManagerLocal(); }
