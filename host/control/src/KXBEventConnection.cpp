/*
 * Hands named messages to subscribed handlers on an event loop rather than on the sender's thread.
 * deliver and breakAll queue tasks, and Subscription::run decides when a task is executed whether
 * the subscription still counts. removeSubscription and close take subscriptions off the list
 * under mutex_ first and end them afterwards, waiting for a handler call in progress on another
 * thread. mutex_ guards the list and closed_, while a subscription's own mutex guards its running
 * state.
 */
#include "kxb/KXBEventConnection.h"

#include <condition_variable>
#include <thread>

#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBMessage.h"

namespace KXB {

// Held by the list and by queued tasks alike, so it stays valid for a task that runs after the
// subscription left the list.
struct KXBEventConnection::Subscription {
  std::string name;
  KXBTaskHandlerSP handler;
  std::mutex mutex;
  std::condition_variable idle;
  bool active = true;
  bool running = false;
  std::thread::id runner;

  // Runs call with the handler unless the subscription ended; finalCall ends it first.
  template <class Call>
  void run(Call call, bool finalCall) {
    // Keeps the handler alive for the call, which is made without the mutex so that the handler
    // can end its own subscription.
    KXBTaskHandlerSP target;
    {
      std::lock_guard lock(mutex);
      if (!active) return;
      if (finalCall) active = false;
      running = true;
      runner = std::this_thread::get_id();
      target = handler;
    }
    call(*target);
    std::lock_guard lock(mutex);
    running = false;
    idle.notify_all();
  }
};

KXBEventConnection::KXBEventConnection(KXBEventLoopPrototype& loop) : loop_(loop) {}

KXBEventConnection::~KXBEventConnection() = default;

void KXBEventConnection::end(const SubscriptionSP& subscription) {
  std::unique_lock lock(subscription->mutex);
  subscription->active = false;
  // A handler that removes its own subscription gets here on the runner thread; waiting would mean
  // waiting for itself.
  if (subscription->runner != std::this_thread::get_id())
    subscription->idle.wait(lock, [&] { return !subscription->running; });
}

int KXBEventConnection::addSubscription(const std::string& name, const KXBTaskHandlerSP& handler) {
  if (!handler) return -1;
  std::lock_guard lock(mutex_);
  if (closed_) return -1;
  for (const auto& existing : subscriptions_)
    if (existing->name == name && existing->handler == handler) return -1;
  auto subscription = std::make_shared<Subscription>();
  subscription->name = name;
  subscription->handler = handler;
  subscriptions_.push_back(std::move(subscription));
  return 0;
}

int KXBEventConnection::removeSubscription(const std::string& name, const KXBTaskHandlerSP& handler) {
  SubscriptionSP found;
  {
    std::lock_guard lock(mutex_);
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
      if ((*it)->name == name && (*it)->handler == handler) {
        found = *it;
        subscriptions_.erase(it);
        break;
      }
    }
  }
  if (!found) return -1;
  // Called after mutex_ is released, because the handler being waited for may itself need the
  // connection.
  end(found);
  return 0;
}

void KXBEventConnection::close() {
  std::vector<SubscriptionSP> ended;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    ended.swap(subscriptions_);
  }
  for (const auto& subscription : ended) end(subscription);
  onClose();
}

void KXBEventConnection::deliver(const std::string& name, const KXBMessage& message) {
  std::lock_guard lock(mutex_);
  for (const auto& subscription : subscriptions_) {
    if (subscription->name != name) continue;
    // Freed with the task when the subscription ended before it ran.
    auto copy = std::make_shared<std::unique_ptr<KXBMessage>>(message.copy());
    // A std::function must be copyable and a unique_ptr is not, hence the shared_ptr around it.
    loop_.post([subscription, copy] {
      subscription->run([&copy](KXBTaskHandlerPrototype& handler) { handler.handle(copy->release()); }, false);
    });
  }
}

void KXBEventConnection::breakAll(int code) {
  std::vector<SubscriptionSP> broken;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    broken.swap(subscriptions_);
  }
  for (const auto& subscription : broken) {
    loop_.post([subscription, code] {
      // The subscription stays active until this task runs, so messages queued earlier still
      // arrive on a loop that keeps its order; abort is then the last call.
      subscription->run([code](KXBTaskHandlerPrototype& handler) { handler.abort(code); }, true);
    });
  }
}

bool KXBEventConnection::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace KXB
