/*
 * Carries requests to another node over its Unix socket and follows that node's events, with a
 * separate connection for each exchange. send() connects on the caller's thread, lists the call in
 * calls_ and lets a worker thread run it to one outcome on the reply. connectEvents() returns a
 * stream that reads on a thread of its own and belongs to the caller. calls_, workers_ and
 * shutDown_ are shared under mutex_. shutdown() cancels the listed calls and joins their workers,
 * but leaves event streams to their holders.
 */
#include "kxb/KXBUnixNodeTransport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "kxb/KXBEventConnection.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a connect may wait for a node that does not accept: it runs on the caller's
// thread, often the host's event loop.
constexpr int kConnectLimitMs = 3000;

}  // namespace

// One request: the channel, its reply and the one outcome.
class KXBUnixNodeTransport::Call : public KXBNodeCall {
 public:
  Call(std::unique_ptr<KXBFrameChannel> channel, KXBNodeReplySP reply)
      : channel_(std::move(channel)), reply_(std::move(reply)) {}

  void cancel() override {
    // Set before the shutdown, so the reading thread finds the flag when it wakes and reports a
    // cancel, not a broken connection.
    cancelled_ = true;
    channel_->shutdown();  // wakes the reading thread, which reports the cancel
  }

  // Blocks the worker until the exchange ends. Each way out passes through finish() once, which is
  // what gives the reply a single outcome.
  void run(const std::string& requestText, int timeoutSeconds) {
    // One deadline for the whole exchange: with timeoutSeconds 30, progress frames arriving at 10
    // s and 20 s do not move the end. Zero or less gives the node 24 hours.
    const auto deadline =
        SteadyClock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 24 * 3600);
    channel_->setSendTimeoutMs(timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0);
    channel_->setReceiveDeadline(deadline);
    // A failed send is not the end: the node may have refused the request with an answer.
    channel_->send(KXBFrameType::Request, requestText);
    std::string frame;
    char type = 0;
    for (;;) {
      const KXBFrameChannel::ReceiveStatus status = channel_->receive(type, frame);
      if (status != KXBFrameChannel::ReceiveStatus::Frame) {
        // The status does not say here why no frame came, so the clock decides: past the deadline
        // it is a timeout, before it a broken connection.
        if (SteadyClock::now() >= deadline) return finish(kNodeTimeout);
        return finish(kNodeBroken);
      }
      if (type == static_cast<char>(KXBFrameType::Answer)) return finish(0, frame);
      if (type != static_cast<char>(KXBFrameType::Progress)) return finish(kNodeBroken);
      if (!cancelled_) reply_->progress(frame);
    }
  }

 private:
  void finish(int code, const std::string& answer = {}) {
    channel_->shutdown();
    // A cancel wins even over an answer that was already read; one that comes after this check is
    // too late to change the outcome.
    if (cancelled_) code = kNodeCancelled;
    if (code == 0) {
      reply_->answered(answer);
    } else {
      reply_->failed(code);
    }
  }

  std::unique_ptr<KXBFrameChannel> channel_;
  KXBNodeReplySP reply_;
  std::atomic<bool> cancelled_{false};
};

// The state of the node's event stream as last logged: each change once, none at shutdown.
class KXBUnixNodeTransport::Presence {
 public:
  explicit Presence(std::string node) : node_(std::move(node)) {}

  void note(bool up, const char* why) {
    {
      std::lock_guard lock(mutex_);
      // An empty up_ equals neither true nor false, so the first note is logged whichever way it
      // goes. The notes false, false, true give two lines.
      if (stopped_ || up_ == up) return;
      up_ = up;
    }
    KXB_LOG2("kxbagent").put(up ? 4 : 3, "node %s: %s", node_.c_str(), why);
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }

 private:
  const std::string node_;  // "<id> at <socket>"
  std::mutex mutex_;
  std::optional<bool> up_;  // guarded by mutex_
  bool stopped_ = false;    // guarded by mutex_
};

// One event stream: reads event frames on its own thread and hands them to the connection.
class KXBUnixNodeTransport::EventStream : public KXBEventConnection {
 public:
  EventStream(KXBEventLoopPrototype& loop, std::unique_ptr<KXBFrameChannel> channel,
              std::function<void()> onEnd)
      : KXBEventConnection(loop), channel_(std::move(channel)), onEnd_(std::move(onEnd)) {}
  ~EventStream() override {
    // The shutdown has to come before the join, because it ends a blocked receive(). The join
    // keeps the members alive until the reader has stopped using them.
    channel_->shutdown();
    if (reader_.joinable()) reader_.join();
  }

  void start() {
    // Built before the thread exists, so read() can use request_ without a lock.
    request_ = makeRequest(kEventsOperator, kEventsCommand, nullptr)->toText();
    reader_ = std::thread([this] { read(); });
  }

 protected:
  void onClose() override {
    // Set first, so the woken reader knows that this side closed the stream and skips onEnd_.
    closed_ = true;
    channel_->shutdown();
  }

 private:
  void read() {
    channel_->send(KXBFrameType::Request, request_);
    std::string frame;
    char type = 0;
    // Events travel as Progress frames; a frame of another type ends the stream just as a failed
    // receive does.
    while (channel_->receive(type, frame) == KXBFrameChannel::ReceiveStatus::Frame &&
           type == static_cast<char>(KXBFrameType::Progress)) {
      KXBMessage event;
      if (event.fromText(frame) != 0) continue;  // one unreadable event is skipped, not the stream
      std::unique_ptr<KXBMessageIterator> it(event.getIterator());
      std::string subscription;
      if (it->getAttribute(kSubscriptionAttribute, subscription) != 0) continue;
      deliver(subscription, event);
    }
    if (!closed_) onEnd_();  // the node ended it, not this host
    // Runs whichever side ended the stream, after onEnd_ has noted the loss.
    breakAll(kNodeBroken);
  }

  std::unique_ptr<KXBFrameChannel> channel_;
  std::function<void()> onEnd_;
  std::string request_;
  std::thread reader_;
  std::atomic<bool> closed_{false};
};

KXBUnixNodeTransport::KXBUnixNodeTransport(std::string socketPath, std::optional<uid_t> peerUid,
                                           std::string nodeName)
    : socketPath_(std::move(socketPath)),
      peerUid_(peerUid),
      presence_(std::make_shared<Presence>(nodeName.empty() ? socketPath_ : nodeName + " at " + socketPath_)) {}

KXBUnixNodeTransport::~KXBUnixNodeTransport() { shutdown(); }

void KXBUnixNodeTransport::reapFinished() {
  // REQUIRES: mutex_ held. Finished workers are joined here so their threads do not pile up.
  for (auto it = workers_.begin(); it != workers_.end();) {
    // The flag is set under mutex_ as the worker's last step, so this join waits for no more than
    // the thread's return and cannot deadlock on the held mutex.
    if (*it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool KXBUnixNodeTransport::spawn(std::function<void()> body) {
  std::lock_guard lock(mutex_);
  // Checked under the same lock that shutdown() sets it under, so no worker is added after
  // shutdown() has taken the list.
  if (shutDown_) return false;
  reapFinished();
  auto done = std::make_shared<bool>(false);
  workers_.push_back(Worker{std::thread([this, body = std::move(body), done] {
                              // Runs without mutex_ held, since the body locks it itself to remove
                              // its call.
                              body();
                              std::lock_guard lock(mutex_);
                              *done = true;
                            }),
                            done});
  return true;
}

// Returns a connected descriptor that the caller owns, or -1. The peer's uid must match exactly:
// with 1000 expected, a node running as root (0) is refused too.
int KXBUnixNodeTransport::connectNode(int timeoutMs) const {
  const int fd = KXBHostClient::connectSocket(socketPath_, timeoutMs);
  if (fd < 0) return -1;
  // Whoever binds the path would otherwise be believed: its answers fill the catalogue and
  // its events the mirror.
  const uid_t expected = peerUid_.value_or(::geteuid());
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  if (!known || peer.uid != expected) {
    KXB_LOG2("kxbagent").put(3, "the node at %s runs as uid %ld, not %ld: not trusted", socketPath_.c_str(),
                             known ? static_cast<long>(peer.uid) : -1L, static_cast<long>(expected));
    ::close(fd);
    return -1;
  }
  return fd;
}

// On failure the reply is told on the caller's thread before the error code is returned, so a
// caller must not report it a second time. On success the outcome comes later from the worker.
int KXBUnixNodeTransport::send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
                               KXBNodeCallSP* call) {
  // A timeout of 2 s allows 2000 ms for the connect, 10 s is cut to 3000 ms, and no timeout also
  // gives 3000 ms.
  const int fd = connectNode(timeoutSeconds > 0 ? std::min(timeoutSeconds * 1000, kConnectLimitMs) : kConnectLimitMs);
  if (fd < 0) {
    reply->failed(kNodeUnreachable);
    return kNodeUnreachable;
  }
  boost::intrusive_ptr<Call> request(new Call(std::make_unique<KXBFrameChannel>(fd), reply));
  {
    std::lock_guard lock(mutex_);
    // Listed before its worker starts, so shutdown() can cancel it and the worker's own removal
    // finds it.
    calls_.push_back(request);
  }
  const bool started = spawn([this, request, requestText, timeoutSeconds] {
    request->run(requestText, timeoutSeconds);
    std::lock_guard lock(mutex_);
    calls_.remove(request);
    if (calls_.empty()) idle_.notify_all();
  });
  if (!started) {
    {
      std::lock_guard lock(mutex_);
      calls_.remove(request);
    }
    reply->failed(kNodeUnreachable);
    return kNodeUnreachable;
  }
  // The worker is already running, so the reply may have had its outcome before the caller sees
  // this handle.
  if (call) *call = request;
  return 0;
}

boost::intrusive_ptr<KXBEventConnection> KXBUnixNodeTransport::connectEvents(KXBEventLoopPrototype& loop) {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return {};
  }
  const int fd = connectNode(kConnectLimitMs);
  if (fd < 0) {
    presence_->note(false, "cannot follow its events: nobody serves the socket, or the peer is not trusted; "
                        "tried again while the host runs");
    return {};
  }
  presence_->note(true, "following its events");
  // The callback holds the shared presence and not this, because the stream may outlive the
  // transport.
  boost::intrusive_ptr<EventStream> stream(new EventStream(
      loop, std::make_unique<KXBFrameChannel>(fd),
      [presence = presence_] { presence->note(false, "its event stream ended (the node stopped or dropped the host); tried again"); }));
  stream->start();
  return stream;
}

// Waits for requests, not for event streams, and does not keep new requests from starting. False
// means some were still listed at the timeout.
bool KXBUnixNodeTransport::waitForIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return calls_.empty(); });
}

// May be called again, as the destructor does; the second run finds no workers. It must not be
// called from a reply's callback on a worker, since it would then join its own thread.
void KXBUnixNodeTransport::shutdown() {
  presence_->stop();
  std::list<boost::intrusive_ptr<Call>> calls;
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    calls = calls_;
  }
  // Cancelled on a copy, outside the lock, because finishing calls remove themselves from calls_
  // under mutex_.
  for (const auto& call : calls) call->cancel();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Joined without mutex_, which each worker needs for its last steps.
  for (auto& worker : workers) worker.thread.join();
}

}  // namespace KXB
