// One end of a framed conversation over a connected stream socket: the host holds one per client
// connection, the client holds one to the host.
//
// Wire form of a frame: a 5-byte header, then the payload.
//   byte 0     frame type: 'R' request (client to host), 'P' progress report, 'A' final answer
//   bytes 1-4  payload length in bytes, unsigned 32-bit big-endian
//   payload    the message in its XML text form (UTF-8), no terminator
// A request is answered by zero or more 'P' frames followed by exactly one 'A' frame.
//
// Thread-safety: send() may be called from any thread (a mutex keeps frames whole); receive()
// and close() by the channel's owning thread only (the connection's own thread); shutdown() and
// shutdownReading() from any thread. The channel owns the descriptor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KXB {

enum class KXBFrameType : char { Request = 'R', Progress = 'P', Answer = 'A' };

class KXBFrameChannel {
 public:
  static constexpr std::size_t kHeaderSize = 5;
  // Larger payloads are refused unread: the connection cannot be trusted to stay in step.
  static constexpr std::size_t kMaxPayload = std::size_t{16} << 20;

  enum class ReceiveStatus {
    Frame,     // type and payload are filled
    Closed,    // the peer closed the connection between frames
    TooLarge,  // the header announced more than the limit; the payload was not read
    Broken,    // read error, or the peer vanished in the middle of a frame
  };

  // Takes ownership of fd, a connected SOCK_STREAM socket.
  explicit KXBFrameChannel(int fd, std::size_t maxPayload = kMaxPayload);
  ~KXBFrameChannel();
  KXBFrameChannel(const KXBFrameChannel&) = delete;
  KXBFrameChannel& operator=(const KXBFrameChannel&) = delete;

  // Writes one whole frame. Returns false when the peer is gone or the write timed out; never
  // raises SIGPIPE. After a failed send every later send fails at once.
  bool send(KXBFrameType type, std::string_view payload);

  // Blocks for the next frame. type is the raw type byte: the caller decides what it accepts.
  ReceiveStatus receive(char& type, std::string& payload);

  // Wakes a thread blocked in receive() (it sees Closed or Broken) or in send() (it fails), and
  // makes later sends fail. Safe from any thread; the descriptor stays open until close().
  void shutdown();
  // Only the reading side: receive() sees Closed once the frames already sent are read, while
  // sends go on (a host that stops lets the answers in hand go out).
  void shutdownReading();
  // Closes the descriptor now (the destructor does it otherwise); later sends and receives fail
  // and shutdown() does nothing, so a late call never reaches a reused descriptor.
  void close();

  // Bounds how long one send, the whole frame, may take with a peer that reads slowly or
  // not at all (0: no bound). Safe from any thread; sends that begin later use it.
  void setSendTimeoutMs(int ms);

  // Every later receive() ends (Broken or Closed) once deadline has passed, however the
  // peer spaces its bytes. Set by the receiving thread; none is set at first.
  void setReceiveDeadline(std::chrono::steady_clock::time_point deadline) { receiveDeadline_ = deadline; }

  int fd() const { return fd_; }  // the owning thread's

 private:
  bool fill(std::size_t need);  // reads until the buffer holds need unparsed bytes
  bool waitReadable() const;     // false: the receive deadline passed first
  bool waitWritable(std::chrono::steady_clock::time_point deadline) const;  // false: deadline passed

  std::mutex fdMutex_;  // close() against shutdown() from other threads
  int fd_;              // -1 once closed; written under fdMutex_ by the owning thread only
  const std::size_t maxPayload_;
  std::mutex sendMutex_;
  bool sendFailed_ = false;        // guarded by sendMutex_
  std::atomic<int> sendTimeoutMs_{0};
  std::vector<char> readBuffer_;   // bytes read ahead; [begin_, end_) not yet parsed
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::optional<std::chrono::steady_clock::time_point> receiveDeadline_;  // the receiving thread's
};

}  // namespace KXB
