// KXBEventLoopView: one operator's share of an event loop. Timers and tasks go through to
// the loop, and the view remembers its timers, so close() (at the operator's disconnect)
// ends all of them at once: when close() returns, no timer or task of the view is running
// or will run, unless close() was called from one of them. Later adds and posts are
// refused, also those of a running timer of the view while close() waits for it. The loop must outlive the view.
// Thread-safety: all members are thread-safe.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kxb/KXBEventLoopPrototype.h"

namespace KXB {

class KXBEventLoopView : public KXBEventLoopPrototype {
 public:
  explicit KXBEventLoopView(KXBEventLoopPrototype& loop);
  ~KXBEventLoopView() override;
  KXBEventLoopView(const KXBEventLoopView&) = delete;
  KXBEventLoopView& operator=(const KXBEventLoopView&) = delete;

  int addHandler(const KXBTimeoutHandlerSP& handler) override;
  int delHandler(const KXBTimeoutHandlerSP& handler) override;
  bool post(std::function<void()> task) override;

  void close();
  bool isClosed() const;
  // The loop the view runs on (for what must run even after close, on the same thread).
  KXBEventLoopPrototype& loop() const noexcept { return loop_; }

 private:
  // Shared with the tasks in the loop's queue, which may outlive the view.
  struct Gate {
    std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;
    int running = 0;              // tasks of the view being run
    std::thread::id runner;       // the thread running one
  };

  KXBEventLoopPrototype& loop_;
  std::shared_ptr<Gate> gate_;
  std::mutex handlersMutex_;
  std::vector<KXBTimeoutHandlerSP> handlers_;  // guarded by handlersMutex_
};

}  // namespace KXB
