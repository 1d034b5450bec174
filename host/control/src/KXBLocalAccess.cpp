/*
 * Opens event connections to nodes for one owner and ends them together. Both connect methods go
 * through open, which asks the node directory for a transport and has it connect on view_, so
 * close can shut off this owner's tasks and timers without stopping the loop. mutex_ guards the
 * connection lists and closed_.
 */
#include "kxb/KXBLocalAccess.h"

#include "kxb/KXBNodeDirectory.h"

namespace KXB {

KXBAccessSP KXBAccessProviderPrototype::getAccess() { return {}; }

KXBAccessPrototype::~KXBAccessPrototype() = default;

KXBLocalAccess::KXBLocalAccess(KXBEventLoopPrototype& loop) : view_(loop) {}

KXBLocalAccess::~KXBLocalAccess() { close(); }

KXBAccessSP KXBLocalAccess::getAccess() {
  if (isClosed()) return {};
  return KXBAccessSP(this);
}

KXBAsyncConnectionSP KXBLocalAccess::open(const KXBEID& eid, bool shared) {
  // An invalid id, EID_LOCAL and the node's own id all become one key, so they share a connection.
  const KXBEID key = KXBNodeDirectory::instance().isLocal(eid) ? EID_INVALID : eid;
  if (shared) {
    std::lock_guard lock(mutex_);
    if (closed_) return {};
    const auto found = shared_.find(key);
    if (found != shared_.end() && !found->second->isClosed()) return found->second;
  }
  const KXBNodeTransportSP transport = KXBNodeDirectory::instance().transportFor(eid);
  if (!transport) return {};
  boost::intrusive_ptr<KXBEventConnection> connection = transport->connectEvents(view_);
  if (!connection) return {};
  std::lock_guard lock(mutex_);
  // The transport connected without mutex_ held, so close may have run meanwhile and missed this
  // connection; it is ended here instead.
  if (closed_) {
    connection->close();
    return {};
  }
  // Connections the owner closed itself are dropped here, so the list stays short.
  std::erase_if(connections_, [](const auto& held) { return held->isClosed(); });
  connections_.push_back(connection);
  if (shared) shared_[key] = connection;
  return connection;
}

KXBAsyncConnectionSP KXBLocalAccess::connect(const KXBEID& eid, const std::string&) { return open(eid, true); }

KXBAsyncConnectionSP KXBLocalAccess::connectWithInfo(const KXBEID& eid, const KXBEID&, const KXBConnectionHandlerSP&,
                                                     const KXBConnectivityInfo*) {
  return open(eid, false);
}

int KXBLocalAccess::addTimeoutHandler(const KXBTimeoutHandlerSP& handler) { return view_.addHandler(handler); }

void KXBLocalAccess::close() {
  std::vector<boost::intrusive_ptr<KXBEventConnection>> connections;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    connections.swap(connections_);
    shared_.clear();
  }
  // Done without mutex_, since closing waits for running handlers and these may call back into
  // this object.
  for (const auto& connection : connections) connection->close();
  view_.close();
}

bool KXBLocalAccess::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace KXB
