// KXBEventConnection: the subscription bookkeeping every event connection shares. A source
// of events (the own node's KXBEventBus, a node's event stream) calls deliver for each
// event message and breakAll when the stream ends; the connection hands each to its
// subscribers through the event loop it was opened on, one call at a time.
//
// Ending a subscription (removeSubscription, close, or the abort it received) is final:
// a delivery already queued for it is dropped, and a caller from another thread waits for
// a running one to end, so afterwards nothing reaches the handler.
// Thread-safety: all members are thread-safe. The loop must outlive the connection's
// subscriptions (the access closes its connections before its loop view).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kxb/KXBAsyncConnectionPrototype.h"

namespace KXB {

class KXBEventLoopPrototype;
class KXBMessage;

class KXBEventConnection : public KXBAsyncConnectionPrototype {
 public:
  explicit KXBEventConnection(KXBEventLoopPrototype& loop);
  ~KXBEventConnection() override;

  int addSubscription(const std::string& name, const KXBTaskHandlerSP& handler) override;
  int removeSubscription(const std::string& name, const KXBTaskHandlerSP& handler) override;
  void close() override;

  // A copy of the message for every subscription to name, queued on the loop.
  void deliver(const std::string& name, const KXBMessage& message);
  // The source ended: the connection counts as closed (a new one must be opened) and each
  // subscription ends with abort(code), queued on the loop. onClose is not called.
  void breakAll(int code);

  bool isClosed() const;

 protected:
  // Called once by close() (the first), after the subscriptions ended.
  virtual void onClose() {}

 private:
  struct Subscription;
  using SubscriptionSP = std::shared_ptr<Subscription>;
  // Marks the subscription ended; waits for a running call on another thread.
  static void end(const SubscriptionSP& subscription);

  KXBEventLoopPrototype& loop_;
  mutable std::mutex mutex_;
  std::vector<SubscriptionSP> subscriptions_;  // guarded by mutex_
  bool closed_ = false;                         // guarded by mutex_
};

}  // namespace KXB
