// Event subscriptions: delivery order, typed and logged events, and the restart rule after
// a break, on a stepped clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLoggedEventSubscriber.h"
#include "kxb/KXBSubscriber.h"

namespace KXB {
namespace {

using namespace std::chrono_literals;

// An access whose node can be made unreachable; connections come from a bus of the test.
class FakeAccess : public KXBAccessPrototype {
 public:
  // The reference count lives in the object, so a handle made from this shares ownership with the
  // test's handle. A null result stands for an access that no longer exists.
  KXBAccessSP getAccess() override { return gone ? nullptr : KXBAccessSP(this); }
  KXBAsyncConnectionSP connect(const KXBEID&, const std::string&) override {
    // Counted before reachability is checked, so the tests can see failed attempts as well as
    // successful ones.
    ++connects;
    return reachable ? bus.connect(loop) : nullptr;
  }
  KXBAsyncConnectionSP connectWithInfo(const KXBEID& eid, const KXBEID&, const KXBConnectionHandlerSP&,
                                       const KXBConnectivityInfo*) override {
    return connect(eid, "");
  }
  int addTimeoutHandler(const KXBTimeoutHandlerSP& handler) override { return loop.addHandler(handler); }
  KXBEventLoopPrototype& getEventLoop() override { return loop; }

  KXBEventLoop loop;
  KXBEventBus bus;
  bool reachable = true;
  bool gone = false;
  int connects = 0;
};

// Writes its name to the log for an event and the name plus " lost" for a loss, so one log shared
// by several receivers shows the order of their calls. The log is borrowed and must outlive the
// recorder.
template <class E>
class Recorder : public KXBReceiver<E> {
 public:
  explicit Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void handleEvent(const E&) override { log_->push_back(name_); }
  void handleEventLoss(const KXBEID&) override { log_->push_back(name_ + " lost"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Keeps full copies of the events and the ids given with losses, for tests that compare contents
// and not just call order.
class StatusRecorder : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  void handleEvent(const KXBEnvStatusEvent& event) override { events.push_back(event); }
  void handleEventLoss(const KXBEID& eid) override { losses.push_back(eid); }
  std::vector<KXBEnvStatusEvent> events;
  std::vector<KXBEID> losses;
};

// Builds an event on node 7. For example, statusEvent(1, 6, 9) gives id (7, 1), parent (7, 9), new
// status (6, 1) and old status 3. With parent 0 both halves of the parent id are 0, which the
// logged-event test expects to read back as invalid.
KXBEnvStatusEvent statusEvent(std::uint64_t id, int state, std::uint64_t parent = 0) {
  KXBEnvStatusEvent event;
  event.eid = KXBEID(7, id);
  event.parent = KXBEID(parent ? 7 : 0, parent);
  event.newStatus = KXBEnvStatus(state, 1);
  event.oldStatus = KXBEnvStatus(3);
  return event;
}

// An event message with the events, each under tag; logged: each inside a KXBEvent element.
std::unique_ptr<KXBMessage> eventMessage(const std::vector<KXBEnvStatusEvent>& events, bool logged) {
  auto message = std::make_unique<KXBMessage>("events");
  std::unique_ptr<KXBMessageIterator> it(message->getIterator());
  // The iterator stays inside the list element from here on, so the events written in the loop
  // become its children.
  it->addChild(kEventListElement);
  for (const auto& event : events) {
    // The wrapper is opened before the event and left after it. Without the matching leaveElement
    // the next event would be nested inside this one instead of beside it.
    if (logged) it->addChild(KXBEvent::eventTag);
    KXBEnvStatusEvent::write(*it, event);
    if (logged) it->leaveElement();
  }
  return message;
}

class SubscriberTest : public ::testing::Test {
 protected:
  // The clock starts at a fixed time and moves only through step, so restart delays can be tested
  // without waiting. The override is global, which is why the destructor has to clear it for later
  // tests.
  SubscriberTest() : access_(new FakeAccess) { Clock::setOverride(Clock::time_point(std::chrono::seconds(1'700'000'000))); }
  ~SubscriberTest() override { Clock::clearOverride(); }
  // Sends the message over the bus and then runs what is due on the loop, so receivers have been
  // called by the time this returns and a test can check them at once.
  void publish(const std::unique_ptr<KXBMessage>& message) {
    access_->bus.publish(KXBEnvStatusEvent::subscriptionName, *message);
    access_->loop.runDue();
  }
  // Breaks the subscription and runs what follows at once.
  void breakIt() {
    access_->bus.breakSubscriptions(-5);
    access_->loop.runDue();
  }
  // The clock has to advance first: runDue acts on handlers whose time has come, and before the
  // advance those waiting for this step are not yet due.
  void step(std::chrono::seconds by) {
    Clock::advance(by);
    access_->loop.runDue();
  }

  boost::intrusive_ptr<FakeAccess> access_;
};

TEST(DispatcherTest, DeliversByKeyThenSubscriptionOrderAndUnsubscribesEveryEntry) {
  std::vector<std::string> log;
  KXBDispatcher<KXBEnvStatusEvent> dispatcher;
  boost::intrusive_ptr<Recorder<KXBEnvStatusEvent>> first(new Recorder<KXBEnvStatusEvent>("first 5", &log));
  boost::intrusive_ptr<Recorder<KXBEnvStatusEvent>> zero(new Recorder<KXBEnvStatusEvent>("zero", &log));
  boost::intrusive_ptr<Recorder<KXBEnvStatusEvent>> second(new Recorder<KXBEnvStatusEvent>("second 5", &log));
  EXPECT_EQ(dispatcher.subscribe(first, 5), 0);
  // The same receiver is entered under keys 0 and 9, so it is called twice for one event: before
  // the two receivers with key 5 and again after them. Those two share a key and keep the order in
  // which they subscribed.
  EXPECT_EQ(dispatcher.subscribe(zero, 0), 0);
  EXPECT_EQ(dispatcher.subscribe(second, 5), 0);
  EXPECT_EQ(dispatcher.subscribe(zero, 9), 0);  // twice
  dispatcher.handleEvent(KXBEnvStatusEvent());
  EXPECT_EQ(log, (std::vector<std::string>{"zero", "first 5", "second 5", "zero"}));
  log.clear();
  // One call removes both entries of this receiver, the one under 0 and the one under 9, so
  // neither shows up in the loss log.
  EXPECT_EQ(dispatcher.unsubscribe(zero), 0);
  dispatcher.handleEventLoss(EID_INVALID);
  EXPECT_EQ(log, (std::vector<std::string>{"first 5 lost", "second 5 lost"}));
}

// A receiver that unsubscribes itself from inside its call.
class LeavingReceiver : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  // The dispatcher is held by reference and must outlive the receiver; in the test it is declared
  // first and therefore destroyed last.
  explicit LeavingReceiver(KXBDispatcher<KXBEnvStatusEvent>& dispatcher) : dispatcher_(dispatcher) {}
  void handleEvent(const KXBEnvStatusEvent&) override {
    ++calls;
    dispatcher_.unsubscribe(this);
  }
  int calls = 0;

 private:
  KXBDispatcher<KXBEnvStatusEvent>& dispatcher_;
};

TEST(DispatcherTest, AChangeFromInsideACallTakesEffectFromTheNextEvent) {
  std::vector<std::string> log;
  KXBDispatcher<KXBEnvStatusEvent> dispatcher;
  boost::intrusive_ptr<LeavingReceiver> leaving(new LeavingReceiver(dispatcher));
  boost::intrusive_ptr<Recorder<KXBEnvStatusEvent>> after(new Recorder<KXBEnvStatusEvent>("after", &log));
  dispatcher.subscribe(leaving, 0);
  dispatcher.subscribe(after, 1);
  dispatcher.handleEvent(KXBEnvStatusEvent());  // the copy taken before the call still holds both
  dispatcher.handleEvent(KXBEnvStatusEvent());
  // Both receivers get the first event even though the leaving one removes itself during it. The
  // second event reaches only "after", hence one call here and two entries in the log.
  EXPECT_EQ(leaving->calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"after", "after"}));
}

TEST_F(SubscriberTest, DeliversTheEventsThatReadAndSkipsTheRest) {
  boost::intrusive_ptr<KXBSubscriber<KXBEnvStatusEvent>> subscriber(
      new KXBSubscriber<KXBEnvStatusEvent>(EID_INVALID, access_, false));
  boost::intrusive_ptr<StatusRecorder> receiver(new StatusRecorder);
  subscriber->subscribe(receiver, 0);
  ASSERT_EQ(subscriber->start(), 0);

  std::unique_ptr<KXBMessage> message = eventMessage({statusEvent(1, 6, 9)}, false);
  {
    // A new iterator has to be moved back into the list before anything is added. The result is
    // event 1, an entry of unknown type and event 2, which shows that an unreadable entry is
    // passed over without ending the list.
    std::unique_ptr<KXBMessageIterator> it(message->getIterator());
    it->seek(kEventListElement);
    it->addChild(KXBEventData::eventTag);  // a type nobody parses
    it->setStrTypeID("", "no_such_event");
    it->leaveElement();
    KXBEnvStatusEvent::write(*it, statusEvent(2, 0));
  }
  publish(message);
  // A message with no event list at all must deliver nothing and leave the subscription working;
  // the count stays at the two events from the message before.
  publish(std::make_unique<KXBMessage>("no_event_list"));
  ASSERT_EQ(receiver->events.size(), 2u);
  EXPECT_EQ(receiver->events[0].eid, KXBEID(7, 1));
  EXPECT_EQ(receiver->events[0].parent, KXBEID(7, 9));
  EXPECT_EQ(receiver->events[0].newStatus, KXBEnvStatus(6, 1));
  EXPECT_EQ(receiver->events[0].oldStatus, KXBEnvStatus(3));
  EXPECT_EQ(receiver->events[1].eid, KXBEID(7, 2));
  subscriber->stop();
  // This goes out after stop, so event 3 must not arrive and the count remains 2.
  publish(eventMessage({statusEvent(3, 6)}, false));
  EXPECT_EQ(receiver->events.size(), 2u);
}

TEST_F(SubscriberTest, RestartsAtOnceAfterAMessageThenBacksOffUpToThirtySeconds) {
  boost::intrusive_ptr<KXBSubscriber<KXBEnvStatusEvent>> subscriber(
      new KXBSubscriber<KXBEnvStatusEvent>(EID_INVALID, access_, false));
  boost::intrusive_ptr<StatusRecorder> receiver(new StatusRecorder);
  subscriber->subscribe(receiver, 0);
  ASSERT_EQ(subscriber->start(), 0);
  publish(eventMessage({statusEvent(1, 6)}, false));

  breakIt();  // first break after a message: at once
  // One connection came from start and the second from the immediate restart. The receiver hears
  // of the break once, with the id that was subscribed to.
  EXPECT_EQ(access_->connects, 2);
  EXPECT_EQ(receiver->losses, std::vector<KXBEID>{EID_INVALID});
  // Further breaks in a row, however close together, wait longer each time.
  for (const unsigned delay : {1u, 2u, 4u, 8u, 16u, 30u, 30u}) {
    SCOPED_TRACE(delay);
    const int before = access_->connects;
    breakIt();
    EXPECT_EQ(access_->connects, before);
    // Stopping one second short of the delay shows that the restart is not early; the next second
    // shows that it is not late. For a delay of 1 this first step is zero seconds long.
    step(std::chrono::seconds(delay - 1));
    EXPECT_EQ(access_->connects, before);
    step(1s);
    EXPECT_EQ(access_->connects, before + 1);
  }
  // A message starts the rule afresh.
  publish(eventMessage({statusEvent(1, 6)}, false));
  const int before = access_->connects;
  breakIt();
  EXPECT_EQ(access_->connects, before + 1);
  subscriber->stop();
}

TEST_F(SubscriberTest, AFailedRestartIsTriedAgainAndStopCancelsIt) {
  boost::intrusive_ptr<KXBSubscriber<KXBEnvStatusEvent>> subscriber(
      new KXBSubscriber<KXBEnvStatusEvent>(EID_INVALID, access_, false));
  ASSERT_EQ(subscriber->start(), 0);
  access_->reachable = false;
  breakIt();  // the immediate restart fails: 1 s, then 2 s
  // The count is 2 because the failed immediate restart is counted too. The retry after 1 second
  // makes it 3, and the one 2 seconds later, with the node reachable again, makes it 4.
  EXPECT_EQ(access_->connects, 2);
  step(1s);
  EXPECT_EQ(access_->connects, 3);
  access_->reachable = true;
  step(2s);
  EXPECT_EQ(access_->connects, 4);
  publish(eventMessage({}, false));  // subscribed again: messages arrive

  access_->reachable = false;
  breakIt();
  step(1s);
  const int before = access_->connects;
  EXPECT_EQ(access_->loop.handlerCount(), 1u);  // the restart pending
  // Stopping has to take the pending restart out of the loop. Otherwise the 60 seconds below, with
  // the node reachable again, would bring the stopped subscription back.
  subscriber->stop();
  EXPECT_EQ(access_->loop.handlerCount(), 0u);
  access_->reachable = true;
  step(60s);
  EXPECT_EQ(access_->connects, before);
}

TEST_F(SubscriberTest, NoRestartWithoutAnAccess) {
  boost::intrusive_ptr<KXBSubscriber<KXBEnvStatusEvent>> subscriber(
      new KXBSubscriber<KXBEnvStatusEvent>(EID_INVALID, access_, false));
  ASSERT_EQ(subscriber->start(), 0);
  // From here getAccess returns null, so a restart has nothing to connect through. The count stays
  // at the one connection from start, no timer is left in the loop, and a new start fails with -1.
  access_->gone = true;
  breakIt();
  breakIt();
  step(60s);
  EXPECT_EQ(access_->connects, 1);
  EXPECT_EQ(access_->loop.handlerCount(), 0u);
  EXPECT_EQ(subscriber->start(), -1);
}

TEST_F(SubscriberTest, LoggedEventsReachBothReceiverKindsEachAsAFreshEvent) {
  boost::intrusive_ptr<KXBLoggedEventSubscriber<KXBEnvStatusEvent>> subscriber(
      new KXBLoggedEventSubscriber<KXBEnvStatusEvent>(EID_INVALID, access_, false));
  boost::intrusive_ptr<StatusRecorder> typed(new StatusRecorder);
  std::vector<std::string> log;
  boost::intrusive_ptr<Recorder<KXBEvent>> generic(new Recorder<KXBEvent>("event", &log));
  // Both receivers use key 0 on the same subscriber, one taking the typed event and the other the
  // general KXBEvent. Each logged entry must reach both of them, so two entries give two typed
  // events and two log lines.
  subscriber->subscribe(typed, 0);
  subscriber->subscribe(generic, 0);
  ASSERT_EQ(subscriber->start(), 0);
  // The second event has no parent: nothing of the first may show through.
  publish(eventMessage({statusEvent(1, 6, 9), statusEvent(2, 8)}, true));
  ASSERT_EQ(typed->events.size(), 2u);
  EXPECT_EQ(typed->events[0].parent, KXBEID(7, 9));
  EXPECT_FALSE(typed->events[1].parent.isValid());
  EXPECT_EQ(typed->events[1].newStatus.state, 8);
  EXPECT_EQ(log, (std::vector<std::string>{"event", "event"}));
  breakIt();
  EXPECT_EQ(log.back(), "event lost");
  EXPECT_EQ(typed->losses.size(), 1u);
  // Only the typed receiver is removed, so event 3 must leave its count at 2.
  subscriber->unsubscribe(typed);
  publish(eventMessage({statusEvent(3, 6)}, true));
  EXPECT_EQ(typed->events.size(), 2u);
  subscriber->stop();
}

}  // namespace
}  // namespace KXB
