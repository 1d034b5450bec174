/*
 * Finds the transport that reaches a node, with one directory for the whole process. Ids that mean
 * this host lead to a single local transport, and others are looked up among the slaves. shutdown
 * empties the slave list but keeps the addresses, so that describe can still name those nodes.
 * mutex_ guards this state; isLocal and localEID lock it themselves, which is why other methods
 * call them before taking it.
 */
#include "kxb/KXBNodeDirectory.h"

#include <string>

#include "kxb/KXBEventConnection.h"
#include "kxb/KXBLocalNodeTransport.h"

namespace KXB {

boost::intrusive_ptr<KXBEventConnection> KXBNodeTransport::connectEvents(KXBEventLoopPrototype&) { return {}; }

std::string KXBNodeTransport::address() const { return {}; }

KXBNodeDirectory& KXBNodeDirectory::instance() {
  static KXBNodeDirectory* directory = new KXBNodeDirectory;  // never destroyed
  return *directory;
}

KXBNodeDirectory::KXBNodeDirectory() = default;
KXBNodeDirectory::~KXBNodeDirectory() = default;

void KXBNodeDirectory::setLocalEID(const KXBEID& eid) {
  std::lock_guard lock(mutex_);
  local_ = eid;
}

KXBEID KXBNodeDirectory::localEID() const {
  std::lock_guard lock(mutex_);
  return local_;
}

bool KXBNodeDirectory::isLocal(const KXBEID& eid) const {
  std::lock_guard lock(mutex_);
  // An invalid id counts as this host, so a caller that names no node reaches the own one.
  return !eid.isValid() || eid == EID_LOCAL || eid == local_;
}

bool KXBNodeDirectory::addSlave(const KXBEID& eid, KXBNodeTransportSP transport) {
  if (!transport || isLocal(eid)) return false;
  std::lock_guard lock(mutex_);
  // A second transport for the same id replaces the first.
  slaves_[eid] = std::move(transport);
  stopped_.erase(eid);
  // Adding one slave is enough to make isShutDown false again.
  shutDown_ = false;
  return true;
}

std::vector<KXBEID> KXBNodeDirectory::slaves() const {
  std::lock_guard lock(mutex_);
  std::vector<KXBEID> ids;
  for (const auto& [eid, transport] : slaves_) ids.push_back(eid);
  return ids;
}

KXBNodeTransportSP KXBNodeDirectory::transportFor(const KXBEID& eid) const {
  if (isLocal(eid)) {
    std::lock_guard lock(mutex_);
    // Created on first use under the lock, so concurrent callers get the same transport.
    if (!own_) own_ = new KXBLocalNodeTransport;
    return own_;
  }
  std::lock_guard lock(mutex_);
  const auto found = slaves_.find(eid);
  return found == slaves_.end() ? nullptr : found->second;
}

std::string KXBNodeDirectory::describe(const KXBEID& eid) const {
  const bool own = isLocal(eid);
  // Shows the node's real id even when the caller passed EID_LOCAL or an invalid one.
  const KXBEID id = own ? localEID() : eid;
  std::string text = "node " + id.toString();
  if (own) return text + " (this host)";
  std::string address;
  if (const KXBNodeTransportSP transport = transportFor(eid)) {
    address = transport->address();
  } else {
    // Requests that the shutdown cancelled are told of after it: they still name the node
    // as the group had it.
    std::lock_guard lock(mutex_);
    const auto stopped = stopped_.find(eid);
    if (stopped == stopped_.end()) return text + " (not in the group)";
    address = stopped->second;
  }
  return address.empty() ? text : text + " at " + address;
}

void KXBNodeDirectory::shutdown() {
  std::map<KXBEID, KXBNodeTransportSP> slaves;
  {
    std::lock_guard lock(mutex_);
    slaves.swap(slaves_);
    for (const auto& [eid, transport] : slaves) stopped_[eid] = transport->address();
    shutDown_ = true;
  }
  // Runs without mutex_, so a transport may use the directory while it shuts down; by then
  // transportFor no longer finds the slaves swapped out above.
  for (auto& [eid, transport] : slaves) transport->shutdown();
}

bool KXBNodeDirectory::isShutDown() const {
  std::lock_guard lock(mutex_);
  return shutDown_;
}

}  // namespace KXB
