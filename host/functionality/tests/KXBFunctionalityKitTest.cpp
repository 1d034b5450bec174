// The functionality kit as the loader sees it: purpose-built local libraries loaded with
// dlopen share one kit, and their init/fini register and remove their local factories
// (twice, in turn, and across unload and reload).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kitlibs/KitTestKinds.h"
#include "kxb/KXBLibFunctionality.h"

#ifndef KXB_KIT_TEST_LIB_DIR
#error "KXB_KIT_TEST_LIB_DIR must name the folder of the test libraries"
#endif

namespace KXB {
namespace {

KXBLibFunctionality& kit() { return KXBFunctionality<KXBLibFunctionality>::kit(); }

// One loaded test library and its three exports.
class KitLibrary {
 public:
  explicit KitLibrary(const std::string& kind) : kind_(kind) { load(); }
  ~KitLibrary() { unload(); }
  void load() {
    handle_ = dlopen((std::string(KXB_KIT_TEST_LIB_DIR) + "/libkit_user_" + kind_ + ".so").c_str(),
                     RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    std::string prefix = kind_ == "pager" ? "kitPager" : "kitMailer";
    init = reinterpret_cast<KitInitFn>(dlsym(handle_, (prefix + "Init").c_str()));
    fini = reinterpret_cast<KitInitFn>(dlsym(handle_, (prefix + "Fini").c_str()));
    kitAddress = reinterpret_cast<KitAddressFn>(dlsym(handle_, (prefix + "Kit").c_str()));
    ASSERT_TRUE(init && fini && kitAddress);
  }
  void unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  KitInitFn init = nullptr;
  KitInitFn fini = nullptr;
  KitAddressFn kitAddress = nullptr;

 private:
  std::string kind_;
  void* handle_ = nullptr;
};

TEST(FunctionalityKit, TwoLocalLibrariesShareTheOneKit) {
  KitLibrary pager("pager");
  KitLibrary mailer("mailer");
  EXPECT_EQ(pager.kitAddress(), &kit());
  EXPECT_EQ(mailer.kitAddress(), &kit());

  EXPECT_EQ(pager.init(), 0);
  EXPECT_EQ(mailer.init(), 0);
  auto pagerLocal = kit().getPagerMultiplexer().createLocal("", nullptr);
  auto mailerLocal = kit().getMailerMultiplexer().createLocal("", nullptr);
  ASSERT_TRUE(pagerLocal && mailerLocal);
  EXPECT_EQ(pagerLocal->page(), 7);
  EXPECT_EQ(mailerLocal->mail(), 9);
  pagerLocal.reset();  // objects made by a library go before the library
  mailerLocal.reset();
  EXPECT_EQ(pager.fini(), 0);
  EXPECT_EQ(mailer.fini(), 0);
}

TEST(FunctionalityKit, InitTwiceRegistersOnceAndInitAfterFiniStaysOff) {
  KitLibrary pager("pager");
  auto& multiplexer = kit().getPagerMultiplexer();
  EXPECT_EQ(pager.fini(), 0);  // before any init: nothing happens
  EXPECT_EQ(multiplexer.localFactoryCount(), 0u);

  EXPECT_EQ(pager.init(), 0);
  EXPECT_EQ(pager.init(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 1u);
  ASSERT_NE(multiplexer.findLocalFactory(""), nullptr);

  EXPECT_EQ(pager.fini(), 0);
  EXPECT_EQ(pager.init(), 0);  // the library stays loaded: its init flag stays set
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);
}

TEST(FunctionalityKit, UnloadWithoutFiniLeavesNoFactoryAndReloadRegistersAgain) {
  auto& multiplexer = kit().getPagerMultiplexer();
  KitLibrary pager("pager");
  ASSERT_EQ(pager.init(), 0);
  ASSERT_NE(multiplexer.findLocalFactory(""), nullptr);
  pager.unload();  // no fini: the factory's code is gone with the library
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);

  pager.load();  // a fresh load starts with a clear init flag
  EXPECT_EQ(pager.init(), 0);
  EXPECT_NE(multiplexer.findLocalFactory(""), nullptr);
  EXPECT_EQ(pager.fini(), 0);
}

TEST(FunctionalMultiplexer, ATakenNameKeepsItsFirstFactory) {
  struct Local : KXBMailer {
    explicit Local(const KXBAccessProviderSP&) {}
    int mail() override { return 1; }
  };
  using Handle = boost::shared_ptr<KXBMailer>;
  KXBFunctionalMultiplexer<Handle> multiplexer;
  boost::shared_ptr<KXBFunctionalFactoryLocal<Handle>> first(new KXBFunctionalFactoryLocalImpl<Handle, Local>);
  boost::shared_ptr<KXBFunctionalFactoryLocal<Handle>> second(new KXBFunctionalFactoryLocalImpl<Handle, Local>);
  EXPECT_EQ(multiplexer.registerLocalFactory(first, "x"), 0);
  EXPECT_EQ(multiplexer.registerLocalFactory(second, "x"), -1);
  EXPECT_EQ(multiplexer.findLocalFactory("x"), first);
  EXPECT_EQ(multiplexer.registerLocalFactory(second, "y"), 0);
  multiplexer.unregisterLocalFactory("nothing");
  EXPECT_EQ(multiplexer.localFactoryCount(), 2u);
}

}  // namespace
}  // namespace KXB
