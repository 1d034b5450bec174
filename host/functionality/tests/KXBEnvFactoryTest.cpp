// The updater registry: registration replaces, an empty handle is refused, and
// unregistering waits until a call in flight has returned and the updater has ended
// before it returns (the plug-in may be unloaded right after).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "kxb/Debug.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXGEnv.h"

namespace {

using KXB::KXBEnvFactory;

class RecordingUpdater : public KXB::KXBEnvUpdater {
 public:
  explicit RecordingUpdater(std::atomic<bool>* ended = nullptr) : ended_(ended) {}
  ~RecordingUpdater() override {
    if (ended_ != nullptr) *ended_ = true;
  }
  int insert(const KXB::KXBEnv&) const override { return 1; }
  int update(const KXB::KXBEnv&) const override { return 2; }
  int remove(const KXB::KXBEID&) const override { return 3; }
  int sync(const KXB::KXBEID&, const std::set<KXB::KXBEID, KXB::KXBEnvIDComparator>&) const override { return 4; }
  int check(const KXB::KXBEnv&) const override { return 0; }

 private:
  std::atomic<bool>* ended_;
};

int failedChecks = 0;
void countAbort(const char*, const char*, int, const char*, const char*) { ++failedChecks; }

TEST(KXBEnvFactoryTest, RegisterReplacesUnregisterRemovesAndAnEmptyHandleIsRefused) {
  KXBEnvFactory factory;
  const KXB::KXBEnvTypeName name = KXG::KXGEnv::type;
  EXPECT_FALSE(factory.getEnvUpdater(name));
  EXPECT_EQ(-7, factory.callEnvUpdater(name, [](const KXB::KXBEnvUpdater&) { return 0; }, -7));

  KXB::KXBEnvUpdaterSP first(new RecordingUpdater), second(new RecordingUpdater);
  factory.registerEnvUpdater(name, first);
  factory.registerEnvUpdater(name, second);
  EXPECT_EQ(second, factory.getEnvUpdater(name));
  EXPECT_FALSE(factory.getEnvUpdater(KXB::KXBEnv::type));  // names are kept apart
  EXPECT_EQ(3, factory.callEnvUpdater(name, [](const KXB::KXBEnvUpdater& u) { return u.remove(KXB::KXBEID()); }, 0));

  const auto previous = KXB::setAbortHandler(&countAbort);
  failedChecks = 0;
  factory.registerEnvUpdater(name, KXB::KXBEnvUpdaterSP());
  KXB::setAbortHandler(previous);
  EXPECT_EQ(1, failedChecks);
  EXPECT_EQ(second, factory.getEnvUpdater(name));  // the refused handle changed nothing

  factory.unregisterEnvUpdater(name);
  EXPECT_FALSE(factory.getEnvUpdater(name));
  factory.unregisterEnvUpdater(name);  // a missing entry is no error
}

TEST(KXBEnvFactoryTest, UnregisterWaitsForTheCallInFlightAndEndsTheUpdaterBeforeReturning) {
  KXBEnvFactory factory;
  std::atomic<bool> ended{false};
  factory.registerEnvUpdater(KXG::KXGEnv::type, KXB::KXBEnvUpdaterSP(new RecordingUpdater(&ended)));

  std::promise<void> callEntered, releaseCall;
  std::atomic<bool> endedDuringCall{true};
  auto caller = std::async(std::launch::async, [&] {
    return factory.callEnvUpdater(
        KXG::KXGEnv::type,
        [&](const KXB::KXBEnvUpdater& u) {
          callEntered.set_value();
          releaseCall.get_future().wait();
          endedDuringCall = ended.load();
          return u.insert(KXB::KXBEnv());
        },
        0);
  });
  callEntered.get_future().wait();
  auto unregistering = std::async(std::launch::async, [&] { factory.unregisterEnvUpdater(KXG::KXGEnv::type); });
  // Whether or not the unregistering thread has started, it cannot have finished.
  EXPECT_EQ(std::future_status::timeout, unregistering.wait_for(std::chrono::seconds(0)));
  EXPECT_FALSE(ended);
  releaseCall.set_value();
  EXPECT_EQ(1, caller.get());
  unregistering.get();
  EXPECT_FALSE(endedDuringCall);
  EXPECT_TRUE(ended);  // the host holds nothing of the plug-in any more
}

}  // namespace
