// KXBUnixNodeTransport: a node of the group reached over its host's Unix socket, speaking
// the host's frame protocol (KXBFrameChannel): one connection per request, the request
// frame, then progress frames and the answer frame. Outcomes (KXBNodeTransport):
//   nobody listens at the path, nobody accepts there within a few seconds (the request's
//   time-out when shorter), or the peer runs as another user than expected (the host's own
//   effective uid, or the uid the configuration names) -> kNodeUnreachable (-4);
//   no answer within the time-out -> kNodeTimeout (-2);
//   closed before or in the middle of the answer, a frame above the limit or of another
//   type -> kNodeBroken (-5);
//   cancel, or shutdown while in flight -> kNodeCancelled (-3).
// Whether the answer's text is a message is for the caller to judge.
//
// Event streams: connectEvents sends the request "events" to the operator "kxbevents";
// every progress frame of its answer is one event message whose root names its
// subscription in the attribute "subscription"; the end of the stream breaks every
// subscription with kNodeBroken. (This host itself serves no such stream.)
//
// Presence: the event stream is the host's lasting link to a slave, so its state changes are
// logged once each, with the node's name and socket: "following its events" when a stream
// opens, and when it cannot open or ends, at level 3, until it opens again.
//
// Each request and stream runs on a thread of its own; shutdown joins them all. Only Unix
// socket paths are supported; a network form would be another transport.
// Thread-safety: all members are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/types.h>

#include "kxb/KXBNodeTransport.h"

namespace KXB {

class KXBUnixNodeTransport : public KXBNodeTransport {
 public:
  // peerUid: the user the node's host must run as (none: the same as this process's).
  // nodeName: how the log names the node (its id).
  explicit KXBUnixNodeTransport(std::string socketPath, std::optional<uid_t> peerUid = std::nullopt,
                                std::string nodeName = {});
  ~KXBUnixNodeTransport() override;

  int send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
           KXBNodeCallSP* call) override;
  boost::intrusive_ptr<KXBEventConnection> connectEvents(KXBEventLoopPrototype& loop) override;
  void shutdown() override;
  // Waits (at most timeout) until no request is in flight; false when some still is.
  bool waitForIdle(std::chrono::milliseconds timeout);

  const std::string& socketPath() const noexcept { return socketPath_; }
  std::string address() const override { return socketPath_; }

  static constexpr const char* kEventsOperator = "kxbevents";
  static constexpr const char* kEventsCommand = "events";
  static constexpr const char* kSubscriptionAttribute = "subscription";

 private:
  class Call;
  class EventStream;
  // Runs body on a tracked thread; false when shut down (body not run).
  bool spawn(std::function<void()> body);
  void reapFinished();
  // A descriptor connected to the node whose peer is the expected user, or -1.
  int connectNode(int timeoutMs) const;
  class Presence;

  const std::string socketPath_;
  const std::optional<uid_t> peerUid_;
  const std::shared_ptr<Presence> presence_;  // shared with the event streams, which may outlive it
  std::mutex mutex_;
  bool shutDown_ = false;                                   // guarded by mutex_
  std::list<boost::intrusive_ptr<Call>> calls_;             // in flight; guarded by mutex_
  std::condition_variable idle_;                            // calls_ became empty
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> done;  // set (under mutex_) when the body returned
  };
  std::list<Worker> workers_;                                // guarded by mutex_
};

}  // namespace KXB
