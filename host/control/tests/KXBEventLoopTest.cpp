// The event loop, timers on the stepped clock, an operator's share of the loop and the
// event connections' delivery rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBEventLoopView.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBOperatorAsyncPrototype.h"

namespace KXB {
namespace {

using namespace std::chrono_literals;

// The override is in force before a test body starts and is cleared when the fixture goes, so time
// moves only through step(). Due times are therefore exact: a test can compare a call with start +
// 30 instead of allowing a margin.
class SteppedClock : public ::testing::Test {
 protected:
  SteppedClock() { Clock::setOverride(Clock::time_point(std::chrono::seconds(1'700'000'000))); }
  ~SteppedClock() override { Clock::clearOverride(); }
  static void step(std::chrono::seconds by) { Clock::advance(by); }
};

// Keeps the second handed to each call, so a test can check when a timer ran as well as how often.
// There is no lock: the tests read calls only while no runDue is in progress.
class CountingTimer : public KXBTimeoutHandlerPrototype {
 public:
  void timeoutEvent(long now, unsigned) override { calls.push_back(now); }
  std::vector<long> calls;
};

using EventLoopTest = SteppedClock;

// The calls of now fall at start, start + 15, start + 30 and start + 630. once is due at start + 2
// but is seen at start + 14, since nothing runs between two runDue calls.
TEST_F(EventLoopTest, TimersRunWhenDueByTheClockAndPeriodicOnesRepeat) {
  KXBEventLoop loop;
  const long start = clockSeconds();
  boost::intrusive_ptr<CountingTimer> now(new CountingTimer), later(new CountingTimer), once(new CountingTimer);
  now->once = false;
  now->set(15, start);  // first call at once, then every 15 s
  later->once = false;
  later->set(30, 0);  // first call 30 s from now
  // Its once flag stays at the default, which means a single call. The loop then drops the timer,
  // and the handler count of 2 further down depends on that.
  once->set(2, 0);
  for (auto* timer : {now.get(), later.get(), once.get()}) ASSERT_EQ(loop.addHandler(timer), 0);

  loop.runDue();
  EXPECT_EQ(now->calls, std::vector<long>{start});
  EXPECT_TRUE(later->calls.empty());
  step(14s);
  loop.runDue();
  // At start + 14 the 15 s period lacks one second, so the count must not move yet.
  EXPECT_EQ(now->calls.size(), 1u);
  EXPECT_EQ(once->calls.size(), 1u);
  step(1s);
  loop.runDue();
  EXPECT_EQ(now->calls.size(), 2u);
  // 15 + 15 makes start + 30, where later comes due for the first time and now gets its third
  // call.
  step(15s);
  loop.runDue();
  EXPECT_EQ(later->calls, std::vector<long>{start + 30});
  // A clock stepped far gives one call, not a burst, and the once-timer is gone.
  step(600s);
  loop.runDue();
  // Three calls up to start + 30 and one for the long step, although 600 s hold 40 periods of 15
  // s.
  EXPECT_EQ(now->calls.size(), 4u);
  EXPECT_EQ(once->calls.size(), 1u);
  EXPECT_EQ(loop.handlerCount(), 2u);
  EXPECT_EQ(loop.delHandler(now), 0);
  // A second removal finds nothing and says so with -1, so a caller can tell it from a real one.
  EXPECT_EQ(loop.delHandler(now), -1);
  step(15s);
  loop.runDue();
  EXPECT_EQ(now->calls.size(), 4u);
}

TEST_F(EventLoopTest, TasksRunInOrderBeforeTimersAndOneAtATime) {
  KXBEventLoop loop;
  std::vector<std::string> order;
  loop.post([&] { order.push_back("a"); });
  loop.post([&] {
    order.push_back("b");
    // Posting from a running task has to work: a loop that held a plain mutex while calling its
    // tasks would hang here. The new task is run by the same runDue, with no second call needed.
    loop.post([&] { order.push_back("posted from b"); });
  });
  loop.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "posted from b"}));
}

// The timer first runs once in the normal way, so its silence later can only come from
// stopTimers() and not from a wrong due time.
TEST_F(EventLoopTest, AfterStopTimersNoTimerFiresWhilePostedTasksStillRun) {
  KXBEventLoop loop;
  boost::intrusive_ptr<CountingTimer> periodic(new CountingTimer), second(new CountingTimer);
  periodic->once = false;
  periodic->set(15, clockSeconds());
  second->set(0, clockSeconds());
  ASSERT_EQ(loop.addHandler(periodic), 0);
  loop.runDue();
  ASSERT_EQ(periodic->calls.size(), 1u);

  // A timer of the pass that stops the timers: those after it in the pass are not called.
  struct Stopper : KXBTimeoutHandlerPrototype {
    KXBEventLoop* loop = nullptr;
    // Called from inside a timer call, so stopTimers() must return here and not wait for the
    // running call to end.
    void timeoutEvent(long, unsigned) override { loop->stopTimers(); }
  };
  boost::intrusive_ptr<Stopper> stopper(new Stopper);
  stopper->loop = &loop;
  stopper->set(0, clockSeconds());
  // Taken out and added again so that periodic is now the last timer added, behind the stopper. It
  // is due again after the 15 s step and would be called if the stop did not hold.
  ASSERT_EQ(loop.delHandler(periodic), 0);
  ASSERT_EQ(loop.addHandler(stopper), 0);
  ASSERT_EQ(loop.addHandler(second), 0);
  ASSERT_EQ(loop.addHandler(periodic), 0);
  bool taskRan = false;
  loop.post([&] { taskRan = true; });
  step(15s);
  loop.runDue();
  EXPECT_TRUE(taskRan);
  EXPECT_TRUE(second->calls.empty());
  EXPECT_EQ(periodic->calls.size(), 1u);
  taskRan = false;
  loop.post([&] { taskRan = true; });
  // Four more periods of 15 s show that the stop outlasts the pass it was made in, while a newly
  // posted task is still served.
  step(60s);
  loop.runDue();
  EXPECT_TRUE(taskRan);
  EXPECT_EQ(periodic->calls.size(), 1u);
}

// The view and the test share one loop. Only what came in through the view may vanish with it, so
// other, added to the loop directly, serves as the counter-check.
TEST_F(EventLoopTest, AClosedViewRunsNothingOfItsOwnAndRefusesMore) {
  KXBEventLoop loop;
  boost::intrusive_ptr<CountingTimer> mine(new CountingTimer), other(new CountingTimer);
  mine->set(1, clockSeconds());
  other->set(1, clockSeconds());
  KXBEventLoopView view(loop);
  int tasks = 0;
  ASSERT_EQ(view.addHandler(mine), 0);
  ASSERT_EQ(loop.addHandler(other), 0);
  ASSERT_TRUE(view.post([&] { ++tasks; }));
  // Closed before the first runDue, while mine is due and the task is queued: both would run in
  // the next pass if close() left them in place.
  view.close();
  loop.runDue();
  EXPECT_EQ(tasks, 0);  // queued before close, dropped
  EXPECT_TRUE(mine->calls.empty());
  EXPECT_EQ(other->calls.size(), 1u);
  // Refusals are reported and not silent: -1 for a timer, false for a task.
  EXPECT_EQ(view.addHandler(mine), -1);
  EXPECT_FALSE(view.post([&] { ++tasks; }));
}

// One thread is held inside the timer call while a second removes the timer. If delHandler
// returned early, its caller could destroy things the call still uses.
TEST_F(EventLoopTest, DelHandlerFromAnotherThreadWaitsForTheRunningCall) {
  KXBEventLoop loop;
  std::atomic<bool> inside{false}, release{false}, returned{false};
  class Blocking : public KXBTimeoutHandlerPrototype {
   public:
    Blocking(std::atomic<bool>& inside, std::atomic<bool>& release) : inside_(inside), release_(release) {}
    void timeoutEvent(long, unsigned) override {
      inside_ = true;
      while (!release_) std::this_thread::yield();
    }
    // Refers to a local of the test, which stays valid because both threads are joined before the
    // test ends.
    std::atomic<bool>& inside_;
    std::atomic<bool>& release_;
  };
  boost::intrusive_ptr<Blocking> timer(new Blocking(inside, release));
  timer->set(1, clockSeconds());
  loop.addHandler(timer);
  std::thread runner([&] { loop.runDue(); });
  while (!inside) std::this_thread::yield();
  // Started only after inside is set. A removal before the call had begun would have nothing to
  // wait for, and the check of returned would fail.
  std::thread remover([&] {
    loop.delHandler(timer);
    returned = true;
  });
  std::this_thread::sleep_for(50ms);  // only gives a wrong early return the chance to show
  EXPECT_FALSE(returned);
  // Must come before the joins: the runner spins until it is set, and the remover waits for the
  // runner's call.
  release = true;
  runner.join();
  remover.join();
  EXPECT_TRUE(returned);
}

TEST_F(EventLoopTest, ATimerThatAddsAnotherWhileItsViewClosesLeavesNothingInTheLoop) {
  KXBEventLoop loop;
  KXBEventLoopView view(loop);
  std::atomic<bool> inside{false};
  std::atomic<int> added{0};
  boost::intrusive_ptr<CountingTimer> extra(new CountingTimer);
  // Due as soon as the loop looks at it, so a timer that slipped in would be called and noticed.
  extra->set(1, clockSeconds());
  class Adder : public KXBTimeoutHandlerPrototype {
   public:
    Adder(KXBEventLoopView& view, KXBTimeoutHandlerSP extra, std::atomic<bool>& inside, std::atomic<int>& added)
        : view_(view), extra_(std::move(extra)), inside_(inside), added_(added) {}
    void timeoutEvent(long, unsigned) override {
      inside_ = true;
      while (!view_.isClosed()) std::this_thread::yield();  // close() now waits for this call
      // The view is already closed here, so the timer must be refused. If it were accepted, it
      // would stay in the loop after close() had done its clearing.
      added_ = view_.addHandler(extra_);
    }
    KXBEventLoopView& view_;
    KXBTimeoutHandlerSP extra_;
    std::atomic<bool>& inside_;
    std::atomic<int>& added_;
  };
  boost::intrusive_ptr<Adder> adder(new Adder(view, extra, inside, added));
  adder->set(1, clockSeconds());
  ASSERT_EQ(view.addHandler(adder), 0);
  std::thread runner([&] { loop.runDue(); });
  while (!inside) std::this_thread::yield();
  // The view has to show itself closed before close() waits for the running call. The other way
  // round, the adder would spin on isClosed() while close() waited for the adder.
  view.close();
  runner.join();
  EXPECT_EQ(added, -1);
  EXPECT_EQ(loop.handlerCount(), 0u);
  step(10s);
  loop.runDue();
  EXPECT_TRUE(extra->calls.empty());
}

class RecordingTask : public KXBTaskHandlerPrototype {
 public:
  void handle(KXBMessage* message) override {
    seen.push_back(message->getRootName());
    // The handler has to give the message back itself. The name is copied out first because the
    // message must not be touched after release().
    message->release();
  }
  void abort(int code) override { aborts.push_back(code); }
  std::vector<std::string> seen;
  std::vector<int> aborts;
};

TEST_F(EventLoopTest, BusDeliveriesFollowTheSubscriptionAndABreakAbortsOnce) {
  KXBEventLoop loop;
  KXBEventBus bus;
  // Deliveries go through this loop, so a published message reaches its handler only in runDue.
  auto connection = bus.connect(loop);
  boost::intrusive_ptr<RecordingTask> status(new RecordingTask), packages(new RecordingTask);
  ASSERT_EQ(connection->addSubscription("status", status), 0);
  ASSERT_EQ(connection->addSubscription("packages", packages), 0);
  EXPECT_NE(connection->addSubscription("status", status), 0);  // once per name and handler
  bus.publish("status", KXBMessage("s1"));
  bus.publish("packages", KXBMessage("p1"));
  bus.publish("status", KXBMessage("s2"));
  loop.runDue();
  // Queued but not yet run when the subscription ends: dropped.
  bus.publish("packages", KXBMessage("p2"));
  EXPECT_EQ(connection->removeSubscription("packages", packages), 0);
  loop.runDue();
  EXPECT_EQ(status->seen, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(packages->seen, std::vector<std::string>{"p1"});

  // The code given here arrives unchanged in abort(). The break also closes the connection, so s3
  // finds no subscriber and a new subscription is refused.
  bus.breakSubscriptions(-5);
  bus.publish("status", KXBMessage("s3"));
  loop.runDue();
  EXPECT_EQ(status->aborts, std::vector<int>{-5});
  EXPECT_EQ(status->seen.size(), 2u);
  EXPECT_TRUE(connection->isClosed());
  EXPECT_NE(connection->addSubscription("status", status), 0);
}

TEST_F(EventLoopTest, AClosedAccessGivesNoAccessNoConnectionAndStopsItsTimersAndSubscriptions) {
  KXBEventLoop loop;
  boost::intrusive_ptr<KXBLocalAccess> access(new KXBLocalAccess(loop));
  // An open access hands out itself and a closed one null, which lets a holder ask before it
  // starts anything.
  ASSERT_EQ(access->getAccess(), access);
  KXBAsyncConnectionSP own = access->connect(EID_INVALID, "");
  ASSERT_TRUE(own);
  EXPECT_EQ(access->connect(EID_LOCAL, ""), own);  // one shared connection per node
  boost::intrusive_ptr<RecordingTask> task(new RecordingTask);
  ASSERT_EQ(own->addSubscription("status", task), 0);
  boost::intrusive_ptr<CountingTimer> timer(new CountingTimer);
  timer->set(1, clockSeconds());
  ASSERT_EQ(access->addTimeoutHandler(timer), 0);
  // Published while the access is open but not yet delivered; close() must drop it as well as
  // refuse what is published later.
  KXBEventBus::local().publish("status", KXBMessage("queued"));

  access->close();
  KXBEventBus::local().publish("status", KXBMessage("after"));
  loop.runDue();
  EXPECT_TRUE(task->seen.empty());
  EXPECT_TRUE(timer->calls.empty());
  EXPECT_FALSE(access->getAccess());
  EXPECT_FALSE(access->connect(EID_INVALID, ""));
  EXPECT_NE(access->addTimeoutHandler(timer), 0);
}

TEST_F(EventLoopTest, AfterDetachNoTimerOrQueuedCallbackOfTheOperatorRuns) {
  boost::intrusive_ptr<KXBOperatorAsyncPrototype> op(new KXBOperatorAsyncPrototype);
  boost::intrusive_ptr<CountingTimer> timer(new CountingTimer);
  timer->once = false;
  timer->set(15, clockSeconds());
  ASSERT_EQ(op->getEventLoop().addHandler(timer), 0);
  int callbacks = 0;
  ASSERT_TRUE(op->getEventLoop().post([&] { ++callbacks; }));
  // Held separately so that it can still be asked after the operator is detached.
  const KXBAccessSP access = op->getLocalAccess();
  ASSERT_EQ(access->getAccess(), access);

  op->detach(nullptr);
  step(60s);
  // The operator's own loop feeds the host's loop, so running the host's loop is what would show a
  // leftover timer or callback.
  hostEventLoop().runDue();
  EXPECT_TRUE(timer->calls.empty());
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(access->getAccess());  // nothing can be started in its name any more
  // The timer is out of the host's loop altogether, not just skipped when it comes due.
  EXPECT_EQ(hostEventLoop().handlerCount(), 0u);
}

}  // namespace
}  // namespace KXB
