#include "kxb/KXBHostClient.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace KXB {

int KXBHostClient::connectSocket(const std::string& path, int timeoutMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A listener whose backlog is full keeps connect() waiting until it accepts; Linux bounds
  // that wait of a Unix socket by the send time-out, and then gives EAGAIN.
  const timeval bound{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (timeoutMs > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno == EAGAIN && timeoutMs > 0 ? ETIMEDOUT : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const timeval unbounded{};
  if (timeoutMs > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &unbounded, sizeof unbounded);
  return fd;
}

KXBHostClient::KXBHostClient(const std::string& socketPath) {
  const int fd = connectSocket(socketPath);
  if (fd < 0)
    throw std::runtime_error("cannot reach the host at " + socketPath + ": " + std::strerror(errno));
  channel_ = std::make_unique<KXBFrameChannel>(fd);
}

std::string KXBHostClient::call(std::string_view requestText, const ProgressCallback& onProgress) {
  // A failed send is not the end: the host may have refused the request with an answer first.
  channel_->send(KXBFrameType::Request, requestText);
  char type = 0;
  for (;;) {
    switch (channel_->receive(type, frame_)) {
      case KXBFrameChannel::ReceiveStatus::Frame:
        break;
      case KXBFrameChannel::ReceiveStatus::TooLarge:
        throw std::runtime_error("the host sent a frame above the size limit");
      case KXBFrameChannel::ReceiveStatus::Closed:
      case KXBFrameChannel::ReceiveStatus::Broken:
        throw std::runtime_error("the host closed the connection without an answer");
    }
    if (type == static_cast<char>(KXBFrameType::Answer)) return frame_;
    if (type == static_cast<char>(KXBFrameType::Progress) && onProgress) onProgress(frame_);
  }
}

}  // namespace KXB
