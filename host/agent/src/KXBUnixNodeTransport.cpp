#include "kxb/KXBUnixNodeTransport.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>

#include "kxb/KXBEventConnection.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bounds the next blocking read to what is left until deadline; false when nothing is left.
bool boundRead(int fd, SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
  if (left.count() <= 0) return false;
  timeval timeout{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
  if (timeout.tv_sec == 0 && timeout.tv_usec == 0) timeout.tv_usec = 1;  // 0 would mean "no bound"
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return true;
}

}  // namespace

// One request: the channel, its reply and the one outcome.
class KXBUnixNodeTransport::Call : public KXBNodeCall {
 public:
  Call(std::unique_ptr<KXBFrameChannel> channel, KXBNodeReplySP reply)
      : channel_(std::move(channel)), reply_(std::move(reply)) {}

  void cancel() override {
    cancelled_ = true;
    channel_->shutdown();  // wakes the reading thread, which reports the cancel
  }

  void run(const std::string& requestText, int timeoutSeconds) {
    const auto deadline =
        SteadyClock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 24 * 3600);
    channel_->setSendTimeoutMs(timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0);
    // A failed send is not the end: the node may have refused the request with an answer.
    channel_->send(KXBFrameType::Request, requestText);
    std::string frame;
    char type = 0;
    for (;;) {
      if (!boundRead(channel_->fd(), deadline)) return finish(kNodeTimeout);
      const KXBFrameChannel::ReceiveStatus status = channel_->receive(type, frame);
      if (status != KXBFrameChannel::ReceiveStatus::Frame) {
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

// One event stream: reads event frames on its own thread and hands them to the connection.
class KXBUnixNodeTransport::EventStream : public KXBEventConnection {
 public:
  EventStream(KXBEventLoopPrototype& loop, std::unique_ptr<KXBFrameChannel> channel)
      : KXBEventConnection(loop), channel_(std::move(channel)) {}
  ~EventStream() override {
    channel_->shutdown();
    if (reader_.joinable()) reader_.join();
  }

  void start() {
    request_ = makeRequest(kEventsOperator, kEventsCommand, nullptr)->toText();
    reader_ = std::thread([this] { read(); });
  }

 protected:
  void onClose() override { channel_->shutdown(); }

 private:
  void read() {
    channel_->send(KXBFrameType::Request, request_);
    std::string frame;
    char type = 0;
    while (channel_->receive(type, frame) == KXBFrameChannel::ReceiveStatus::Frame &&
           type == static_cast<char>(KXBFrameType::Progress)) {
      KXBMessage event;
      if (event.fromText(frame) != 0) continue;  // one unreadable event is skipped, not the stream
      std::unique_ptr<KXBMessageIterator> it(event.getIterator());
      std::string subscription;
      if (it->getAttribute(kSubscriptionAttribute, subscription) != 0) continue;
      deliver(subscription, event);
    }
    breakAll(kNodeBroken);
  }

  std::unique_ptr<KXBFrameChannel> channel_;
  std::string request_;
  std::thread reader_;
};

KXBUnixNodeTransport::KXBUnixNodeTransport(std::string socketPath) : socketPath_(std::move(socketPath)) {}

KXBUnixNodeTransport::~KXBUnixNodeTransport() { shutdown(); }

void KXBUnixNodeTransport::reapFinished() {
  // REQUIRES: mutex_ held. Finished workers are joined here so their threads do not pile up.
  for (auto it = workers_.begin(); it != workers_.end();) {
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
  if (shutDown_) return false;
  reapFinished();
  auto done = std::make_shared<bool>(false);
  workers_.push_back(Worker{std::thread([this, body = std::move(body), done] {
                              body();
                              std::lock_guard lock(mutex_);
                              *done = true;
                            }),
                            done});
  return true;
}

int KXBUnixNodeTransport::send(const std::string& requestText, int timeoutSeconds, const KXBNodeReplySP& reply,
                               KXBNodeCallSP* call) {
  const int fd = KXBHostClient::connectSocket(socketPath_);
  if (fd < 0) {
    reply->failed(kNodeUnreachable);
    return kNodeUnreachable;
  }
  boost::intrusive_ptr<Call> request(new Call(std::make_unique<KXBFrameChannel>(fd), reply));
  {
    std::lock_guard lock(mutex_);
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
  if (call) *call = request;
  return 0;
}

boost::intrusive_ptr<KXBEventConnection> KXBUnixNodeTransport::connectEvents(KXBEventLoopPrototype& loop) {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return {};
  }
  const int fd = KXBHostClient::connectSocket(socketPath_);
  if (fd < 0) return {};
  boost::intrusive_ptr<EventStream> stream(new EventStream(loop, std::make_unique<KXBFrameChannel>(fd)));
  stream->start();
  return stream;
}

bool KXBUnixNodeTransport::waitForIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return calls_.empty(); });
}

void KXBUnixNodeTransport::shutdown() {
  std::list<boost::intrusive_ptr<Call>> calls;
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    calls = calls_;
  }
  for (const auto& call : calls) call->cancel();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
}

}  // namespace KXB
