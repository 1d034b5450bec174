// libMNRelayLocal's init and fini exports against the one functionality kit: the
// management node's local factory under the empty name, registered once.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kxb/KXBLibFunctionality.h"
#include "kxb/KXBManagementNodeLocal.h"
#include "kxb/KXBTestDatabase.h"

extern "C" int initMNRelayLocal();
extern "C" int finiMNRelayLocal();

namespace KXB {
namespace {

// The library stays loaded for the whole test program, so its init flag carries over
// from one test to the next: one test walks the whole sequence.
TEST(MNRelayLocalExports, InitOnceFiniAndNoSecondRegistration) {
  auto& multiplexer = KXBFunctionality<KXBLibFunctionality>::kit().getManagementNodeMultiplexer();
  EXPECT_EQ(finiMNRelayLocal(), 0);  // before init: nothing to remove
  EXPECT_EQ(multiplexer.localFactoryCount(), 0u);

  EXPECT_EQ(initMNRelayLocal(), 0);
  EXPECT_EQ(initMNRelayLocal(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 1u);

  KXBTestDatabase database;
  boost::shared_ptr<KXBManagementNode> local = multiplexer.createLocal("", KXBAccessProviderSP());
  ASSERT_NE(local, nullptr);
  auto* concrete = dynamic_cast<KXBManagementNodeLocal*>(local.get());
  ASSERT_NE(concrete, nullptr);
  const KXBEID node(0x77, 0x1);
  ASSERT_EQ(concrete->setHnSettings(node, {{"k", "v"}}), 0);
  std::map<std::string, std::string> settings;
  ASSERT_EQ(concrete->getHnSettings(node, &settings), 0);
  EXPECT_EQ(settings, (std::map<std::string, std::string>{{"k", "v"}}));
  local.reset();

  EXPECT_EQ(finiMNRelayLocal(), 0);
  EXPECT_EQ(initMNRelayLocal(), 0);  // after fini the library stays out of the kit
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);
}

}  // namespace
}  // namespace KXB
