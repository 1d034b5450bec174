/*
 * Snapshots a file's device, inode, size and modification time, and runs a callback at a fixed
 * interval on a separate thread. stop() sets a mutex-guarded flag, wakes the thread out of its
 * timed wait and joins it, so no poll runs after stop() returns; the callback must therefore not
 * call stop() itself.
 */
#include "kxb/KXBFileWatch.h"

#include <sys/stat.h>

#include <cerrno>

namespace KXB {

KXBFileStamp KXBFileStamp::of(const std::string& path, int* error) {
  KXBFileStamp stamp;
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    if (error != nullptr) *error = errno;
    return stamp;
  }
  if (error != nullptr) *error = 0;
  stamp.known = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

void KXBPollingThread::start(std::chrono::milliseconds interval, std::function<void()> poll) {
  if (m_watcher.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stop = false;
  }
  m_watcher = std::thread([this, interval, poll = std::move(poll)] {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    while (!m_stopped.wait_for(lock, interval, [this] { return m_stop; })) {
      // The lock is released during the poll so that stop() can set the flag while a slow callback
      // runs; the wait predicate then sees it at once.
      lock.unlock();
      poll();
      lock.lock();
    }
  });
}

void KXBPollingThread::stop() {
  {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stop = true;
  }
  m_stopped.notify_all();
  if (m_watcher.joinable()) m_watcher.join();
}

}  // namespace KXB
