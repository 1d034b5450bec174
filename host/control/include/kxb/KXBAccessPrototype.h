// KXBAccessPrototype: an operator's access to the host (KXBOperatorPrototype::
// getLocalAccess). Through it an operator opens connections that carry event
// subscriptions, and registers timers with its event loop. It is its own provider.
//
// Lifetime: the operator's disconnect closes it (KXBOperatorPrototype::detach): its
// timers are removed, its connections closed, and from then on getAccess gives null and
// nothing new can be started, so nothing calls into the operator afterwards.
// Thread-safety: all members are thread-safe. Reference-counted.
#pragma once

#include <string>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBAsyncConnectionPrototype.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

class KXBConnectivityInfo;
class KXBEventLoopPrototype;

class KXBAccessPrototype : public KXBAccessProviderPrototype {
 public:
  ~KXBAccessPrototype() override;

  // This access, or null once closed.
  KXBAccessSP getAccess() override = 0;
  // The connection carrying events of the node eid (invalid or the own id: the own node).
  // Null when closed or the node cannot be reached. name is not used by this host.
  virtual KXBAsyncConnectionSP connect(const KXBEID& eid, const std::string& name) = 0;
  // A new connection of its own to eid, which the caller closes. The second id, the
  // handler and the connectivity record are accepted and not used by this host.
  virtual KXBAsyncConnectionSP connectWithInfo(const KXBEID& eid, const KXBEID& second,
                                               const KXBConnectionHandlerSP& handler,
                                               const KXBConnectivityInfo* info) = 0;
  // Adds a timer to the access's event loop; 0, or -1 when closed.
  virtual int addTimeoutHandler(const KXBTimeoutHandlerSP& handler) = 0;
  // The event loop of the access (timers, request outcomes, events).
  virtual KXBEventLoopPrototype& getEventLoop() = 0;
};

}  // namespace KXB
