// The frames of one client request waiting to go out. An operator's worker puts the request's
// progress reports and answer here and goes on at once; the connection's own thread takes them
// off and writes them, so a client that does not read holds up nobody but itself.
//
// A client that lets too much pile up (more than maxBytes waiting behind the frame being
// written) is dropped: its frames are thrown away, the overflow hook runs (it cuts the
// connection, which wakes a write blocked on the client), and later frames are discarded. A
// single frame of any size is taken into an empty queue: the bound is for what piles up.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "kxb/KXBFrameChannel.h"

namespace KXB {

class KXBOutboundQueue {
 public:
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{16} << 20;

  struct Frame {
    KXBFrameType type;
    std::string payload;
  };

  explicit KXBOutboundQueue(std::size_t maxBytes = kDefaultMaxBytes, std::function<void()> onOverflow = {});
  KXBOutboundQueue(const KXBOutboundQueue&) = delete;
  KXBOutboundQueue& operator=(const KXBOutboundQueue&) = delete;

  // Never waits for the client. An answer frame also marks the request answered, queued or not.
  void push(KXBFrameType type, std::string payload);

  // The next frame, in the order pushed; waits for one. None once the queue was dropped.
  std::optional<Frame> next();

  // The connection is gone: what waits and what comes later is thrown away.
  void drop();

  // Waits until the request's answer was pushed (whether it was kept or thrown away).
  void waitAnswered();

  bool overflowed() const;

 private:
  const std::size_t maxBytes_;
  const std::function<void()> onOverflow_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> frames_;  // guarded by mutex_, as are the fields below
  std::size_t bytes_ = 0;
  bool dropped_ = false;
  bool overflowed_ = false;
  bool answered_ = false;
};

}  // namespace KXB
