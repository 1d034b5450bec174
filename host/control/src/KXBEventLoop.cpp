#include "kxb/KXBEventLoop.h"

#include <algorithm>
#include <chrono>

namespace KXB {

KXBEventLoop::KXBEventLoop() = default;

KXBEventLoop::~KXBEventLoop() { stop(); }

bool KXBEventLoop::onLoopThread() const { return runner_ == std::this_thread::get_id(); }

int KXBEventLoop::addHandler(const KXBTimeoutHandlerSP& handler) {
  if (!handler) return -1;
  std::lock_guard lock(mutex_);
  if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) return -1;
  handlers_.push_back(handler);
  wake_.notify_all();
  return 0;
}

int KXBEventLoop::delHandler(const KXBTimeoutHandlerSP& handler) {
  std::unique_lock lock(mutex_);
  const auto found = std::find(handlers_.begin(), handlers_.end(), handler);
  const bool added = found != handlers_.end();
  if (added) handlers_.erase(found);
  // A timer's own call may remove it; any other caller waits for a running call to end
  // (also of a once-timer, which left the list as its call began).
  if (!onLoopThread()) idle_.wait(lock, [&] { return running_ != handler.get(); });
  return added ? 0 : -1;
}

bool KXBEventLoop::post(std::function<void()> task) {
  if (!task) return false;
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
  return true;
}

int KXBEventLoop::runDue() {
  int calls = 0;
  std::unique_lock lock(mutex_);
  const std::thread::id previousRunner = runner_;
  runner_ = std::this_thread::get_id();
  while (!tasks_.empty()) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    ++calls;
    task = nullptr;  // its captures end outside the lock too
    lock.lock();
  }
  // Timers due now, each called at most once per pass; one removed meanwhile is skipped.
  const std::time_t now = clockSeconds();
  std::vector<KXBTimeoutHandlerSP> due;
  if (!timersStopped_)
    for (const auto& handler : handlers_)
      if (handler->nextTime <= now) due.push_back(handler);
  for (const auto& handler : due) {
    if (timersStopped_) break;  // stopTimers while an earlier timer of this pass ran
    if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) continue;
    if (handler->once) {
      handlers_.erase(std::find(handlers_.begin(), handlers_.end(), handler));
    } else {
      // The next expiry counts from the due time, so a late pass does not shift the beat,
      // but never lies in the past: a stepped clock gives one call, not a burst.
      const std::time_t step = std::max<std::time_t>(1, handler->interval);
      handler->nextTime += step;
      if (handler->nextTime <= now) handler->nextTime = now + step;
    }
    running_ = handler.get();
    lock.unlock();
    handler->timeoutEvent(static_cast<long>(now), handler->interval);
    ++calls;
    lock.lock();
    running_ = nullptr;
    idle_.notify_all();
  }
  runner_ = previousRunner;
  return calls;
}

void KXBEventLoop::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      runDue();
      lock.lock();
      if (stopping_ || !tasks_.empty()) continue;
      // The clock may be stepped, so the next expiry is only a hint: look again several times a second.
      wake_.wait_for(lock, std::chrono::milliseconds(200));
    }
  });
}

void KXBEventLoop::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
}

void KXBEventLoop::stopTimers() {
  std::lock_guard lock(mutex_);
  timersStopped_ = true;
}

std::size_t KXBEventLoop::handlerCount() const {
  std::lock_guard lock(mutex_);
  return handlers_.size();
}

KXBEventLoop& hostEventLoop() {
  static KXBEventLoop* loop = new KXBEventLoop;  // never destroyed: plug-ins' statics may reach it at exit
  return *loop;
}

}  // namespace KXB
