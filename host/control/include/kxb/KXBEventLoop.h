// KXBEventLoop: runs posted tasks in order and timers when due by the host's clock
// (kxb/Clock.h). Either a thread of its own runs it (start/stop: the host), or the owner
// calls runDue (tests step the clock and call it, so nothing sleeps).
//
// One call at a time: tasks and timers never overlap each other, so callbacks of one
// operator need no lock among themselves.
//
// Lifetime: stop() joins the thread; tasks still queued then are run by a last runDue
// only if the owner calls it. hostEventLoop() is the host process's loop, never destroyed.
// Thread-safety: all members are thread-safe; stop() must not be called from the loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kxb/KXBEventLoopPrototype.h"

namespace KXB {

class KXBEventLoop : public KXBEventLoopPrototype {
 public:
  KXBEventLoop();
  ~KXBEventLoop() override;
  KXBEventLoop(const KXBEventLoop&) = delete;
  KXBEventLoop& operator=(const KXBEventLoop&) = delete;

  int addHandler(const KXBTimeoutHandlerSP& handler) override;
  int delHandler(const KXBTimeoutHandlerSP& handler) override;
  bool post(std::function<void()> task) override;

  // Runs, on the calling thread, every task queued and then every timer due now; a timer
  // that is due again at once (interval 0 or a clock stepped far) runs once per call.
  // Returns how many calls were made.
  int runDue();

  // A thread runs the loop until stop(). It wakes for posted and added work and several
  // times a second, so a clock stepped forward is noticed.
  void start();
  void stop();
  // From now on no timer is called (one running finishes); posted tasks still run, so the
  // outcomes of work being cancelled reach their owners. For a host that begins to stop.
  void stopTimers();

  // Timers added (tests).
  std::size_t handlerCount() const;

 private:
  bool onLoopThread() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // work added, or stop
  std::condition_variable idle_;     // a call ended (delHandler waits for it)
  std::deque<std::function<void()>> tasks_;
  std::vector<KXBTimeoutHandlerSP> handlers_;  // in the order added
  const KXBTimeoutHandlerPrototype* running_ = nullptr;  // the timer being called
  std::thread::id runner_;           // thread inside runDue, if any
  std::thread thread_;
  bool stopping_ = false;
  bool timersStopped_ = false;
};

// The host process's loop (started by the host; tests may run it themselves).
KXBEventLoop& hostEventLoop();

}  // namespace KXB
