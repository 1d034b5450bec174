// The client end of the host's socket: connects, sends one request frame at a time and collects
// the progress frames and the answer frame that come back. Used by kxbctl and the benchmark.
//
// Thread-compatible: one thread at a time per client; open one client per concurrent caller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kxb/KXBFrameChannel.h"

namespace KXB {

class KXBHostClient {
 public:
  // Connects to the host's socket. Throws std::runtime_error when nobody answers there.
  explicit KXBHostClient(const std::string& socketPath);
  KXBHostClient(const KXBHostClient&) = delete;
  KXBHostClient& operator=(const KXBHostClient&) = delete;

  // A descriptor connected to the Unix socket at path, or -1 with errno set (ENAMETOOLONG for a
  // path that does not fit a socket address). timeoutMs > 0 bounds the wait for a listener
  // that does not accept (its backlog full): ETIMEDOUT after it; 0 waits as long as it takes.
  static int connectSocket(const std::string& path, int timeoutMs = 0);

  using ProgressCallback = std::function<void(std::string_view reportText)>;

  // Sends the request's text and returns the answer's text, calling onProgress for each progress
  // report before it. Throws std::runtime_error when the connection ends without an answer.
  // A request the host refuses unread (e.g. above the frame limit) still returns the host's error
  // answer when the host managed to send one before closing.
  std::string call(std::string_view requestText, const ProgressCallback& onProgress = {});

 private:
  std::unique_ptr<KXBFrameChannel> channel_;
  std::string frame_;  // receive buffer, reused across calls
};

}  // namespace KXB
