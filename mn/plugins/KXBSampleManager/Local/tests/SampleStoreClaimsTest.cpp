// The sample store's claims: changes of different templates never wait for each other
// (one slow share stalls no other template), a change of a held template waits until it
// is released, a thread may claim again what it holds, and a synchronisation learns every
// template another thread held or claimed while it ran.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "SampleStoreClaims.h"

namespace KXB {
namespace {

const KXBGUID kSlow(0x51, 1), kOther(0x51, 2), kLater(0x51, 3), kUntouched(0x51, 4);

TEST(SampleStoreClaims, OnlyAClaimOfAHeldTemplateWaitsAndAThreadMayClaimAgain) {
  SampleStoreClaims claims;
  std::promise<void> release;
  std::promise<void> holding;
  std::thread slow([&] {
    const SampleStoreClaims::Claim held = claims.claimTemplates({kSlow});
    holding.set_value();
    release.get_future().wait();  // a share that takes its time
  });
  holding.get_future().wait();
  { const SampleStoreClaims::Claim other = claims.claimTemplates({kOther}); }  // returns at once

  std::atomic<bool> claimed{false};
  std::thread waiting([&] {
    const SampleStoreClaims::Claim same = claims.claimTemplates({kOther, kSlow});
    const SampleStoreClaims::Claim again = claims.claimTemplates({kSlow});  // held by this thread
    claimed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(claimed) << "a held template was claimed by another thread";
  release.set_value();
  slow.join();
  waiting.join();
  EXPECT_TRUE(claimed);
  { const SampleStoreClaims::Claim free = claims.claimTemplates({kSlow, kOther}); }
}

TEST(SampleStoreClaims, ASynchronisationLearnsWhatOthersHeldOrClaimedWhileItRan) {
  SampleStoreClaims claims;
  std::promise<void> holding, synchronising, done;
  std::thread change([&] {
    const SampleStoreClaims::Claim held = claims.claimTemplates({kSlow});
    holding.set_value();
    synchronising.get_future().wait();
    { const SampleStoreClaims::Claim later = claims.claimTemplates({kLater}); }
    done.set_value();
  });
  holding.get_future().wait();
  const SampleStoreClaims::Synchronisation sync = claims.claimSynchronisation();
  synchronising.set_value();
  done.get_future().wait();
  change.join();
  { const SampleStoreClaims::Claim own = claims.claimTemplates({kUntouched}); }  // its own claims don't count
  EXPECT_TRUE(sync.touchedByOthers(kSlow));
  EXPECT_TRUE(sync.touchedByOthers(kLater));
  EXPECT_FALSE(sync.touchedByOthers(kUntouched));
}

}  // namespace
}  // namespace KXB
