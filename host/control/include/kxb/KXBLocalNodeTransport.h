// KXBLocalNodeTransport: the own node reached in-process. Requests go to the host's own
// operators through dispatchRequest (which answers every request exactly once, also
// for unknown operators and at shutdown), and events come from the own node's
// KXBEventBus. A time-out ends the call in kNodeTimeout when the operator has not answered
// by then (timed on the host's loop and clock); its late answer is dropped.
// Thread-safety: all members are thread-safe.
#pragma once

#include "kxb/KXBNodeTransport.h"

namespace KXB {

class KXBLocalNodeTransport : public KXBNodeTransport {
 public:
  int send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
           KXBNodeCallSP* call) override;
  boost::intrusive_ptr<KXBEventConnection> connectEvents(KXBEventLoopPrototype& loop) override;
  // Nothing to stop: the host drains its own requests before its operators stop.
  void shutdown() override {}
};

}  // namespace KXB
