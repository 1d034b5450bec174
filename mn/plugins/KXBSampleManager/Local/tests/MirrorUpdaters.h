// MirrorUpdaters: the mirror's environment updaters as the host has them. MNRelay.so is
// loaded as the host loads a plug-in, and its init registers them with the environment
// factory; the destructor calls its fini (which takes them away) and unloads it. The
// sample manager's tests write samples through them without linking that plug-in's code.
// One per test, on the test's thread; never keep an updater handle past its life.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kxb/KXBEnvFactory.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB::sample_test {

class MirrorUpdaters {
 public:
  MirrorUpdaters() {
    handle_ = dlopen(KXB_PLUGIN_DIR "/MNRelay.so", RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    if (handle_) call("initKXBPlugIn");
  }
  ~MirrorUpdaters() {
    if (!handle_) return;
    call("finiKXBPlugIn");
    dlclose(handle_);
  }
  MirrorUpdaters(const MirrorUpdaters&) = delete;
  MirrorUpdaters& operator=(const MirrorUpdaters&) = delete;

  // The updater registered for type, for the caller's current call only.
  static KXBEnvUpdaterSP of(const KXBEnvTypeName& type) { return KXBEnvFactory::getInstance()->getEnvUpdater(type); }

  // Takes type's updater away (a write of that type then fails) until restore.
  void withdraw(const KXBEnvTypeName& type) {
    withdrawn_ = of(type);
    KXBEnvFactory::getInstance()->unregisterEnvUpdater(type);
  }
  void restore(const KXBEnvTypeName& type) { KXBEnvFactory::getInstance()->registerEnvUpdater(type, std::move(withdrawn_)); }

 private:
  void call(const char* entry) {
    auto function = reinterpret_cast<int (*)()>(dlsym(handle_, entry));
    ASSERT_NE(function, nullptr) << "MNRelay.so has no " << entry;
    EXPECT_EQ(function(), 0) << entry;
  }

  void* handle_ = nullptr;
  KXBEnvUpdaterSP withdrawn_;
};

}  // namespace KXB::sample_test
