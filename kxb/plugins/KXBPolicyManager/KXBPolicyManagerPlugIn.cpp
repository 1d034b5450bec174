// The plug-in's entry points, called by the host after loading and before unloading. The
// "policym" operator registers itself through its factory's static initialiser; the
// plug-in brings its local library into the kit itself.
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

extern "C" int initKXBPolicyManagerLocal();
extern "C" int finiKXBPolicyManagerLocal();

#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() {
  const int result = initKXBPolicyManagerLocal();
  if (result != 0)
    KXB_LOG2("KXBPolicyManager").put("can't init kxb policy manager local : %s", KXB::getErrorMessage());
  return result;
}

KXB_EXPORT int finiKXBPlugIn() { return finiKXBPolicyManagerLocal(); }
