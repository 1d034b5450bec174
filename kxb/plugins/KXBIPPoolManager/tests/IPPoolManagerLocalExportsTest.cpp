// libKXBIPPoolManagerLocal's init and fini exports against the one functionality kit: the
// IP pool kind's local factory under the empty name, registered once, and the binding
// types built at load.
#include <gtest/gtest.h>

#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBLibFunctionality.h"

extern "C" int initKXBIPPoolManagerLocal();
extern "C" int finiKXBIPPoolManagerLocal();

namespace KXB {
namespace {

// The library stays loaded for the whole test program, so its init flag carries over
// from one test to the next: one test walks the whole sequence.
TEST(IPPoolManagerLocalExports, InitOnceFiniAndNoSecondRegistration) {
  EXPECT_EQ(objectTypesBinding(), (std::map<KXBDBObjTypeID, int>{{1, 1}, {5, 2}, {6, 3}, {1000, 0}}));
  auto& multiplexer = KXBFunctionality<KXBLibFunctionality>::kit().getIPPoolMMultiplexer();
  EXPECT_EQ(finiKXBIPPoolManagerLocal(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 0u);

  EXPECT_EQ(initKXBIPPoolManagerLocal(), 0);
  EXPECT_EQ(initKXBIPPoolManagerLocal(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 1u);
  boost::shared_ptr<KXBIPPoolM> made = multiplexer.createLocal("", KXBAccessProviderSP());
  auto* local = dynamic_cast<KXBIPPoolMLocal*>(made.get());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->defaultLeaseSeconds(), 30);
  EXPECT_EQ(&local->getThis(), static_cast<KXBIPPoolM*>(local));
  made.reset();

  EXPECT_EQ(finiKXBIPPoolManagerLocal(), 0);
  EXPECT_EQ(initKXBIPPoolManagerLocal(), 0);  // after fini the library stays out of the kit
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);
}

}  // namespace
}  // namespace KXB
