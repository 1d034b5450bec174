// KXBThreadStarvation: for tests of what happens when no thread can be started. While it is
// in force, the process's address space may grow by one MiB only, too little for another
// thread's stack, so std::thread throws std::system_error. Run it in a death test's child:
// the limit is the whole process's. The previous limit comes back at lift() or destruction.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace KXB {

class KXBThreadStarvation {
 public:
  KXBThreadStarvation() {
    ::getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = addressSpaceBytes() + (1 << 20);
    active_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~KXBThreadStarvation() { lift(); }
  KXBThreadStarvation(const KXBThreadStarvation&) = delete;
  KXBThreadStarvation& operator=(const KXBThreadStarvation&) = delete;

  // False when the limit could not be set (the test then proves nothing).
  bool active() const noexcept { return active_; }

  void lift() {
    if (active_) ::setrlimit(RLIMIT_AS, &saved_);
    active_ = false;
  }

 private:
  // The process's address-space size in bytes, from /proc/self/status.
  static rlim_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
      if (word == "VmSize:") {
        rlim_t kilobytes = 0;
        status >> kilobytes;
        return kilobytes * 1024;
      }
    }
    return 0;
  }

  rlimit saved_{};
  bool active_ = false;
};

}  // namespace KXB
