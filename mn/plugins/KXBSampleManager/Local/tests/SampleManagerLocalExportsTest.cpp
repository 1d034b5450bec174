// libKXBSampleManagerLocal's init and fini exports against the one functionality kit: the
// sample manager's local factory under the empty name, registered once, and the host's
// sample-manager road reaching it.
#include <gtest/gtest.h>

#include "kxb/KXBLibFunctionality.h"
#include "kxb/KXBSampleMAgent.h"
#include "kxb/KXBSampleMLocal.h"

extern "C" int initKXBSampleManagerLocal();
extern "C" int finiKXBSampleManagerLocal();

namespace KXB {
namespace {

// The library stays loaded for the whole test program, so its init flag carries over
// from one test to the next: one test walks the whole sequence.
TEST(SampleManagerLocalExports, InitOnceFiniAndNoSecondRegistration) {
  auto& multiplexer = KXBFunctionality<KXBLibFunctionality>::kit().getSampleMMultiplexer();
  EXPECT_EQ(finiKXBSampleManagerLocal(), 0);  // before init: nothing to remove
  EXPECT_EQ(multiplexer.localFactoryCount(), 0u);

  EXPECT_EQ(initKXBSampleManagerLocal(), 0);
  EXPECT_EQ(initKXBSampleManagerLocal(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 1u);

  boost::shared_ptr<KXBSampleM> local = multiplexer.createLocal("", KXBAccessProviderSP());
  ASSERT_NE(local, nullptr);
  EXPECT_NE(dynamic_cast<KXBSampleMLocal*>(local.get()), nullptr);
  // The kind's modifiers hand back the object itself.
  EXPECT_EQ(&local->exclusive(), local.get());
  EXPECT_EQ(&local->session("s"), local.get());
  EXPECT_EQ(local->beginTransaction(), 0);
  local.reset();
  {
    // The own node's road finds the library's object.
    KXBSampleMAgent agent(EID_INVALID, KXBAccessProviderSP());
    EXPECT_NE(dynamic_cast<KXBSampleMLocal*>(&agent.sync(KXBRequestHandlerSP(), "")), nullptr);
  }

  EXPECT_EQ(finiKXBSampleManagerLocal(), 0);
  EXPECT_EQ(initKXBSampleManagerLocal(), 0);  // after fini the library stays out of the kit
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);
}

}  // namespace
}  // namespace KXB
