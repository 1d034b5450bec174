#include "kxb/KXBFrameChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace KXB {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// A buffer grown for one large frame is given back afterwards rather than pinned per connection.
constexpr std::size_t kKeepBuffer = 1024 * 1024;

}  // namespace

KXBFrameChannel::KXBFrameChannel(int fd, std::size_t maxPayload)
    : fd_(fd), maxPayload_(maxPayload), readBuffer_(kReadChunk) {}

KXBFrameChannel::~KXBFrameChannel() { close(); }

bool KXBFrameChannel::send(KXBFrameType type, std::string_view payload) {
  unsigned char header[kHeaderSize];
  const auto length = static_cast<std::uint32_t>(payload.size());
  header[0] = static_cast<unsigned char>(type);
  header[1] = static_cast<unsigned char>(length >> 24);
  header[2] = static_cast<unsigned char>(length >> 16);
  header[3] = static_cast<unsigned char>(length >> 8);
  header[4] = static_cast<unsigned char>(length);
  iovec parts[2] = {{header, kHeaderSize}, {const_cast<char*>(payload.data()), payload.size()}};
  iovec* next = parts;
  int left = payload.empty() ? 1 : 2;

  std::lock_guard<std::mutex> lock(sendMutex_);
  if (sendFailed_) return false;
  // One deadline for the whole frame: a bound per write would let a peer that takes a few
  // bytes now and then hold the sender forever.
  const int timeoutMs = sendTimeoutMs_.load(std::memory_order_relaxed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (left > 0) {
    msghdr msg{};
    msg.msg_iov = next;
    msg.msg_iovlen = static_cast<std::size_t>(left);
    const ssize_t sent = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | (timeoutMs > 0 ? MSG_DONTWAIT : 0));
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The buffer is full: wait for room, but only until the frame's deadline.
      if (timeoutMs > 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(deadline)) continue;
      sendFailed_ = true;  // a half-written frame leaves the stream unusable
      return false;
    }
    auto done = static_cast<std::size_t>(sent);
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

bool KXBFrameChannel::fill(std::size_t need) {
  if (end_ - begin_ >= need) return true;
  if (begin_ > 0) {
    std::memmove(readBuffer_.data(), readBuffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (readBuffer_.size() < need) readBuffer_.resize(need);
  while (end_ < need) {
    if (!waitReadable()) return false;
    const ssize_t got = ::recv(fd_, readBuffer_.data() + end_, readBuffer_.size() - end_, 0);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool KXBFrameChannel::waitReadable() const {
  if (!receiveDeadline_) return true;
  // Each read waits only for what is left, so a peer sending a byte at a time cannot
  // stretch the conversation past the deadline.
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*receiveDeadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready > 0) return true;  // data, end of stream or an error: recv tells which
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool KXBFrameChannel::waitWritable(std::chrono::steady_clock::time_point deadline) const {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd_, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready > 0) return true;  // room, or an error or hang-up that the send reports
    if (ready < 0 && errno != EINTR) return false;
  }
}

KXBFrameChannel::ReceiveStatus KXBFrameChannel::receive(char& type, std::string& payload) {
  if (!fill(kHeaderSize)) return end_ == begin_ ? ReceiveStatus::Closed : ReceiveStatus::Broken;
  const auto* header = reinterpret_cast<const unsigned char*>(readBuffer_.data() + begin_);
  const std::size_t length = (std::size_t{header[1]} << 24) | (std::size_t{header[2]} << 16) |
                             (std::size_t{header[3]} << 8) | std::size_t{header[4]};
  if (length > maxPayload_) return ReceiveStatus::TooLarge;
  type = static_cast<char>(header[0]);
  // fill() may move or grow the buffer: header is not valid past this point.
  if (!fill(kHeaderSize + length)) return ReceiveStatus::Broken;
  payload.assign(readBuffer_.data() + begin_ + kHeaderSize, length);
  begin_ += kHeaderSize + length;
  if (begin_ == end_) {
    begin_ = end_ = 0;
    if (readBuffer_.size() > kKeepBuffer) {
      readBuffer_.resize(kReadChunk);
      readBuffer_.shrink_to_fit();
    }
  }
  return ReceiveStatus::Frame;
}

void KXBFrameChannel::shutdown() {
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void KXBFrameChannel::shutdownReading() {
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RD);
}

void KXBFrameChannel::close() {
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void KXBFrameChannel::setSendTimeoutMs(int ms) { sendTimeoutMs_.store(ms > 0 ? ms : 0, std::memory_order_relaxed); }

}  // namespace KXB
