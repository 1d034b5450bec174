#include "kxb/KXBSerialWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "kxb/Log2.h"

namespace KXB {

struct KXBSerialWorker::State {
  explicit State(std::string n) : name(std::move(n)) {}

  const std::string name;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<std::function<void()>> jobs;  // guarded by mutex
  bool running = false;                    // a job runs; guarded by mutex
  bool closed = false;                     // guarded by mutex
  bool threadAlive = false;                // guarded by mutex
  std::thread thread;                      // guarded by mutex
  std::thread::id threadId;                // guarded by mutex
};

namespace {

std::atomic<unsigned long> postsEver{0};

struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<KXBSerialWorker::State>> states;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: workers may end after static destruction
  return *r;
}

}  // namespace

KXBSerialWorker::KXBSerialWorker(std::string name) : state_(std::make_shared<State>(std::move(name))) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.states, [](const auto& weak) { return weak.expired(); });
  r.states.push_back(state_);
}

KXBSerialWorker::~KXBSerialWorker() { close(); }

bool KXBSerialWorker::post(std::function<void()> job) {
  const std::shared_ptr<State> s = state_;
  std::unique_lock lock(s->mutex);
  if (s->closed) return false;
  s->jobs.push_back(std::move(job));
  ++postsEver;
  if (!s->threadAlive) {
    if (s->thread.joinable()) s->thread.join();  // a thread of before a close that ended itself
    s->threadAlive = true;
    // The thread holds the state: it outlives a worker destroyed by one of its own jobs.
    s->thread = std::thread([s] {
      std::unique_lock lock(s->mutex);
      while (!s->jobs.empty()) {
        std::function<void()> next = std::move(s->jobs.front());
        s->jobs.pop_front();
        s->running = true;
        lock.unlock();
        try {
          next();
        } catch (const std::exception& e) {
          KXB_LOG2("kxbcore").put(1, "[%s] a job of %s failed: %s", __func__, s->name.c_str(), e.what());
        } catch (...) {
          KXB_LOG2("kxbcore").put(1, "[%s] a job of %s failed", __func__, s->name.c_str());
        }
        next = nullptr;  // what the job held goes before the worker counts as idle
        lock.lock();
        s->running = false;
        if (s->jobs.empty()) {
          s->changed.notify_all();
          // Stays for a moment of quiet, then ends: an idle operator holds no thread.
          if (!s->closed) s->changed.wait_for(lock, std::chrono::seconds(5), [&] { return !s->jobs.empty() || s->closed; });
        }
      }
      s->threadAlive = false;
      s->changed.notify_all();
    });
    s->threadId = s->thread.get_id();
  } else {
    s->changed.notify_all();
  }
  return true;
}

void KXBSerialWorker::close() {
  const std::shared_ptr<State> s = state_;
  std::thread thread;
  {
    std::unique_lock lock(s->mutex);
    s->closed = true;
    s->changed.notify_all();
    if (std::this_thread::get_id() == s->threadId && s->threadAlive) {
      // Called by one of the worker's own jobs: the thread drains the queue and ends.
      if (s->thread.joinable()) s->thread.detach();
      return;
    }
    s->changed.wait(lock, [&] { return !s->threadAlive; });
    thread = std::move(s->thread);
  }
  if (thread.joinable()) thread.join();
}

void KXBSerialWorker::open() {
  std::lock_guard lock(state_->mutex);
  state_->closed = false;
}

void KXBSerialWorker::waitIdle() const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->jobs.empty() && !state_->running; });
}

void KXBSerialWorker::waitAllIdle() {
  for (;;) {
    const unsigned long before = postsEver.load();
    std::vector<std::shared_ptr<State>> states;
    {
      Registry& r = registry();
      std::lock_guard lock(r.mutex);
      for (const auto& weak : r.states)
        if (auto s = weak.lock()) states.push_back(std::move(s));
    }
    for (const auto& s : states) {
      std::unique_lock lock(s->mutex);
      s->changed.wait(lock, [&] { return s->jobs.empty() && !s->running; });
    }
    if (postsEver.load() == before) return;
  }
}

}  // namespace KXB
