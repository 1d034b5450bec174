// The conversation with one connected client: read a request frame, parse it, dispatch it to the
// operators, write its progress reports and answer as the operator queues them, and again, until
// the client leaves or the host shuts down. The writes happen here, on the connection's thread:
// an operator's worker never waits for a client. A client that takes nothing for the channel's
// send time-out, or lets more than the outbound queue's bound pile up, is disconnected.
//
// Bad input never ends the host: malformed XML and frames of an unknown type get an error answer
// (code 400) and the connection goes on; a frame above the size limit gets an error answer and the
// connection is closed, since the unread payload leaves the stream out of step. The log has a
// client's run of such frames, not each (KXBClientFaultLog).
//
// Thread-safety: serve() runs on the connection's own thread; one session object serves every
// connection (it holds no per-connection state; its fault log is thread-safe).
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <memory>

#include "kxb/KXBClientFaultLog.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBRequestGate.h"

namespace KXB {

class KXBOutboundQueue;

class KXBClientSession {
 public:
  // REQUIRES: gate outlives the session.
  explicit KXBClientSession(KXBRequestGate& gate) : gate_(gate) {}

  void serve(const std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) const;

  // Tells a client over the connection limit why it is turned away (error answer, code 1), and
  // logs who it was. Runs on the socket server's accept thread.
  void refuse(KXBFrameChannel& channel, const ucred& peer, std::size_t limit) const;

 private:
  void serveFrames(const std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) const;
  // Writes the request's frames up to its answer; false when the client is to be dropped.
  static bool writeFrames(KXBFrameChannel& channel, KXBOutboundQueue& outbound);

  KXBRequestGate& gate_;
  mutable KXBClientFaultLog faults_;  // a log of its own, not state of the session's
};

}  // namespace KXB
