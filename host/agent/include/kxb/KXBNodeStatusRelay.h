// KXBNodeStatusRelay: brings the environment-status events of the group's slave nodes into
// this host: each event updates the status of the environment in the environment cache
// (so the mirror follows the nodes), and is published again on the own node's event bus,
// where the host's operators (the package-list monitor) subscribe.
//
// One logged-event subscription per slave, on the access of the relay; a subscription that
// breaks restarts by the subscribers' rule, and one that could not start (the node was
// down) is tried again every kRetrySeconds. Events of environments the cache does not know
// are relayed but change no cache entry.
//
// Lifetime: stop() before the plug-ins go (the cache calls their updaters) and before the
// loop stops. Thread-safety: start and stop on the host's main thread; deliveries on the loop.
#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBLoggedEventSubscriber.h"

namespace KXB {

class KXBNodeStatusRelay {
 public:
  static constexpr long kRetrySeconds = 15;

  KXBNodeStatusRelay(KXBEventLoopPrototype& loop, KXBEnvCache& cache);
  ~KXBNodeStatusRelay();
  KXBNodeStatusRelay(const KXBNodeStatusRelay&) = delete;
  KXBNodeStatusRelay& operator=(const KXBNodeStatusRelay&) = delete;

  void start(const std::vector<KXBEID>& slaves);
  void stop();

 private:
  using Subscriber = KXBLoggedEventSubscriber<KXBEnvStatusEvent>;
  class Receiver;
  class RetryTimer;

  boost::intrusive_ptr<KXBLocalAccess> access_;
  boost::intrusive_ptr<Receiver> receiver_;
  std::vector<boost::intrusive_ptr<Subscriber>> subscribers_;
};

}  // namespace KXB
