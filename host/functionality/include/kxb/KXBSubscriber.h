// KXBSubscriber<E>: subscribes to the events of type E of one node and hands every event
// that reads to its dispatcher's receivers; reports a broken subscription to them as event
// loss and subscribes again by itself.
//
// Event messages: the list element kEventListElement holds one child per event with the
// tag E::eventTag, read by E's parser registry; a child that does not read is skipped.
//
// Restarts after a break (abort): the first break after a delivered message restarts at
// once; each further break without a message in between waits longer: 1, 2, 4, 8, 16 and
// then 30 seconds (kMaxRestartDelay), by a timer of the access's event loop. A restart that
// fails (no access, no connection, refused) is tried again by the same rule, so the
// subscription comes back once the node does, without a tight loop. stop cancels a pending
// restart and no restart follows it. A message resets the rule.
//
// dedicated: the subscriber opens a connection of its own (and closes it at stop) instead
// of the access's shared connection to the node.
//
// Thread-safety: start, stop, handle and abort may come from different threads; the lock
// guards the connection, the stop mark and the restart state. Receivers are called outside
// it. A pending restart timer holds the subscriber.
#pragma once

#include <ctime>
#include <memory>

#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBConnectivityInfo.h"
#include "kxb/KXBDispatcher.h"
#include "kxb/KXBEventData.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBLock.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXBSubscriberBase.h"
#include "kxb/KXBTaskHandlerPrototype.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

template <class E>
class KXBSubscriber : public KXBSubscriberBase, public KXBTaskHandlerPrototype, public virtual KXBDispatcher<E> {
 public:
  static constexpr unsigned kMaxRestartDelay = 30;

  KXBSubscriber(const KXBEID& eid, KXBAccessProviderSP provider, bool dedicated,
                const KXBConnectivityInfo* info = nullptr)
      : KXBSubscriberBase(eid, std::move(provider)), dedicated(dedicated), info(info ? *info : KXBConnectivityInfo()) {}
  ~KXBSubscriber() override = default;

  int start() override { return startInternal(false); }

  void stop() override {
    KXBAsyncConnectionSP taken;
    boost::intrusive_ptr<RestartTimeoutHandlerPrototype> restart;
    KXBAccessSP restartAccess;
    {
      KXBGuardT<KXBLock> guard(lock);
      stopped = true;
      taken.swap(connection);
      restart.swap(restartTimer_);
      restartAccess.swap(restartAccess_);
    }
    if (restart && restartAccess) restartAccess->getEventLoop().delHandler(restart);
    if (!taken) return;
    taken->removeSubscription(E::subscriptionName, KXBTaskHandlerSP(this));
    if (dedicated) taken->close();
  }

  void handle(KXBMessage* message) override {
    const std::unique_ptr<KXBMessage> owned(message);
    messageArrived();
    if (!owned) return;
    const std::unique_ptr<const KXBMessageIterator> it(std::as_const(*owned).getIterator());
    if (it->seek(kEventListElement) != 0) return;
    for (int more = it->firstChild(E::eventTag); more == 0; more = it->nextSibling(E::eventTag)) {
      std::shared_ptr<const E> event;
      if (it->getObject(event, KXBReaderDerived<E>(false), 0) == 0) KXBDispatcher<E>::handleEvent(*event);
    }
  }

  void abort(int) override {
    {
      KXBGuardT<KXBLock> guard(lock);
      connection.reset();
    }
    KXBDispatcher<E>::handleEventLoss(eid);
    restartAfterBreak();
  }

  // Seconds a restart waits after the n-th break in a row (n >= 1).
  static unsigned restartDelay(unsigned breaks) {
    if (breaks <= 1) return 0;
    const unsigned shift = breaks - 2 > 5 ? 5 : breaks - 2;
    const unsigned delay = 1u << shift;
    return delay > kMaxRestartDelay ? kMaxRestartDelay : delay;
  }

  const bool dedicated;
  const KXBConnectivityInfo info;

 protected:
  // A subscription that works: the restart rule starts afresh.
  void messageArrived() {
    KXBGuardT<KXBLock> guard(lock);
    lastFailure = 0;
    breaks_ = 0;
  }

  // 0 when subscribed (or nothing to do: subscribed already, or stopped), else -1.
  int startInternal(bool restart) {
    KXBGuardT<KXBLock> guard(lock);
    if (!restart) {
      stopped = false;
      breaks_ = 0;
    }
    if (connection || stopped) return 0;
    const KXBAccessSP access = provider ? provider->getAccess() : nullptr;
    if (!access) return -1;
    KXBAsyncConnectionSP opened = dedicated
        ? access->connectWithInfo(eid, KXBEID(), nullptr, info.address.empty() ? nullptr : &info)
        : access->connect(eid, "");
    if (!opened) return -1;
    if (opened->addSubscription(E::subscriptionName, KXBTaskHandlerSP(this)) != 0) {
      if (dedicated) opened->close();
      return -1;
    }
    connection = std::move(opened);
    return 0;
  }

  // The restart rule (see the brief).
  void restartAfterBreak() {
    for (;;) {
      unsigned delay = 0;
      {
        KXBGuardT<KXBLock> guard(lock);
        if (stopped || restartTimer_) return;
        lastFailure = clockSeconds();
        delay = restartDelay(++breaks_);
      }
      if (delay > 0) return scheduleRestart(delay);
      if (startInternal(true) == 0) return;
      // The immediate restart failed: the next one waits.
    }
  }

  void scheduleRestart(unsigned delay) {
    const KXBAccessSP access = provider ? provider->getAccess() : nullptr;
    if (!access) return;  // the owner is gone: nothing may start in its name
    boost::intrusive_ptr<RestartTimeoutHandlerPrototype> timer(
        new RestartTimeoutHandlerPrototype(delay, boost::intrusive_ptr<KXBSubscriber>(this)));
    {
      KXBGuardT<KXBLock> guard(lock);
      if (stopped || restartTimer_) return;
      restartTimer_ = timer;
      restartAccess_ = access;
    }
    if (access->addTimeoutHandler(timer) != 0) {
      KXBGuardT<KXBLock> guard(lock);
      restartTimer_.reset();
      restartAccess_.reset();
    }
  }

  // Run by the restart timer: subscribe again, or wait longer.
  void restartFromTimer() {
    {
      KXBGuardT<KXBLock> guard(lock);
      restartTimer_.reset();
      restartAccess_.reset();
    }
    if (startInternal(true) != 0) restartAfterBreak();
  }

  class RestartTimeoutHandlerPrototype : public KXBTimeoutHandlerPrototype {
   public:
    RestartTimeoutHandlerPrototype(unsigned delay, boost::intrusive_ptr<KXBSubscriber> subscriber)
        : subscriber_(std::move(subscriber)) {
      set(delay, 0);
    }
    void timeoutEvent(long, unsigned) override { subscriber_->restartFromTimer(); }

   private:
    boost::intrusive_ptr<KXBSubscriber> subscriber_;  // kept alive until the timer ran
  };

  bool stopped = true;             // guarded by lock
  KXBLock lock;
  std::time_t lastFailure = 0;     // guarded by lock: the last break since a message; 0 = none
  KXBAsyncConnectionSP connection; // guarded by lock; null when not subscribed

 private:
  unsigned breaks_ = 0;            // guarded by lock: breaks since the last message
  boost::intrusive_ptr<RestartTimeoutHandlerPrototype> restartTimer_;  // guarded by lock
  KXBAccessSP restartAccess_;      // guarded by lock: where restartTimer_ was added
};

}  // namespace KXB
