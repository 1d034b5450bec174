// The end of a running operator at the host's shutdown: disconnect once, after its last
// handler returned, and nothing of the host reaches the instance afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBOperatorRegistry.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBReturnsWithin.h"
#include "kxb/KXBTestReplySink.h"

namespace KXB {
namespace {

// What the recording operators saw, across instances, in order.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  bool holding = false;
  bool released = false;

  void add(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
    changed.notify_all();
  }
};
Journal gJournal;

class RecordingOperator : public KXBOperatorAsyncPrototype {
 public:
  RecordingOperator() {
    const CommandEntry entries[] = {{"hold", method(&RecordingOperator::hold)}, {"", {}}};
    addCommands(entries);
  }
  void hold(KXBMessageIterator*, KXBMessageIterator* answer) {
    std::unique_lock lock(gJournal.mutex);
    gJournal.holding = true;
    gJournal.changed.notify_all();
    gJournal.changed.wait(lock, [] { return gJournal.released; });
    gJournal.events.push_back(getID() + " handler end");
    addOk(answer);
  }
  void disconnect(AccesserHandle accesser) override {
    gJournal.add(getID() + " disconnect");
    KXBOperatorAsyncPrototype::disconnect(std::move(accesser));
  }
  void setConfiguration(const KXBMessage* configuration) override {
    gJournal.add(getID() + " configured");
    KXBOperatorAsyncPrototype::setConfiguration(configuration);
  }
};

KXBOpFactoryHandle gFirst = newOperatorFactory<RecordingOperator, int, 1, 1, 1, true>("recording_a", 1, 10);
KXBOpFactoryHandle gSecond =
    newOperatorFactory<RecordingOperator, const char*, 10, 20, 4, true>("recording_b", "", 10);

TEST(OperatorShutdown, DisconnectsEachOperatorOnceAfterItsLastHandler) {
  {
    std::lock_guard lock(gJournal.mutex);
    gJournal.events.clear();
    gJournal.holding = gJournal.released = false;
  }
  KXBOperatorRegistry& registry = KXBOperatorRegistry::instance();
  boost::intrusive_ptr<KXBTestReplySink> held(new KXBTestReplySink);
  dispatchRequest(makeRequest("recording_a", "hold", nullptr), KXBClientIdentity{}, held);
  ASSERT_NE(registry.accesserFor("recording_b"), nullptr);  // running, idle
  {
    std::unique_lock lock(gJournal.mutex);
    gJournal.changed.wait(lock, [] { return gJournal.holding; });
  }
  const KXBOperatorHandle first = registry.runningOperator("recording_a");
  ASSERT_NE(first, nullptr);

  std::thread shutdown([] { shutdownOperators(); });
  {
    std::lock_guard lock(gJournal.mutex);
    gJournal.released = true;
    gJournal.changed.notify_all();
  }
  shutdown.join();
  ASSERT_TRUE(held->wait());
  EXPECT_EQ(held->status().kind, KXBAnswerStatus::Kind::Ok);

  // Configuration that reaches a kept handle after shutdown is not applied.
  KXBMessage configuration("c");
  EXPECT_EQ(applyConfiguration(*first, &configuration), 0);
  first->detach(nullptr);  // a second detach does not disconnect again

  std::lock_guard lock(gJournal.mutex);
  const std::vector<std::string> expected = {"recording_a handler end", "recording_a disconnect",
                                             "recording_b disconnect"};
  EXPECT_EQ(gJournal.events, expected);
}

class CallbackTimer : public KXBTimeoutHandlerPrototype {
 public:
  explicit CallbackTimer(std::function<void()> body) : body_(std::move(body)) { set(1, clockSeconds()); }
  void timeoutEvent(long, unsigned) override { body_(); }

 private:
  std::function<void()> body_;
};

// An operator with one timer; its disconnect may remove the timer, which waits for the
// timer's running call.
class TimerOperator : public KXBOperatorAsyncPrototype {
 public:
  void disconnect(AccesserHandle accesser) override {
    disconnecting = true;
    if (removeOnDisconnect) getEventLoop().delHandler(timer);
    KXBOperatorAsyncPrototype::disconnect(std::move(accesser));
  }
  KXBTimeoutHandlerSP timer;
  bool removeOnDisconnect = false;
  std::atomic<bool> disconnecting{false};
};

// Detach waits for the operator's running timer (in disconnect or as it closes the
// access); the timer's own use of the operator must not be blocked by detach meanwhile.
TEST(OperatorDetach, ATimerRunningWhileDetachWaitsForItMayUseTheOperator) {
  struct Case {
    const char* what;
    bool removeOnDisconnect;
    // Spins until detach waits for the timer, then uses the operator.
    std::function<void(TimerOperator& op, const KXBAccessSP& access)> timerBody;
  };
  const Case cases[] = {
      {"asks for the access while detach closes it", false,
       [](TimerOperator& op, const KXBAccessSP& access) {
         while (access->getAccess()) std::this_thread::yield();
         EXPECT_TRUE(op.getLocalAccess());
         op.getEventLoop();
       }},
      {"reads the configuration while disconnect removes it", true,
       [](TimerOperator& op, const KXBAccessSP&) {
         while (!op.disconnecting) std::this_thread::yield();
         std::shared_lock lock(op.configurationLock());
         EXPECT_TRUE(op.isDetached());
         EXPECT_EQ(op.getConfiguration(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boost::intrusive_ptr<TimerOperator> op(new TimerOperator);
    op->removeOnDisconnect = c.removeOnDisconnect;
    const KXBAccessSP access = op->getLocalAccess();
    std::atomic<bool> inside{false}, finished{false};
    op->timer = new CallbackTimer([&] {
      inside = true;
      c.timerBody(*op, access);
      finished = true;
    });
    ASSERT_EQ(op->getEventLoop().addHandler(op->timer), 0);
    std::thread runner([] { hostEventLoop().runDue(); });
    while (!inside) std::this_thread::yield();
    EXPECT_TRUE(returnsWithin([&] { op->detach(nullptr); }, std::chrono::seconds(10)));
    runner.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(access->getAccess());
    EXPECT_EQ(hostEventLoop().handlerCount(), 0u);
  }
}

}  // namespace
}  // namespace KXB
