// "kxbpkgmonitor": keeps the template catalogue current for the management node and every
// slave of its group that runs containers. It has no commands; it is driven by
//   - environment-status events: a node that starts running is added to the node table,
//     one that stops or goes away is removed;
//   - the management node's own package-list events, applied as they come;
//   - a 15-second timer: every node still marked as owing a full synchronisation is sent
//     "synchronize_slave" of "kxgpkgmonitor"; its answer replaces the node's deployments.
//
// A node stays marked until it answers well: a request that cannot leave, an error answer
// other than 312, a time-out, cancel, disconnect or broken connection (-2..-5), an answer
// that cannot be read or a database failure while applying it all have it asked again at
// the next pass. 312 ends the attempts while the entry lasts.
//
// Lifetime and threads: the receivers, the timer and the request handlers hold the
// monitor's state, never the operator. The state has the node table under its lock and
// knows whether the operator is still connected; disconnect ends the subscriptions and the
// timer and marks the state disconnected, so an outcome that arrives later finds nothing
// to do. Callbacks run on the host's event loop one at a time; init and disconnect run on
// the host's threads, hence the lock.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Mirror/KXBTemplateCatalogue.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBLoggedEventSubscriber.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBRawRequestAgent.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"
#include "kxb/KXBSubscriber.h"
#include "kxb/KXBToken.h"
#include "kxb/KXGEnv.h"
#include "kxb/Log2.h"
#include "sqbind/AException.h"

namespace {

using namespace KXB;

constexpr unsigned kPassSeconds = 15;
constexpr int kAttemptsEnd = 312;          // the node's answer that ends the attempts
constexpr int kAnswerElement = 1412;       // the answer's package list
constexpr int kPackageListElement = 1915;  // the list's form with typed items
constexpr int kPackageItemElement = 1295;

using PackageListSubscriber = KXBSubscriber<KXBPackageListModificationData>;
using EnvEventSubscriber = KXBLoggedEventSubscriber<KXBEnvStatusEvent>;

bool hasTaluvenco(const KXBEID& eid) {
  static const char* const signature = "bool<unnamed>::hasTaluvenco(const KXB::eid_t&)";
  KXBEnvCache* cache = envCache();
  if (!cache) {
    KXB_LOG2("MNRelay").put(1, "[%s] failed to open env cache", signature);
    return false;
  }
  const std::unique_ptr<KXBEnv> env = cache->getEnvCopy(eid);
  if (!env) {
    // Not an error of the host: a node the environment list does not (yet) hold, such as
    // the management node of a host whose environment report does not name it.
    KXB_LOG2("MNRelay").put(3, "[%s] failed to fetch the host info by EID %s", signature, eid.toString().c_str());
    return false;
  }
  KXBEnvConfig::StringSet types;
  if (env->getConfig().getChildTypes(types) != 0 || !types.isSpecified()) return false;
  return types.get().count(KXG::KXGEnv::type.c_str()) != 0;
}

class MonitorState;
using MonitorStateSP = boost::intrusive_ptr<MonitorState>;

class MNPackageListMonitorOperator : public KXBOperatorAsyncPrototype {
 public:
  void init() override;
  void disconnect(AccesserHandle accesser) override;

 private:
  friend class MonitorState;
  // The host's callbacks. Each holds the monitor's state, never the operator: see the
  // file's brief.
  class envEventReceiver;
  class packageListReceiver;
  class synchronizeNodeMonitor;
  class synchronizeNodeHandler;

  MonitorStateSP state_;
  boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>> statusReceiver_;
};

// Applies a change set of the management node's own list as it comes.
class MNPackageListMonitorOperator::packageListReceiver : public KXBReceiver<KXBPackageListModificationData> {
 public:
  void handleEvent(const KXBPackageListModificationData& change) override {
    if (change.packages.empty()) return;
    try {
      KXBRdbmsTran tran;
      KXBTemplateCatalogue::applyPackageListModification(change, tran);
      tran.commit();
    } catch (const AException& e) {
      onRdbmsError(e);
    }
  }
};

// The node table and everything the callbacks share; see the file's brief.
class MonitorState : public KXBRefCounter {
 public:
  struct Entry {
    boost::intrusive_ptr<PackageListSubscriber> subscriber;  // the management node's own only
    bool marked = true;                                      // owes a full synchronisation
  };

  MonitorState(KXBAccessProviderSP access, KXBEventLoopPrototype& loop)
      : access_(std::move(access)),
        loop_(loop),
        packageListReceiver_(new MNPackageListMonitorOperator::packageListReceiver) {}

  int addNode(const KXBEID& eid);
  void removeNode(const Entry& entry) const;
  void onStatus(const KXBEnvStatusEvent& event);
  void pass();
  // The outcome of a node's synchronisation: marked again or not.
  void setMarked(const KXBEID& node, bool marked);

  // The status subscription and the timer, for disconnect to end.
  void started(boost::intrusive_ptr<EnvEventSubscriber> subscriber, KXBTimeoutHandlerSP timer);
  // Ends everything; later callbacks do nothing.
  void disconnect(const boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>>& statusReceiver);

  // For tests of the table through the operator's effects: the marked nodes.
  std::vector<KXBEID> markedNodes();

 private:
  boost::intrusive_ptr<PackageListSubscriber> startPackageListMonitor();
  int sendSynchronizePackageList(const KXBEID& eid);

  const KXBAccessProviderSP access_;
  KXBEventLoopPrototype& loop_;  // the operator's; closed by the host at detach
  const boost::intrusive_ptr<MNPackageListMonitorOperator::packageListReceiver> packageListReceiver_;
  std::mutex mutex_;
  bool connected_ = true;                               // guarded by mutex_
  std::map<KXBEID, Entry> nodes_;                       // guarded by mutex_
  boost::intrusive_ptr<EnvEventSubscriber> statusSubscriber_;  // guarded by mutex_
  KXBTimeoutHandlerSP timer_;                           // guarded by mutex_
};

class MNPackageListMonitorOperator::envEventReceiver : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  explicit envEventReceiver(MonitorStateSP state) : state_(std::move(state)) {}
  void handleEvent(const KXBEnvStatusEvent& event) override { state_->onStatus(event); }

 private:
  MonitorStateSP state_;
};

class MNPackageListMonitorOperator::synchronizeNodeMonitor : public KXBTimeoutHandlerPrototype {
 public:
  explicit synchronizeNodeMonitor(MonitorStateSP state) : state_(std::move(state)) {}
  void timeoutEvent(long, unsigned) override { state_->pass(); }

 private:
  MonitorStateSP state_;
};

class MNPackageListMonitorOperator::synchronizeNodeHandler : public KXBRequestHandlerAgentPrototype {
 public:
  synchronizeNodeHandler(const KXBEID& node, MonitorStateSP state) : node_(node), state_(std::move(state)) {}
  void handleOk() override { state_->setMarked(node_, false); }
  void handleError(const KXBRequestErrorData& error) override {
    KXB_LOG2("MNRelay").put(1, "[%s]: error \"%s\", code %d.", "handleError", error.message.c_str(), error.code);
    state_->setMarked(node_, error.code != kAttemptsEnd);
  }

 private:
  const KXBEID node_;
  MonitorStateSP state_;
};

// Reads the answer to "synchronize_slave" and replaces the node's deployments with it: an
// empty list deletes them all, packages that are no container template add nothing.
// Writes nothing (and fails, so the node is asked again) when the answer has no package
// list or a package does not read.
class StubReader : public KXBMsgReader {
 public:
  explicit StubReader(const KXBEID& node) : node_(node) {}

  int read(KXBMessageIterator& answer) override {
    if (answer.seek(kAnswerElement) != 0) {
      KXB_LOG2("MNRelay").put(1, "[%s]: KXBMessageIterator::seek failed.", "read");
      return -1;
    }
    KXBPackageListModificationData change;
    change.action = KXBPackageListModificationData::Add;
    change.node = node_;
    if (answer.hasChild(kPackageListElement) == 0) {
      const int rc = answer.getObject(
          change.packages,
          KXBReaderDerivedList<int, KXBPackage, KXBPackage, KXBReaderListDataT>(kPackageItemElement,
                                                                              KXBReaderRequired, true),
          kPackageListElement);
      if (rc != 0) return rc;
    } else if (answer.firstChild(kPackageItemElement) == 0) {
      do {
        if (const int rc = answer.seek(kPackageItemElement); rc != 0) {
          KXB_LOG2("MNRelay").put(1, "[%s]: KXBMessageIterator::seek failed.", "read");
          return rc;
        }
        // By its type mark, as in the typed form: an unmarked one is a container template.
        KXBPackageList::value_type package;
        const int rc = KXBReaderDerived<KXBPackage>(true)(answer, package);
        answer.leaveElement();
        if (rc != 0) return rc;
        change.packages.push_back(std::move(package));
      } while (answer.nextSibling(kPackageItemElement) == 0);
      answer.leaveElement();
    }
    try {
      KXBRdbmsTran tran;
      KXBTemplateCatalogue::removeNodeDeployments(node_, tran);
      KXBTemplateCatalogue::applyPackageListModification(change, tran);
      tran.commit();
      return 0;
    } catch (const AException& e) {
      onRdbmsError(e);
      return -1;
    }
  }

 private:
  const KXBEID node_;
};

int MonitorState::addNode(const KXBEID& eid) {
  const KXBEID key = eid.isValid() ? eid : KXBConfiguration::getLocalEID();
  {
    std::lock_guard lock(mutex_);
    if (!connected_ || nodes_.count(key)) return 0;
  }
  boost::intrusive_ptr<PackageListSubscriber> subscriber;
  if (!eid.isValid()) {
    subscriber = startPackageListMonitor();
    if (!subscriber) return 0;
  }
  if (hasTaluvenco(key)) {
    std::lock_guard lock(mutex_);
    if (connected_ && !nodes_.count(key)) {
      nodes_[key] = Entry{subscriber, true};
      return 0;
    }
  }
  removeNode(Entry{subscriber, false});
  return 0;
}

void MonitorState::removeNode(const Entry& entry) const {
  if (!entry.subscriber) return;
  entry.subscriber->stop();
  entry.subscriber->unsubscribe(packageListReceiver_);
}

boost::intrusive_ptr<PackageListSubscriber> MonitorState::startPackageListMonitor() {
  KXBAgentConnectionInfo info(EID_INVALID);
  boost::intrusive_ptr<PackageListSubscriber> subscriber(new PackageListSubscriber(EID_INVALID, access_, false, &info));
  subscriber->subscribe(packageListReceiver_, 0);
  if (const int rc = subscriber->start(); rc != 0) {
    KXB_LOG2("MNRelay").put(1, "[%s]: packageListSubscriber_type::start failed with %d.", "startPackageListMonitor", rc);
    subscriber->unsubscribe(packageListReceiver_);
    return nullptr;
  }
  return subscriber;
}

void MonitorState::onStatus(const KXBEnvStatusEvent& event) {
  if (event.parent.isValid()) return;  // only nodes, never what runs on them
  int state = event.newStatus.state;
  if (state == 1) {
    if (event.newStatus.detail != 0) return;
    state = 0;
  }
  if (state == 0 || state == 8) {
    Entry removed;
    {
      std::lock_guard lock(mutex_);
      const auto found = nodes_.find(event.eid);
      if (found == nodes_.end()) return;
      removed = found->second;
      nodes_.erase(found);
    }
    removeNode(removed);  // the node's deployment rows stay
    return;
  }
  if (event.newStatus.isRunning()) addNode(event.eid);
}

void MonitorState::pass() {
  std::vector<KXBEID> marked = markedNodes();
  for (const KXBEID& eid : marked) {
    const bool stillMarked = sendSynchronizePackageList(eid) != 0;
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(eid);
    if (found != nodes_.end()) found->second.marked = stillMarked;
  }
}

std::vector<KXBEID> MonitorState::markedNodes() {
  std::lock_guard lock(mutex_);
  std::vector<KXBEID> marked;
  if (!connected_) return marked;
  for (const auto& [eid, entry] : nodes_)
    if (entry.marked) marked.push_back(eid);
  return marked;
}

void MonitorState::setMarked(const KXBEID& node, bool marked) {
  std::lock_guard lock(mutex_);
  if (!connected_) return;
  const auto found = nodes_.find(node);
  if (found != nodes_.end()) found->second.marked = marked;
}

int MonitorState::sendSynchronizePackageList(const KXBEID& eid) {
  // The management node's own list comes through its subscription.
  if (eid == KXBConfiguration::getLocalEID()) return 0;
  KXBTokenHolder asAgent(KXBToken::getAgentToken());
  KXBRawRequestAgent agent(eid, access_);
  delete agent.beginCommand("synchronize_slave", 0, "kxgpkgmonitor");
  agent.async(KXBRequestHandlerSP(new MNPackageListMonitorOperator::synchronizeNodeHandler(eid, MonitorStateSP(this))),
              "");
  const int rc = agent.endCommandWithAnswer(new StubReader(eid));
  if (rc != 0)
    KXB_LOG2("MNRelay").put(1, "[%s]: KXBRawRequestAgent::endCommandWithAnswer has failed with error %d.",
                            "sendSynchronizePackageList", rc);
  return rc;
}

void MonitorState::started(boost::intrusive_ptr<EnvEventSubscriber> subscriber, KXBTimeoutHandlerSP timer) {
  std::lock_guard lock(mutex_);
  statusSubscriber_ = std::move(subscriber);
  timer_ = std::move(timer);
}

void MonitorState::disconnect(const boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>>& statusReceiver) {
  boost::intrusive_ptr<EnvEventSubscriber> subscriber;
  std::map<KXBEID, Entry> nodes;
  KXBTimeoutHandlerSP timer;
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
    subscriber.swap(statusSubscriber_);
    nodes.swap(nodes_);
    timer.swap(timer_);
  }
  if (subscriber) {
    subscriber->stop();
    subscriber->unsubscribe(statusReceiver);
  }
  for (const auto& [eid, entry] : nodes) removeNode(entry);
  if (timer) loop_.delHandler(timer);
}

void MNPackageListMonitorOperator::init() {
  KXBOperatorAsyncPrototype::init();
  state_ = new MonitorState(getLocalAccess(), getEventLoop());
  statusReceiver_ = new envEventReceiver(state_);
  boost::intrusive_ptr<EnvEventSubscriber> subscriber(new EnvEventSubscriber(EID_INVALID, getLocalAccess(), false));
  subscriber->subscribe(statusReceiver_, 0);
  if (const int rc = subscriber->start(); rc != 0) {
    KXB_LOG2("MNRelay").put(1, "[%s]: envEventSubscriber_type::start failed with %d.", "init", rc);
    return;  // inert: no nodes, no timer
  }
  std::set<KXBEID, KXBEnvIDComparator> nodes{EID_INVALID};
  KXBConfiguration::getLocalConfig().getGroupSlaves(nodes);
  for (const KXBEID& eid : nodes) state_->addNode(eid);
  KXBTimeoutHandlerSP timer(new synchronizeNodeMonitor(state_));
  timer->once = false;
  timer->set(kPassSeconds, clockSeconds());
  state_->started(subscriber, timer);
  getEventLoop().addHandler(timer);
}

void MNPackageListMonitorOperator::disconnect(AccesserHandle accesser) {
  if (state_) state_->disconnect(statusReceiver_);
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

}  // namespace

namespace KXB {

KXBOpFactoryHandle factoryMNPackageListMonitorOperator =
    newOperatorFactory<MNPackageListMonitorOperator, const char*, 1, 1, 1, true>("kxbpkgmonitor", "", 100);

}  // namespace KXB
