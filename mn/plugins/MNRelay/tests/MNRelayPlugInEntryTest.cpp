// The plug-in's entry points as the host calls them: initKXBPlugIn registers the three
// environment updaters (a second call replaces them with new objects), they write
// through the factory, and finiKXBPlugIn leaves no entry behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB {
namespace {

const KXBEnvTypeName* const kTypes[] = {&KXBEnv::type, &KXG::KXGEnv::type, &KXN::KXNEnv::type};

TEST(MNRelayPlugInEntry, InitRegistersTheThreeUpdatersAgainAndFiniRemovesThem) {
  KXBTestDatabase db;
  KXBEnvFactory& factory = *KXBEnvFactory::getInstance();
  {
    KXBTestPlugIn plugIn(std::string(KXB_PLUGIN_DIR) + "/MNRelay.so");
    ASSERT_TRUE(plugIn.loaded());
    KXBEnvUpdaterSP first[3];
    for (int i = 0; i < 3; ++i) {
      first[i] = factory.getEnvUpdater(*kTypes[i]);
      ASSERT_TRUE(first[i]) << kTypes[i]->c_str();
    }

    // As the host would, a second init: new objects under the same names.
    void* self = dlopen((std::string(KXB_PLUGIN_DIR) + "/MNRelay.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto init = reinterpret_cast<int (*)()>(dlsym(self, "initKXBPlugIn"));
    ASSERT_EQ(init(), 0);
    dlclose(self);
    for (int i = 0; i < 3; ++i) EXPECT_NE(factory.getEnvUpdater(*kTypes[i]), first[i]) << kTypes[i]->c_str();
    for (auto& u : first) u.reset();

    // The node updater writes through the factory.
    KXBVEnvConfig config;
    const KXBEnv node(KXBEnv::type, KXBEID(0x90, 1), EID_INVALID, KXBEnvStatus(6), std::move(config));
    EXPECT_EQ(factory.callEnvUpdater(KXBEnv::type, [&](const KXBEnvUpdater& u) { return u.insert(node); }, -9), 0);
  }
  for (const KXBEnvTypeName* type : kTypes) EXPECT_FALSE(factory.getEnvUpdater(*type)) << type->c_str();
}

}  // namespace
}  // namespace KXB
