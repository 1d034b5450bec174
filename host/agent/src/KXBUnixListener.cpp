#include "kxb/KXBUnixListener.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace KXB {

namespace {

std::runtime_error socketError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    throw std::runtime_error("socket path too long (at most " +
                             std::to_string(sizeof address.sun_path - 1) + " bytes): " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// True when something accepts connections on path: a second host must not steal its socket.
bool someoneListens(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool answered =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return answered;
}

}  // namespace

KXBUnixListener::KXBUnixListener(std::string path, mode_t mode, gid_t group) : path_(std::move(path)) {
  const sockaddr_un address = addressOf(path_);
  struct stat existing{};
  if (::lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      throw std::runtime_error("not a socket, left in place: " + path_);
    if (someoneListens(address)) throw std::runtime_error("another host is serving on " + path_);
    ::unlink(path_.c_str());
  }

  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw socketError("cannot create socket for", path_);
  // The file is born owner-only and widened afterwards, so no client slips in between bind and
  // chmod with more rights than the configuration grants.
  const mode_t previousMask = ::umask(0177);
  const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(previousMask);
  if (bound != 0) {
    const auto error = socketError("cannot bind", path_);
    ::close(fd_);
    throw error;
  }
  if ((group != kNoGroup && ::chown(path_.c_str(), static_cast<uid_t>(-1), group) != 0) ||
      ::chmod(path_.c_str(), mode) != 0 || ::listen(fd_, SOMAXCONN) != 0) {
    const auto error = socketError("cannot set up socket", path_);
    ::close(fd_);
    ::unlink(path_.c_str());
    throw error;
  }
}

KXBUnixListener::~KXBUnixListener() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

int KXBUnixListener::accept(ucred& peer) {
  while (!stopped_.load(std::memory_order_acquire)) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let connections end
      continue;  // EINTR, ECONNABORTED, or stop() in progress
    }
    socklen_t length = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
      ::close(client);  // a client without an identity is never served
      continue;
    }
    return client;
  }
  return -1;
}

void KXBUnixListener::stop() {
  stopped_.store(true, std::memory_order_release);
  ::shutdown(fd_, SHUT_RDWR);  // wakes a blocked accept()
}

}  // namespace KXB
