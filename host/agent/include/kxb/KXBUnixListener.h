// The host's listening Unix socket. Who may connect is decided by the file's mode and group, set
// before the socket accepts anyone; who did connect is told by the kernel (SO_PEERCRED), never by
// the client.
//
// Thread-safety: accept() runs on one thread; stop() may be called from any other thread and
// makes a blocked accept() return -1.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <string>

namespace KXB {

class KXBUnixListener {
 public:
  static constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

  // Binds and listens on path with the given file mode and, unless kNoGroup, group. A socket file
  // left by a host that died is replaced; one that a live host answers on is not.
  // Throws std::runtime_error with a readable text on failure.
  KXBUnixListener(std::string path, mode_t mode, gid_t group);
  // Closes the socket and removes its file.
  ~KXBUnixListener();
  KXBUnixListener(const KXBUnixListener&) = delete;
  KXBUnixListener& operator=(const KXBUnixListener&) = delete;

  // Waits for the next client. Returns its connected descriptor and fills peer, or -1 once stop()
  // was called.
  int accept(ucred& peer);

  void stop();

  const std::string& path() const { return path_; }

 private:
  const std::string path_;
  int fd_ = -1;
  std::atomic<bool> stopped_{false};
};

}  // namespace KXB
