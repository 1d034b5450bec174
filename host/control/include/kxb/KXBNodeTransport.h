// KXBNodeTransport: how requests reach one node of the group. A request is its text form
// (the envelope of kxb/KXBRequestRouter.h); the node answers with progress reports and one
// answer, as the host answers its own clients. Forms: the own node in-process
// (KXBLocalNodeTransport) and a node's Unix socket (the host's KXBUnixNodeTransport); a
// network form would be one more.
//
// The outcome rule: every send ends in exactly one call of its reply, answered or
// failed, whatever happens (the node is down, slow, answers garbage, closes mid-answer,
// the call is cancelled or the transport shut down), on a thread of the transport or
// before send returns. Replies must not block for long: they run on that thread.
// Thread-safety: all members are thread-safe. Reference-counted.
#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBEventConnection;
class KXBEventLoopPrototype;

// Failure codes of a node request, the handlers' codes for the same outcomes.
inline constexpr int kNodeTimeout = -2;      // no answer within the time-out
inline constexpr int kNodeCancelled = -3;    // cancelled, or the transport shut down
inline constexpr int kNodeUnreachable = -4;  // nobody serves the node's address
inline constexpr int kNodeBroken = -5;       // the connection broke or carried garbage

class KXBNodeReply : public virtual KXBRefCounter {
 public:
  ~KXBNodeReply() override = default;
  virtual void progress(const std::string&) {}
  virtual void answered(const std::string& answerText) = 0;
  virtual void failed(int code) = 0;
};
using KXBNodeReplySP = boost::intrusive_ptr<KXBNodeReply>;

// One request in flight; cancel makes it fail with kNodeCancelled unless it has ended.
class KXBNodeCall : public virtual KXBRefCounter {
 public:
  ~KXBNodeCall() override = default;
  virtual void cancel() = 0;
};
using KXBNodeCallSP = boost::intrusive_ptr<KXBNodeCall>;

class KXBNodeTransport : public virtual KXBRefCounter {
 public:
  ~KXBNodeTransport() override = default;

  // Sends the request; timeoutSeconds > 0 bounds the wait for its answer. Returns 0 when
  // the request left, else the failure code (the reply has then been failed with it).
  // call, when not null, receives the request's cancel handle.
  virtual int send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
                   KXBNodeCallSP* call) = 0;
  // A connection carrying the node's events, delivered on loop; null when the node serves
  // none. The base serves none.
  virtual boost::intrusive_ptr<KXBEventConnection> connectEvents(KXBEventLoopPrototype& loop);
  // Where the node is reached (a socket's path), as the log names it; empty for the own
  // node in-process. The base has none.
  virtual std::string address() const;
  // Fails every request in flight with kNodeCancelled and refuses new ones with
  // kNodeUnreachable; returns when no reply of the transport is running.
  virtual void shutdown() = 0;
};
using KXBNodeTransportSP = boost::intrusive_ptr<KXBNodeTransport>;

}  // namespace KXB
