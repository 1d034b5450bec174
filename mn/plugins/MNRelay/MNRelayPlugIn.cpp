// The plug-in's entry points, called by the host after loading and before unloading.
// The operators register themselves through their factories' static initialisers; the
// local library's init and fini are the host's to call. The environment updaters are
// registered here and removed before the unload, since their code lives in this
// plug-in (the factory waits out calls in flight when one is removed).
#include "KXBHWNUpdaterSQL.h"
#include "KXGEnvUpdaterSQL.h"
#include "KXNEnvUpdaterSQL.h"

#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() {
  KXB::registerHWNodeUpdater();
  KXG::registerKXGEnvUpdater();
  KXN::registerKXNEnvUpdater();
  return 0;
}

KXB_EXPORT int finiKXBPlugIn() {
  KXG::removeKXGEnvUpdater();
  KXN::removeKXNEnvUpdater();
  KXB::removeHWNodeUpdater();
  return 0;
}
