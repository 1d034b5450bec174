/*
 * Holds the followed nodes, each with a mark that says whether it still owes a full
 * synchronisation, and brings their package lists into the catalogue. Nodes enter marked; each
 * pass stores the management node's own list directly and sends the other marked nodes a request,
 * whose outcome returns through setMarked. Between passes, the management node's changes are
 * applied one by one while it is unmarked. mutex_ guards the shared state but is not held during
 * calls to subscribers, agents, the loop or the database, so methods look the node up again after
 * such a call.
 */
#include "NodeTable.h"

#include <memory>
#include <optional>
#include <set>

#include "CatalogueWrites.h"
#include "MNPackageListMonitorOperator.h"
#include "SlavePackageListReader.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBOwnPackageList.h"
#include "kxb/KXBRawRequestAgent.h"
#include "kxb/KXBToken.h"
#include "kxb/KXGEnv.h"
#include "kxb/Log2.h"

namespace KXB::PackageListMonitor {

namespace {

// The host's state codes the table follows, used only as the numbers they are: 0 and 8
// take a node out, and so does 1 when the status's second value is 0.
constexpr int kStateLeaves = 0;
constexpr int kStateLeavesWithoutDetail = 1;
constexpr int kStateLeavesToo = 8;

enum class NodeChange { None, Leaves, Runs };

// State 1 with detail 0 gives Leaves; state 1 with detail 5 gives None without asking isRunning.
// States 0 and 8 give Leaves whatever the detail is.
NodeChange changeOf(const KXBEnvStatus& status) {
  switch (status.state) {
    case kStateLeavesWithoutDetail:
      return status.detail == 0 ? NodeChange::Leaves : NodeChange::None;
    case kStateLeaves:
    case kStateLeavesToo:
      return NodeChange::Leaves;
    default:
      return status.isRunning() ? NodeChange::Runs : NodeChange::None;
  }
}

// True when the node's configuration lists KXG::KXGEnv::type among its child types. A missing
// cache, environment or type list counts as false, and addNode then does not enter the node.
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
    // the management node of a host without an environment report, whose id the user may
    // never have given (the report feed says when the report lacks it).
    const bool own = eid == KXBConfiguration::getLocalEID();
    KXB_LOG2("MNRelay").put(own ? Log2::Trace : Log2::Warning,
                            "node %s is not in the host's environment list: its package lists are not followed",
                            eid.toString().c_str());
    return false;
  }
  KXBEnvConfig::StringSet types;
  if (env->getConfig().getChildTypes(types) != 0 || !types.isSpecified()) return false;
  return types.get().count(KXG::KXGEnv::type.c_str()) != 0;
}

}  // namespace

NodeTable::NodeTable(KXBAccessProviderSP access, KXBEventLoopPrototype& loop)
    : access_(std::move(access)), loop_(loop) {}

void NodeTable::setPackageListReceiver(boost::intrusive_ptr<KXBReceiver<KXBPackageListModificationData>> receiver) {
  std::lock_guard lock(mutex_);
  packageListReceiver_ = std::move(receiver);
}

// The group and configuration checks run unlocked between two looks at the map. The first look
// saves work for a known node; the second decides, since another thread may have added the node or
// disconnected the table meanwhile.
void NodeTable::addNode(const KXBEID& eid) {
  const KXBEID key = eid.isValid() ? eid : KXBConfiguration::getLocalEID();
  {
    std::lock_guard lock(mutex_);
    if (!connected_ || nodes_.count(key)) return;
  }
  if (!inGroup(key)) return;
  boost::intrusive_ptr<PackageListSubscriber> subscriber;
  // The subscription starts before the entry exists. onOwnChange drops what arrives in between,
  // and nothing is lost by that: the entry starts marked, so the next pass stores the whole list.
  if (!eid.isValid()) {
    subscriber = startPackageListMonitor();
    if (!subscriber) return;
  }
  if (hasTaluvenco(key)) {
    std::lock_guard lock(mutex_);
    if (connected_ && !nodes_.count(key)) {
      nodes_[key] = Entry{subscriber, true};
      return;
    }
  }
  // Reached when the node was not entered. It ends the subscription started above, which no entry
  // would otherwise own; without a subscriber it does nothing.
  stopEntry(Entry{subscriber, false});
}

bool NodeTable::inGroup(const KXBEID& key) {
  if (key == KXBConfiguration::getLocalEID()) return true;
  // The slaves are read again at each call, so a node that joined the group after init is
  // accepted.
  std::set<KXBEID, KXBEnvIDComparator> slaves;
  KXBConfiguration::getLocalConfig().getGroupSlaves(slaves);
  if (slaves.count(key)) return true;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    // insert reports true only for a new id, so an outsider that starts ten times is logged once.
    first = outsiders_.insert(key).second;
  }
  if (first)
    KXB_LOG2("MNRelay").put(Log2::Notice, "[%s]: node %s is not in the group: its package list is not followed.",
                            "addNode", key.toString().c_str());
  return false;
}

// Takes mutex_ itself, so callers call it after leaving their own locked block.
void NodeTable::stopEntry(const Entry& entry) {
  if (!entry.subscriber) return;
  boost::intrusive_ptr<KXBReceiver<KXBPackageListModificationData>> receiver;
  {
    std::lock_guard lock(mutex_);
    receiver = packageListReceiver_;
  }
  entry.subscriber->stop();
  entry.subscriber->unsubscribe(receiver);
}

boost::intrusive_ptr<PackageListSubscriber> NodeTable::startPackageListMonitor() {
  boost::intrusive_ptr<KXBReceiver<KXBPackageListModificationData>> receiver;
  {
    std::lock_guard lock(mutex_);
    receiver = packageListReceiver_;
  }
  KXBAgentConnectionInfo info(EID_INVALID);
  boost::intrusive_ptr<PackageListSubscriber> subscriber(new PackageListSubscriber(EID_INVALID, access_, false, &info));
  // Subscribed before start, so the receiver is in place when the first event comes.
  subscriber->subscribe(receiver, 0);
  if (const int rc = subscriber->start(); rc != 0) {
    KXB_LOG2("MNRelay").put(1, "[%s]: packageListSubscriber_type::start failed with %d.", "startPackageListMonitor",
                            rc);
    subscriber->unsubscribe(receiver);
    return nullptr;
  }
  return subscriber;
}

void NodeTable::onStatus(const KXBEnvStatusEvent& event) {
  if (event.parent.isValid()) return;  // only nodes, never what runs on them
  switch (changeOf(event.newStatus)) {
    case NodeChange::None:
      return;
    case NodeChange::Runs:
      addNode(event.eid);
      return;
    case NodeChange::Leaves:
      break;
  }
  // The entry is copied out before the erase, which keeps its subscriber alive until stopEntry
  // runs without the lock.
  Entry removed;
  {
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(event.eid);
    if (found == nodes_.end()) return;
    removed = found->second;
    nodes_.erase(found);
  }
  stopEntry(removed);  // the node's deployment rows stay
}

// Works on a copy of the marked ids, because the map may change while requests go out. Result 0
// clears the mark, so the node is not asked again at each tick while its answer is awaited.
void NodeTable::pass() {
  for (const KXBEID& eid : markedNodes()) {
    const bool stillMarked = sendSynchronizePackageList(eid) != 0;
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(eid);
    if (found != nodes_.end()) found->second.marked = stillMarked;
  }
}

std::vector<KXBEID> NodeTable::markedNodes() {
  std::lock_guard lock(mutex_);
  std::vector<KXBEID> marked;
  if (!connected_) return marked;
  for (const auto& [eid, entry] : nodes_)
    if (entry.marked) marked.push_back(eid);
  return marked;
}

void NodeTable::setMarked(const KXBEID& node, bool marked) {
  std::lock_guard lock(mutex_);
  if (!connected_) return;
  // find, not the index operator: a late outcome must not bring back a node that has left.
  const auto found = nodes_.find(node);
  if (found != nodes_.end()) found->second.marked = marked;
}

void NodeTable::onOwnChange(const KXBPackageListModificationData& change) {
  if (change.packages.empty()) return;
  const KXBEID own = KXBConfiguration::getLocalEID();
  {
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(own);
    // Marked: the next pass stores the whole list, this change with it.
    if (!connected_ || found == nodes_.end() || found->second.marked) return;
  }
  // A failed write leaves a gap that later changes would not fill, so the mark has the next pass
  // replace everything.
  if (applyOwnChange(change) != 0) setMarked(own, true);
}

int NodeTable::storeOwnPackages(const KXBEID& own) {
  // No list and an empty list differ: without one the rows stay, while an empty one still removes
  // the node's stored deployments. Both can return 0, which clears the mark.
  std::optional<KXBPackageList> list = KXBOwnPackageList::local().get();
  if (!list) return 0;  // never told: what is stored stays
  KXBPackageListModificationData whole;
  whole.action = KXBPackageListModificationData::Add;
  whole.node = own;
  whole.packages = std::move(*list);
  return replaceNodeDeployments(own, whole);
}

int NodeTable::sendSynchronizePackageList(const KXBEID& eid) {
  // The management node's own list is the host's: no request.
  if (eid == KXBConfiguration::getLocalEID()) return storeOwnPackages(eid);
  // The request goes out under the agent's token, not under whatever token the calling thread has.
  KXBTokenHolder asAgent(KXBToken::getAgentToken());
  KXBRawRequestAgent agent(eid, access_);
  {
    // The command takes no arguments: its body is dropped before the request leaves.
    const std::unique_ptr<KXBMessageIterator> body(agent.beginCommand("synchronize_slave", 0, "kxgpkgmonitor"));
  }
  // The handler's counted reference keeps the table alive until the outcome arrives, even if the
  // operator is gone by then.
  agent.async(KXBRequestHandlerSP(new MNPackageListMonitorOperator::synchronizeNodeHandler(eid, NodeTableSP(this))),
              "");
  const int rc = agent.endCommandWithAnswer(std::make_unique<SlavePackageListReader>(eid));
  // The handler hears the outcome also when the request did not leave, and logs it.
  if (rc != 0)
    KXB_LOG2("MNRelay").put(Log2::Trace, "[%s]: KXBRawRequestAgent::endCommandWithAnswer has failed with error %d.",
                            "sendSynchronizePackageList", rc);
  return rc;
}

void NodeTable::started(boost::intrusive_ptr<EnvEventSubscriber> subscriber, KXBTimeoutHandlerSP timer) {
  std::lock_guard lock(mutex_);
  statusSubscriber_ = std::move(subscriber);
  timer_ = std::move(timer);
}

void NodeTable::disconnect(const boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>>& statusReceiver) {
  boost::intrusive_ptr<EnvEventSubscriber> subscriber;
  std::map<KXBEID, Entry> nodes;
  KXBTimeoutHandlerSP timer;
  {
    std::lock_guard lock(mutex_);
    // Cleared together with the swaps, so an addNode still under way fails its second look and
    // stops its own subscriber.
    connected_ = false;
    subscriber.swap(statusSubscriber_);
    nodes.swap(nodes_);
    timer.swap(timer_);
  }
  if (subscriber) {
    subscriber->stop();
    subscriber->unsubscribe(statusReceiver);
  }
  // stopEntry reads packageListReceiver_, so the receiver may be reset only after this loop.
  for (const auto& [eid, entry] : nodes) stopEntry(entry);
  if (timer) loop_.delHandler(timer);
  std::lock_guard lock(mutex_);
  packageListReceiver_.reset();  // it holds the table
}

}  // namespace KXB::PackageListMonitor
