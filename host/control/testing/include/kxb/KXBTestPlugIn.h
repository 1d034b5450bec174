// KXBTestPlugIn: a plug-in loaded for a test as the host loads it: dlopen, then
// initKXBPlugIn; on destruction the running operators are shut down first (their code
// lives in the plug-in), then finiKXBPlugIn, then dlclose. Failures show as gtest
// failures; loaded() tells whether the plug-in is usable.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBRequestRouter.h"

namespace KXB {

class KXBTestPlugIn {
 public:
  explicit KXBTestPlugIn(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    if (!handle_) return;
    auto init = reinterpret_cast<int (*)()>(dlsym(handle_, "initKXBPlugIn"));
    EXPECT_NE(init, nullptr) << path << " has no initKXBPlugIn";
    if (init) {
      EXPECT_EQ(init(), 0);
    }
  }
  ~KXBTestPlugIn() {
    if (!handle_) return;
    drainRequests();
    shutdownOperators();
    auto fini = reinterpret_cast<int (*)()>(dlsym(handle_, "finiKXBPlugIn"));
    EXPECT_NE(fini, nullptr) << "no finiKXBPlugIn";
    if (fini) {
      EXPECT_EQ(fini(), 0);
    }
    dlclose(handle_);
  }
  KXBTestPlugIn(const KXBTestPlugIn&) = delete;
  KXBTestPlugIn& operator=(const KXBTestPlugIn&) = delete;

  bool loaded() const noexcept { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace KXB
