// Claims a state folder for one host process. The folder holds the socket and the private
// database, which a second host must neither take over nor stop; the claim is an flock on
// FOLDER/kxbagent.lock, which the kernel drops when the process ends however it ends.
//
// Thread-safety: construct and destroy on one thread.
#pragma once

#include <string>

namespace KXB {

class KXBStateFolderLock {
 public:
  // Throws std::runtime_error when another process holds the folder or the lock file cannot be
  // made.
  explicit KXBStateFolderLock(const std::string& folder);
  ~KXBStateFolderLock();
  KXBStateFolderLock(const KXBStateFolderLock&) = delete;
  KXBStateFolderLock& operator=(const KXBStateFolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace KXB
