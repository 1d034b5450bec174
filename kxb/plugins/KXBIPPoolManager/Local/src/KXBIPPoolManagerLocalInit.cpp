// libKXBIPPoolManagerLocal's place in the functionality kit and its tables: the object
// types a pool may be bound to, and the local factory that
// initKXBIPPoolManagerLocal registers under the empty name (KXBLocalLibrary holds the
// steps every local library shares). The plug-in calls both exports.
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBLocalLibrary.h"

#include <iterator>
#include <utility>

namespace KXB {

const std::pair<KXBDBObjTypeID, int> Map_objectTypesBinding_Array[4] = {{1, 1}, {5, 2}, {6, 3}, {1000, 0}};

const std::map<KXBDBObjTypeID, int>& objectTypesBinding() {
  static const std::map<KXBDBObjTypeID, int> table(std::begin(Map_objectTypesBinding_Array),
                                                   std::end(Map_objectTypesBinding_Array));
  return table;
}

namespace {

KXBLocalLibrary<KXBIPPoolM, KXBIPPoolMLocal, &KXBLibFunctionality::getIPPoolMMultiplexer> gIPPoolManagerLocal;

}  // namespace

}  // namespace KXB

extern "C" __attribute__((visibility("default"))) int initKXBIPPoolManagerLocal() {
  return KXB::gIPPoolManagerLocal.init();
}

extern "C" __attribute__((visibility("default"))) int finiKXBIPPoolManagerLocal() {
  return KXB::gIPPoolManagerLocal.fini();
}
