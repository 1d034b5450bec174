// Carries one request's progress reports and answer to the client's connection as frames.
// An answer whose text form reports a refused value goes out as an error answer (code 1)
// naming it, never as the incomplete answer.
//
// The operator's worker thread calls progress/answer, which only put the frame on the request's
// outbound queue: the connection's thread writes it, so a worker never waits for a client. A
// client that left keeps the request running to its end; its frames are thrown away.
//
// The request counts as in flight at the gate (entered by the caller) until its answer is
// queued, or until the sink goes without one: the host's shutdown waits for the operators'
// work, not for clients to read.
#pragma once

#include <atomic>
#include <memory>

#include "kxb/KXBOutboundQueue.h"
#include "kxb/KXBRequestGate.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

class KXBSocketReplySink : public KXBReplySink {
 public:
  // gate: the gate the request entered, or null.
  KXBSocketReplySink(std::shared_ptr<KXBOutboundQueue> outbound, KXBRequestGate* gate);
  ~KXBSocketReplySink() override;

  void progress(const KXBMessage& report) override;
  void answer(const KXBMessage& answer) override;

 private:
  void leaveGate();

  const std::shared_ptr<KXBOutboundQueue> outbound_;
  std::atomic<KXBRequestGate*> gate_;
};

}  // namespace KXB
