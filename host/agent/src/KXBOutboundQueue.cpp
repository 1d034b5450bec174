/*
 * Hands frames from producing threads to the one that sends them, within a byte limit. push() does
 * not wait for room: on overflow the queue is emptied and dropped for good, next() returns nothing
 * and the hook is called once.
 */
#include "kxb/KXBOutboundQueue.h"

namespace KXB {

KXBOutboundQueue::KXBOutboundQueue(std::size_t maxBytes, std::function<void()> onOverflow)
    : maxBytes_(maxBytes), onOverflow_(std::move(onOverflow)) {}

void KXBOutboundQueue::push(KXBFrameType type, std::string payload) {
  bool overflow = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded even when the queue is dropped and the frame discarded, since waitAnswered() waits
    // for this flag alone and drop() does not release it.
    if (type == KXBFrameType::Answer) answered_ = true;
    if (!dropped_) {
      // An empty queue takes a frame of whatever size. With a limit of 100, a first frame of 150
      // is queued, but one more byte before it is taken overflows.
      if (!frames_.empty() && bytes_ + payload.size() > maxBytes_) {
        overflow = overflowed_ = dropped_ = true;
        frames_.clear();
        bytes_ = 0;
      } else {
        bytes_ += payload.size();
        frames_.push_back({type, std::move(payload)});
      }
    }
  }
  changed_.notify_all();
  // Outside the lock: the hook shuts the socket down, which wakes the connection's thread.
  if (overflow && onOverflow_) onOverflow_();
}

std::optional<KXBOutboundQueue::Frame> KXBOutboundQueue::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return dropped_ || !frames_.empty(); });
  if (dropped_) return std::nullopt;
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  bytes_ -= frame.payload.size();
  return frame;
}

void KXBOutboundQueue::drop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped_ = true;
    frames_.clear();
    bytes_ = 0;
  }
  changed_.notify_all();
}

void KXBOutboundQueue::waitAnswered() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return answered_; });
}

bool KXBOutboundQueue::overflowed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflowed_;
}

}  // namespace KXB
