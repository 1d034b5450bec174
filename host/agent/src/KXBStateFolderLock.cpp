/*
 * Holds an exclusive flock on a file in the state folder for the object's lifetime, so a second
 * host fails at once instead of sharing the folder.
 */
#include "kxb/KXBStateFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace KXB {

KXBStateFolderLock::KXBStateFolderLock(const std::string& folder) {
  const std::string path = folder + "/kxbagent.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close() may overwrite errno.
    const int error = errno;
    ::close(fd_);
    throw std::runtime_error(error == EWOULDBLOCK ? "another kxbagent uses the state folder " + folder
                                                  : "cannot lock " + path + ": " + std::strerror(error));
  }
}

// Closing the descriptor releases the lock; the file itself stays.
KXBStateFolderLock::~KXBStateFolderLock() { ::close(fd_); }

}  // namespace KXB
