/*
 * Answers policy requests and keeps effective policies current in the background. A handler reads
 * its arguments, calls the shared local policy manager and turns the return code into an answer;
 * the handlers that change something also zero the countdown, which is how they reach the timer.
 * Status events only add to or erase from the pending map, and the tick then computes what is
 * noted and pushes when the countdown runs out. init() has to subscribe before its full pass and
 * arm the timer after it, while disconnect() cuts the link before it takes either down.
 */
#include "KXBPolicyMOperatorPrototype.h"

#include <set>
#include <string>

#include "KXBPolicyMErrors.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"
#include "kxb/Log2.h"

namespace KXB {

// A pool of workers: a read answers from what is committed while another request's
// computation runs (computations wait for each other in the database, not in a queue
// that would hold the reads behind them).
KXBOpFactoryHandle factoryKXBPolicyMOperatorPrototype =
    newOperatorFactory<KXBPolicyMOperatorPrototype, int, 10, 20, 4, true>("policym", 309, 10);

// The one way the timer and the receiver reach the operator. cut() waits for a call in
// progress and makes every later call a no-op.
class KXBPolicyMOperatorPrototype::Link : public KXBRefCounter {
 public:
  explicit Link(KXBPolicyMOperatorPrototype* op) : op_(op) {}
  template <class Call>
  void call(Call&& call) {
    // Held for the whole call, which is what makes cut() wait, and which also runs ticks and
    // events one at a time. The mutex is not recursive, so nothing run through call() may reach
    // cut() or call() on the same link.
    std::lock_guard lock(mutex_);
    if (op_ != nullptr) call(*op_);
  }
  void cut() {
    std::lock_guard lock(mutex_);
    op_ = nullptr;
  }

 private:
  std::mutex mutex_;
  KXBPolicyMOperatorPrototype* op_;  // guarded by mutex_; null once cut
};

class KXBPolicyMOperatorPrototype::TimeoutHandlerEventReceiver : public KXBTimeoutHandlerPrototype {
 public:
  TimeoutHandlerEventReceiver(unsigned interval, boost::intrusive_ptr<Link> link)
      : KXBTimeoutHandlerPrototype(interval, 0, 0, false), link_(std::move(link)) {}
  void timeoutEvent(long, unsigned) override {
    link_->call([](KXBPolicyMOperatorPrototype& op) { op.handleTimeout(); });
  }

 private:
  const boost::intrusive_ptr<Link> link_;
};

class KXBPolicyMOperatorPrototype::ContainerCreationEventReceiver : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  explicit ContainerCreationEventReceiver(boost::intrusive_ptr<Link> link) : link_(std::move(link)) {}
  // Only a crossing of the existence threshold (state above 2) counts: 1 to 6 notes the
  // environment, 6 to 2 forgets it, and 6 to 5 does nothing.
  void handleEvent(const KXBEnvStatusEvent& event) override {
    if (isCreation(event))
      link_->call([&](KXBPolicyMOperatorPrototype& op) { op.handleStartup(event.eid); });
    else if (isRemoval(event))
      link_->call([&](KXBPolicyMOperatorPrototype& op) { op.handleRemoval(event.eid); });
  }

 private:
  // A counted reference of its own, so the link is still there to be asked, and to do nothing,
  // when the receiver outlives the operator.
  const boost::intrusive_ptr<Link> link_;
};

KXBPolicyMOperatorPrototype::KXBPolicyMOperatorPrototype() : link_(new Link(this)) {
  using Op = KXBPolicyMOperatorPrototype;
  const CommandEntry entries[] = {
      {"add_policy", method(&Op::addPolicy, 100, 0)},
      {"remove_policy", method(&Op::removePolicy, 100, 0)},
      {"get_policy", method(&Op::getPolicy, 100, 0)},
      {"set_policy", method(&Op::setPolicy, 100, 0)},
      {"get_policy_assignment", method(&Op::getPolicyAssignment, 100, 0)},
      {"set_policy_assignment", method(&Op::setPolicyAssignment, 100, 0)},
      {"get_effective_policy", method(&Op::getEffectivePolicy, 100, 0)},
      {"", KXBOpMethodInfo{}},
  };
  addCommands(entries);
  setErrorTable(KXBPolicyMErrors, PolicyCode::kInternal);
}

// Covers an operator that was never disconnected; a second cut changes nothing. It runs before the
// members are destroyed, so a call in progress still finds the mutex and the map intact.
KXBPolicyMOperatorPrototype::~KXBPolicyMOperatorPrototype() { link_->cut(); }

void KXBPolicyMOperatorPrototype::init() {
  KXBOperatorAsyncPrototype::init();
  subscriber_ = new StatusSubscriber(EID_LOCAL, getLocalAccess(), false);
  receiver_ = new ContainerCreationEventReceiver(link_);
  // A failed subscription does not stop the start: the operator serves and ticks without events,
  // and the null subscriber_ tells disconnect() that there is nothing to undo.
  if (const int rc = subscriber_->subscribe(receiver_, 0); rc != 0) {
    KXB_LOG2("KXBPolicyManager").put(1, "[%s]: m_createSubscriber::subscribe failed with %d.", "init", rc);
    subscriber_.reset();
  } else if (const int started = subscriber_->start(); started != 0) {
    KXB_LOG2("KXBPolicyManager").put(1, "[%s]: m_createSubscriber::start failed with %d.", "init", started);
    subscriber_->unsubscribe(receiver_);
    subscriber_.reset();
  }
  // After subscribing: what comes into existence from now on is noted, what exists now
  // is in this pass (an environment in both is computed twice, never missed).
  refreshAll();
  timer_ = new TimeoutHandlerEventReceiver(static_cast<unsigned>(tick_), link_);
  // Armed: due one tick from now, then every tick.
  timer_->set(tick_, 0);
  getEventLoop().addHandler(timer_);
}

void KXBPolicyMOperatorPrototype::disconnect(AccesserHandle accesser) {
  // Comes first, so that a tick or event arriving during the steps below does nothing. init()
  // makes no new link, so the cut is final for this object.
  link_->cut();
  if (timer_) getEventLoop().delHandler(timer_);
  if (subscriber_) {
    subscriber_->stop();
    subscriber_->unsubscribe(receiver_);
    subscriber_.reset();
  }
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

int KXBPolicyMOperatorPrototype::reconfigure() {
  const std::unique_ptr<const KXBMessageIterator> section = configurationSection();
  if (!section) return 0;
  int value = 0;
  readSetting(*section, "replication_timeout", value);
  // Takes effect when the next countdown is loaded; the running one is not shortened. With 40
  // ticks left, a change from 300 to 60 still waits those 40 ticks, unless a modifying request
  // intervenes, and then counts 12.
  replication_timeout_.store(value);
  return KXBOperatorAsyncPrototype::reconfigure();
}

boost::shared_ptr<KXBPolicyMLocal> KXBPolicyMOperatorPrototype::getLocal() {
  // Keeps two workers' first requests from making two managers. The caller gets its own shared
  // pointer and uses it after the lock is gone. Never call this with mutex_ held, as it would lock
  // it twice.
  std::lock_guard lock(mutex_);
  if (!local_) local_.reset(new KXBPolicyMLocal(getLocalAccess()));
  return local_;
}

std::map<KXBEID, unsigned> KXBPolicyMOperatorPrototype::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void KXBPolicyMOperatorPrototype::addReply(KXBMessageIterator* answer, int code) {
  if (code == 0) return addOk(answer);
  // The text fills the format's %s: code 10401 with a policy id as its text reads "Policy does not
  // exists: " and the id.
  saddError(answer, KXBPolicyMErrors, code, std::string(getErrorMessage()));
}

void KXBPolicyMOperatorPrototype::refuse(KXBMessageIterator* answer, const char* text) {
  saddError(answer, KXBPolicyMErrors, kErrorBadRequest, text);
}

// ---- handlers ----------------------------------------------------------------------------

void KXBPolicyMOperatorPrototype::addPolicy(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBPolicy policy;
  if (request->getObj(policy, kPolicyElement) != 0) return refuse(answer, "can't read policy");
  KXBGUID id;
  const int result = getLocal()->addPolicy(&id, policy);
  // Just an atomic store, so it can stand between the call and addReply() without disturbing the
  // last-error text.
  needRefreshSlaves();
  if (result != 0) return addReply(answer, result);
  answer->putObj(id, kIdElement);
}

void KXBPolicyMOperatorPrototype::removePolicy(KXBMessageIterator* request, KXBMessageIterator* answer) {
  // A set, so an id that the request lists twice is passed on once.
  std::set<KXBGUID> ids;
  if (request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderRequired)) != 0)
    return refuse(answer, "can't read policy id list");
  const int result = getLocal()->removePolicy(ids);
  needRefreshSlaves();
  addReply(answer, result);
}

void KXBPolicyMOperatorPrototype::getPolicy(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return refuse(answer, "can't read policy id");
  KXBPolicy policy;
  const int result = getLocal()->getPolicy(&policy, id);
  if (result != 0) return addReply(answer, result);
  answer->putObj(policy, kPolicyElement);
}

void KXBPolicyMOperatorPrototype::setPolicy(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBPolicy policy;
  if (request->getObj(policy, kPolicyElement) != 0) return refuse(answer, "can't read policy");
  const int result = getLocal()->setPolicy(policy);
  needRefreshSlaves();
  addReply(answer, result);
}

void KXBPolicyMOperatorPrototype::getPolicyAssignment(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID object;
  if (request->getObj(object, kObjectElement) != 0) return refuse(answer, "object_id not specified or invalid");
  KXBObjectToPolicyAssignmentList assignments;
  const int result = getLocal()->getPolicyAssignment(&assignments, object);
  if (result != 0) return addReply(answer, result);
  answer->putObject(assignments, KXBWriterList(KXBObjectToPolicyAssignment::Writer(), kAssignmentElement));
}

void KXBPolicyMOperatorPrototype::setPolicyAssignment(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID object;
  // The object comes as 1010 here, while getPolicyAssignment() and getEffectivePolicy() read it as
  // 2285.
  if (request->getObj(object, kIdElement) != 0) return refuse(answer, "id not specified or invalid");
  KXBObjectToPolicyAssignmentList assignments;
  if (request->getObject(assignments, KXBReaderList(KXBObjectToPolicyAssignment::Reader(), kAssignmentElement,
                                                    KXBReaderOptional)) != 0)
    return refuse(answer, "assignment_policy not specified or invalid");
  const int result = getLocal()->setPolicyAssignment(object, assignments);
  needRefreshSlaves();
  addReply(answer, result);
}

void KXBPolicyMOperatorPrototype::getEffectivePolicy(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID object;
  if (request->getObj(object, kObjectElement) != 0) return refuse(answer, "object_id not specified or invalid");
  std::map<std::string, std::string> rules;
  const int result = getLocal()->getEffectivePolicy(&rules, object);
  if (result != 0) return addReply(answer, result);
  answer->putObjectInternal(rules, KXBPolicyRuleMapWriter());
}

// ---- timer and events --------------------------------------------------------------------

void KXBPolicyMOperatorPrototype::handleStartup(const KXBEID& eid) {
  std::lock_guard lock(mutex_);
  // Assigns rather than inserts, so an environment that is already pending starts again with its
  // full count.
  pending_[eid] = kTriesAfterFailure;
}

void KXBPolicyMOperatorPrototype::handleRemoval(const KXBEID& eid) {
  std::lock_guard lock(mutex_);
  pending_.erase(eid);
}

void KXBPolicyMOperatorPrototype::refreshAll() {
  const bool done = getLocal()->refreshEffectivePolicies() == 0;
  // Stored on success as well, which clears the flag after a retry; until then each tick repeats
  // the whole pass and logs its failure.
  refreshDue_.store(!done);
  if (!done)
    KXB_LOG2("KXBPolicyManager").put(1, "[policym] can't bring the effective policies up to date: %s", getErrorMessage());
}

void KXBPolicyMOperatorPrototype::generatePending() {
  std::set<KXBGUID> noted;
  {
    // Locked only for the copy. getLocal() below takes the same mutex, and requests need it too,
    // so holding it through the computation would deadlock here and stall the reads.
    std::lock_guard lock(mutex_);
    for (const auto& [eid, tries] : pending_) noted.insert(eid.toGUID());
  }
  if (noted.empty()) return;
  std::set<KXBGUID> computed;
  const int result = getLocal()->generateEffectivePolicies(noted, &computed);
  std::lock_guard lock(mutex_);
  // Computed: done. Not found (not written yet, or gone without a removal event), or the
  // pass failed: one try less.
  for (const KXBGUID& object : noted) {
    // The key is rebuilt from the GUID, so a KXBEID must survive the trip to a GUID and back for
    // its entry to be found.
    const auto found = pending_.find(KXBEID(object));
    // A handleRemoval() made directly, not through the link, may have erased the entry since the
    // copy; it must not be put back.
    if (found == pending_.end()) continue;
    if (result == 0 && computed.count(object)) pending_.erase(found);
    else if (--found->second == 0) pending_.erase(found);
  }
  if (result != 0) {
    // One line for the whole pass, however many were noted: with three, it names the first and
    // adds " and 2 more".
    const std::string more = noted.size() > 1 ? " and " + std::to_string(noted.size() - 1) + " more" : "";
    KXB_LOG2("KXBPolicyManager")
        .put(1, "[policym] can't generate effective policy on CT creation for eid=\"%s\"%s:%s",
             noted.begin()->toString().c_str(), more.c_str(), getErrorMessage());
  }
}

void KXBPolicyMOperatorPrototype::handleTimeout() {
  // Both computations come before the push, so that it can carry what this tick has just stored.
  if (refreshDue_.load()) refreshAll();
  generatePending();
  // fetch_sub returns the old value, hence the extra 1. From 60, the 60th tick reaches 0 and
  // pushes; from 0, at the start or after a change, the first tick gets -1 and pushes.
  if (countdown_.fetch_sub(1) - 1 > 0) return;
  // The next countdown goes in before the push: a request's needRefreshSlaves() landing
  // while the push runs must survive it (its change may have missed this push's read).
  const int timeout = replication_timeout_.load();
  // Whole ticks, rounded down: 300 seconds give 60, 12 give 2, and anything below 5 gives 0 or
  // less, which pushes at every tick.
  countdown_.store(tick_ < 1 ? timeout : timeout / tick_);
  // A failure is only logged. The countdown is already loaded, so the next attempt comes after the
  // full interval or after the next modifying request.
  if (getLocal()->updateSlaves() != 0)
    KXB_LOG2("KXBPolicyManager").put(1, "[policym] can't update policies on slaves: %s", getErrorMessage());
}

}  // namespace KXB
