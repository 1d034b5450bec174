// The parts of a feed that follows a file: KXBFileStamp tells whether a file changed since
// it was last looked at (another modification time, size or file), and KXBPollingThread
// calls a poll every interval on a thread of its own until stopped.
// KXBFileStamp is a plain value. KXBPollingThread: start and stop belong to one owning
// thread; the poll runs on the watcher thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace KXB {

struct KXBFileStamp {
  bool known = false;  // false: never looked, or the file was missing
  unsigned long device = 0, inode = 0;
  long long size = 0;
  std::timespec modified{};

  // The file's stamp now; unknown, with *error the errno of stat, when it can't be seen.
  static KXBFileStamp of(const std::string& path, int* error);

  bool operator==(const KXBFileStamp& o) const noexcept {
    return known == o.known && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

class KXBPollingThread {
 public:
  KXBPollingThread() = default;
  ~KXBPollingThread() { stop(); }
  KXBPollingThread(const KXBPollingThread&) = delete;
  KXBPollingThread& operator=(const KXBPollingThread&) = delete;

  // Calls poll every interval until stop(); a second start while running does nothing.
  void start(std::chrono::milliseconds interval, std::function<void()> poll);
  void stop();

 private:
  std::mutex m_stopMutex;
  std::condition_variable m_stopped;
  bool m_stop = false;  // guarded by m_stopMutex
  std::thread m_watcher;
};

}  // namespace KXB
