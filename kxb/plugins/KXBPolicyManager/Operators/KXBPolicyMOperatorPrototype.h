// KXBPolicyMOperatorPrototype: the "policym" operator (namespace 309, a pool of workers):
// seven commands over one KXBPolicyMLocal, a 5-second timer and the environment-status
// events.
//   add_policy              1197 policy                  -> 1010 the new id
//   remove_policy           1010 ids (at least one)      -> ok
//   get_policy              1010 id                      -> 1197 policy
//   set_policy              1197 policy                  -> ok
//   get_policy_assignment   2285 object id               -> 2278 assignments, in order
//   set_policy_assignment   1010 object id, 2278 assignments (none: clears) -> ok
//   get_effective_policy    2285 object id               -> the rule map
// An unreadable argument answers 400; a failed call answers its code through
// KXBPolicyMErrors with the library's last-error text. A modifying command brings the
// next push to the slaves forward to the next tick, whatever its result.
//
// Start: one pass over the whole tree stores every effective policy that is missing or
// stale (the report was read before the operator listened; the host may have been down
// while the environments changed).
// Events: an environment that comes into existence is noted; one that goes out of
// existence is forgotten. Timer (every tick): the environments noted are computed in one
// pass over the subtrees they fall in (10,000 new containers cost one pass, not 10,000);
// one whose row is not there (yet) is looked for again at the next ticks, 60 in all, and
// then dropped without a word: its removal is no error. Every replication_timeout seconds
// (data/policym/configuration, default 300) the pending effective policies are pushed to
// the slaves.
//
// Lifetime and threads: requests run on the accesser's workers, several at a time, ticks
// and events on the event loop. A read answers from what is committed, whatever
// computation runs beside it; computations of effective policies (a change's, a tick's)
// run one after another, each seeing what the one before committed (the library's lock). The timer and the event receiver reach the operator only through a
// link that disconnect (and the destructor) cuts, waiting for a call in progress, so
// neither calls into a disconnected or destroyed operator. The countdown is atomic; the
// pending map and the local object are guarded by mutex_.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBLoggedEventSubscriber.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class KXBMessageIterator;
class KXBPolicyMLocal;

class __attribute__((visibility("default"))) KXBPolicyMOperatorPrototype : public KXBOperatorAsyncPrototype {
 public:
  static constexpr int kNamespace = 309;
  static constexpr int kPolicyElement = 1197;
  static constexpr int kIdElement = 1010;
  static constexpr int kObjectElement = 2285;
  static constexpr int kAssignmentElement = 2278;
  static constexpr int kTickSeconds = 5;
  static constexpr int kDefaultReplicationTimeout = 300;
  // Ticks an environment noted is looked for (its computation retried) before it is dropped.
  static constexpr unsigned kTriesAfterFailure = 60;

  // A status counts as existing above this state.
  static bool isExisted(const KXBEnvStatus& status) noexcept { return status.state > 2; }
  // The events that start an environment's effective policy: it exists now and did not.
  static bool isCreation(const KXBEnvStatusEvent& event) noexcept {
    return isExisted(event.newStatus) && !isExisted(event.oldStatus);
  }
  // The events that end it: it existed and does not now.
  static bool isRemoval(const KXBEnvStatusEvent& event) noexcept {
    return isExisted(event.oldStatus) && !isExisted(event.newStatus);
  }

  KXBPolicyMOperatorPrototype();
  ~KXBPolicyMOperatorPrototype() override;

  void init() override;
  void disconnect(AccesserHandle accesser) override;
  // Reads "replication_timeout" of data/policym/configuration: no section keeps the value,
  // a section without a readable key sets 0 (every tick pushes).
  int reconfigure() override;

  // The operator's one local policy manager, made on first use.
  boost::shared_ptr<KXBPolicyMLocal> getLocal();
  // Answers a local call's code: 0 the ok element, otherwise the error with the
  // last-error text the call left (read once, right after the call).
  void addReply(KXBMessageIterator* answer, int code);
  // The next tick pushes.
  void needRefreshSlaves() noexcept { countdown_.store(0); }

  void addPolicy(KXBMessageIterator* request, KXBMessageIterator* answer);
  void removePolicy(KXBMessageIterator* request, KXBMessageIterator* answer);
  void getPolicy(KXBMessageIterator* request, KXBMessageIterator* answer);
  void setPolicy(KXBMessageIterator* request, KXBMessageIterator* answer);
  void getPolicyAssignment(KXBMessageIterator* request, KXBMessageIterator* answer);
  void setPolicyAssignment(KXBMessageIterator* request, KXBMessageIterator* answer);
  void getEffectivePolicy(KXBMessageIterator* request, KXBMessageIterator* answer);

  // Notes the environment for the next tick's computation (with its full count of tries).
  void handleStartup(const KXBEID& eid);
  // Forgets a noted environment that went out of existence.
  void handleRemoval(const KXBEID& eid);
  // One timer tick.
  void handleTimeout();

  // As accessed in testing.
  int countdown() const noexcept { return countdown_.load(); }
  std::map<KXBEID, unsigned> pending() const;

 private:
  class Link;
  class TimeoutHandlerEventReceiver;
  class ContainerCreationEventReceiver;
  using StatusSubscriber = KXBLoggedEventSubscriber<KXBEnvStatusEvent>;

  // Answers 400 with text (directly, not through the last-error text).
  void refuse(KXBMessageIterator* answer, const char* text);
  // The whole tree's missing and stale effective policies; on failure tried again at the
  // next tick.
  void refreshAll();
  // The tick's computation of the environments noted.
  void generatePending();

  std::atomic<int> replication_timeout_{kDefaultReplicationTimeout};  // seconds between pushes
  std::atomic<int> countdown_{0};                                      // ticks left until the next push
  const int tick_ = kTickSeconds;                                      // seconds between ticks
  mutable std::mutex mutex_;
  boost::shared_ptr<KXBPolicyMLocal> local_;  // guarded by mutex_
  std::map<KXBEID, unsigned> pending_;        // guarded by mutex_; environment -> tries left
  std::atomic<bool> refreshDue_{false};       // the pass of the start failed: the next tick tries again
  boost::intrusive_ptr<StatusSubscriber> subscriber_;
  boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>> receiver_;
  KXBTimeoutHandlerSP timer_;
  boost::intrusive_ptr<Link> link_;
};

// Registers "policym" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBPolicyMOperatorPrototype;

}  // namespace KXB
