// libKXBIPPoolManagerLocal's place in the functionality kit and its load-time tables:
// the object types a pool may be bound to, and the local factory that
// initKXBIPPoolManagerLocal registers under the empty name (KXBLocalLibrary holds the
// steps every local library shares). The plug-in calls both exports.
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBLocalLibrary.h"

#include <utility>

namespace KXB {

__attribute__((visibility("default"))) extern const std::pair<KXBDBObjTypeID, int> Map_objectTypesBinding_Array[4];
const std::pair<KXBDBObjTypeID, int> Map_objectTypesBinding_Array[4] = {{1, 1}, {5, 2}, {6, 3}, {1000, 0}};

// Defined here, before the loader below: both are built in this unit's order at load.
std::map<KXBDBObjTypeID, int> objectTypesBinding;

namespace {

struct ObjectTypesBindingLoader {
  ObjectTypesBindingLoader() {
    for (const auto& entry : Map_objectTypesBinding_Array) objectTypesBinding.insert(entry);
  }
  ~ObjectTypesBindingLoader() { objectTypesBinding.clear(); }
} gObjectTypesBindingLoader;

KXBLocalLibrary<KXBIPPoolM, KXBIPPoolMLocal, &KXBLibFunctionality::getIPPoolMMultiplexer> gIPPoolManagerLocal;

}  // namespace

}  // namespace KXB

extern "C" __attribute__((visibility("default"))) int initKXBIPPoolManagerLocal() {
  return KXB::gIPPoolManagerLocal.init();
}

extern "C" __attribute__((visibility("default"))) int finiKXBIPPoolManagerLocal() {
  return KXB::gIPPoolManagerLocal.fini();
}
