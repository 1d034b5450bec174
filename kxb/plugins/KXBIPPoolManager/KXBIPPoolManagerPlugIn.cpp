// The plug-in's entry points, called by the host after loading and before unloading. The
// "ip_poolm" operator registers itself through its factory's static initialiser; the
// plug-in brings its local library into the kit itself.
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

extern "C" int initKXBIPPoolManagerLocal();
extern "C" int finiKXBIPPoolManagerLocal();

#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() {
  const int result = initKXBIPPoolManagerLocal();
  if (result != 0) {
    KXB::Log2("KXBIPPoolManager", "kxb/plugins/KXBIPPoolManager/KXBIPPoolManager", __LINE__, "initKXBPlugIn",
              "int initKXBPlugIn()")
        .put("can't init kxb ip pool manager local : %s", KXB::getErrorMessage());
  }
  return result;
}

KXB_EXPORT int finiKXBPlugIn() { return finiKXBIPPoolManagerLocal(); }
