// KXBNodeDirectory: the group as this host knows it: the own node's id and, for each slave
// node, the transport that reaches it. The host fills it from its configuration at start
// and shuts it down before its operators stop; transportFor the own node (an invalid id,
// EID_LOCAL or the own id) is the in-process transport. instance() is never destroyed.
// Thread-safety: all members are thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBNodeTransport.h"

namespace KXB {

class KXBNodeDirectory {
 public:
  static KXBNodeDirectory& instance();

  KXBNodeDirectory();
  ~KXBNodeDirectory();
  KXBNodeDirectory(const KXBNodeDirectory&) = delete;
  KXBNodeDirectory& operator=(const KXBNodeDirectory&) = delete;

  void setLocalEID(const KXBEID& eid);
  // EID_LOCAL until the host sets one.
  KXBEID localEID() const;
  bool isLocal(const KXBEID& eid) const;

  // Adds or replaces a slave node. false for an invalid or own id, or a null transport.
  bool addSlave(const KXBEID& eid, KXBNodeTransportSP transport);
  std::vector<KXBEID> slaves() const;
  // The own node's transport for the own ids, the slave's for a slave, else null.
  KXBNodeTransportSP transportFor(const KXBEID& eid) const;
  // How the log names a node: "node <id> at <socket>" for a slave (also one that shutdown()
  // forgot), "node <id> (this host)" for the own node, "node <id> (not in the group)" otherwise.
  std::string describe(const KXBEID& eid) const;

  // Shuts every transport down (see KXBNodeTransport::shutdown) and forgets the slaves.
  void shutdown();
  // True from shutdown() until a slave is added: a request to a node failing now failed
  // because the host stops, which is no fault of the node's.
  bool isShutDown() const;

 private:
  mutable std::mutex mutex_;
  KXBEID local_ = EID_LOCAL;
  std::map<KXBEID, KXBNodeTransportSP> slaves_;
  std::map<KXBEID, std::string> stopped_;  // the slaves shutdown() forgot, with their addresses
  bool shutDown_ = false;
  mutable KXBNodeTransportSP own_;  // in-process; made on first use, guarded by mutex_
};

}  // namespace KXB
