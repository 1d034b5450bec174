/*
 * Connects the host's callbacks to one shared node table, which does the work. init builds the
 * table first, because the receivers and the timer hold it, then starts the status subscription,
 * enters the group's nodes and starts the timer last. Events and timer ticks go straight to the
 * table. A request's outcome comes back through synchronizeNodeHandler, which sets or clears the
 * node's mark and so decides whether a later pass asks it again.
 */
#include "MNPackageListMonitorOperator.h"

#include <set>

#include "kxb/KXBConfiguration.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {
constexpr unsigned kPassSeconds = 15;

// The nodes whose synchronisation fails now: a node that is down fails at every pass, and
// is named when that starts and when it ends.
KXBFailureStreaks& failingNodes() {
  static KXBFailureStreaks* streaks = new KXBFailureStreaks;  // handlers may outlive the plug-in's statics
  return *streaks;
}
}  // namespace

using PackageListMonitor::EnvEventSubscriber;
using PackageListMonitor::NodeTable;
using PackageListMonitor::NodeTableSP;

// Applies a change set of the management node's own list as it comes.
class MNPackageListMonitorOperator::packageListReceiver : public KXBReceiver<KXBPackageListModificationData> {
 public:
  explicit packageListReceiver(NodeTableSP state) : state_(std::move(state)) {}
  void handleEvent(const KXBPackageListModificationData& change) override { state_->onOwnChange(change); }

 private:
  NodeTableSP state_;
};

class MNPackageListMonitorOperator::envEventReceiver : public KXBReceiver<KXBEnvStatusEvent> {
 public:
  explicit envEventReceiver(NodeTableSP state) : state_(std::move(state)) {}
  void handleEvent(const KXBEnvStatusEvent& event) override { state_->onStatus(event); }

 private:
  NodeTableSP state_;
};

class MNPackageListMonitorOperator::synchronizeNodeMonitor : public KXBTimeoutHandlerPrototype {
 public:
  explicit synchronizeNodeMonitor(NodeTableSP state) : state_(std::move(state)) {}
  void timeoutEvent(long, unsigned) override { state_->pass(); }

 private:
  NodeTableSP state_;
};

void MNPackageListMonitorOperator::synchronizeNodeHandler::handleOk() {
  if (failingNodes().succeeded(node_.toString()))
    KXB_LOG2("MNRelay").put(Log2::Notice, "[%s]: %s: package list synchronised", "handleOk",
                            KXBNodeDirectory::instance().describe(node_).c_str());
  state_->setMarked(node_, false);
}

void MNPackageListMonitorOperator::synchronizeNodeHandler::handleError(const KXBRequestErrorData& error) {
  const bool last = error.code == PackageListMonitor::kAttemptsEnd;
  if (KXBNodeDirectory::instance().isShutDown()) {
    // Cancelled by the host's stop, which is no fault of the node's.
    KXB_LOG2("MNRelay").put(Log2::Trace, "[%s]: %s: cancelled by the host's stop", "handleError",
                            KXBNodeDirectory::instance().describe(node_).c_str());
  } else {
    // The node's failure, not the host's: a warning when it starts, trace while it lasts.
    const bool first = failingNodes().failed(node_.toString());
    // A node down for ten passes gives one warning and nine trace lines. The code that ends the
    // attempts warns even in the middle of a streak.
    KXB_LOG2("MNRelay").put(first || last ? Log2::Warning : Log2::Trace, "[%s]: %s: error \"%s\", code %d; %s.",
                            "handleError", KXBNodeDirectory::instance().describe(node_).c_str(),
                            error.message.c_str(), error.code, last ? "no more attempts" : "asked again at each pass");
  }
  // Code -3, say, leaves the node marked, while 312 clears the mark and later passes skip it.
  state_->setMarked(node_, error.code != PackageListMonitor::kAttemptsEnd);
}

void MNPackageListMonitorOperator::init() {
  KXBOperatorAsyncPrototype::init();
  state_ = new NodeTable(getLocalAccess(), getEventLoop());
  // Must come before the first addNode: entering the management node subscribes the receiver that
  // the table holds at that moment.
  state_->setPackageListReceiver(new packageListReceiver(state_));
  statusReceiver_ = new envEventReceiver(state_);
  boost::intrusive_ptr<EnvEventSubscriber> subscriber(new EnvEventSubscriber(EID_INVALID, getLocalAccess(), false));
  subscriber->subscribe(statusReceiver_, 0);
  if (const int rc = subscriber->start(); rc != 0) {
    KXB_LOG2("MNRelay").put(1, "[%s]: envEventSubscriber_type::start failed with %d.", "init", rc);
    return;  // inert: no nodes, no timer
  }
  // EID_INVALID stands for the management node: addNode turns it into the local id and starts a
  // package-list subscription only for it. Status events may already be entering nodes here;
  // addNode ignores an id it holds.
  std::set<KXBEID, KXBEnvIDComparator> nodes{EID_INVALID};
  KXBConfiguration::getLocalConfig().getGroupSlaves(nodes);
  for (const KXBEID& eid : nodes) state_->addNode(eid);
  KXBTimeoutHandlerSP timer(new synchronizeNodeMonitor(state_));
  timer->once = false;
  timer->set(kPassSeconds, clockSeconds());
  // The table gets the timer before the loop does, so disconnect can find it and remove it.
  state_->started(subscriber, timer);
  getEventLoop().addHandler(timer);
}

void MNPackageListMonitorOperator::disconnect(AccesserHandle accesser) {
  // state_ is null when init has not run. The table keeps the subscriber but not this receiver, so
  // it is passed in to be unsubscribed.
  if (state_) state_->disconnect(statusReceiver_);
  KXBOperatorAsyncPrototype::disconnect(accesser);
}

KXBOpFactoryHandle factoryMNPackageListMonitorOperator =
    newOperatorFactory<MNPackageListMonitorOperator, const char*, 1, 1, 1, true>("kxbpkgmonitor", "", 100);

}  // namespace KXB
