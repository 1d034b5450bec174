#include "kxb/KXBAccesserPrototype.h"

#include <algorithm>
#include <exception>
#include <shared_mutex>
#include <system_error>

#include "kxb/KXBOpFactory.h"
#include "kxb/Log2.h"

namespace KXB {

KXBAccesserPrototype::KXBAccesserPrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory,
                                           unsigned minWorkers, unsigned maxWorkers, unsigned growBy)
    : op_(std::move(op)),
      factory_(std::move(factory)),
      minWorkers_(std::min(minWorkers, maxWorkers)),
      maxWorkers_(maxWorkers),
      growBy_(growBy) {}

KXBAccesserPrototype::~KXBAccesserPrototype() { stop(); }

KXBAccesserSinglePrototype::KXBAccesserSinglePrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory)
    : KXBAccesserPrototype(std::move(op), std::move(factory), 1, 1, 1) {}

namespace {
unsigned atLeastOne(int n) { return n < 1 ? 1u : static_cast<unsigned>(n); }
}  // namespace

KXBAccesserPoolPrototype::KXBAccesserPoolPrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory,
                                                   int minWorkers, int maxWorkers, int growBy)
    : KXBAccesserPrototype(std::move(op), std::move(factory), atLeastOne(minWorkers), atLeastOne(maxWorkers),
                           atLeastOne(growBy)) {}

std::size_t KXBAccesserPrototype::workerCount() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void KXBAccesserPrototype::submit(KXBPendingRequest request) {
  const char* refusal = "the operator is shutting down";
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(request));
      if (idle_ < queue_.size()) growLocked();
      if (!workers_.empty()) {
        wake_.notify_one();
        return;
      }
      // Not one worker could be started: nobody would ever take the request.
      request = std::move(queue_.back());
      queue_.pop_back();
      refusal = "the operator has no worker thread";
    }
  }
  request.answerError(1, refusal);
}

void KXBAccesserPrototype::growLocked() {
  const std::size_t have = workers_.size();
  if (have >= maxWorkers_) return;
  const std::size_t want = have == 0 ? minWorkers_ : std::min<std::size_t>(have + growBy_, maxWorkers_);
  // A worker counts as idle from its start, not from its first wait: requests that arrive
  // while the new workers are still starting are theirs, and must not grow the pool again.
  for (std::size_t i = have; i < want; ++i) {
    try {
      workers_.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error& e) {
      // Out of threads: the workers there are serve the queue; the host must not end.
      KXB_LOG2("kxbcontrol").put(1, "[%s] cannot start a worker: %s", op_->getID().c_str(), e.what());
      return;
    }
    ++idle_;
  }
}

void KXBAccesserPrototype::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    KXBPendingRequest request = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lock.unlock();
    run(request);
    lock.lock();
    ++idle_;
  }
}

void KXBAccesserPrototype::run(KXBPendingRequest& request) {
  KXBRequestScope scope(request);
  try {
    std::shared_lock configuration(op_->configurationLock());
    // No handle to this accesser goes along: it may already be on its way to deletion
    // (its destructor joins this worker), and a fresh handle would delete it twice.
    // Operators reach their accesser through their own handle.
    op_->handleIncoming(request);
  } catch (const std::exception& e) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] request failed: %s", op_->getID().c_str(), e.what());
    request.answerError(1, e.what());
  } catch (...) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] request failed with an unknown exception", op_->getID().c_str());
    request.answerError(1, "the operator failed");
  }
  if (!request.answered()) request.answerError(1, "the operator gave no answer");
}

void KXBAccesserPrototype::stop() {
  std::deque<KXBPendingRequest> dropped;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    workers.swap(workers_);
    wake_.notify_all();
  }
  for (KXBPendingRequest& request : dropped) request.answerError(1, "the operator is shutting down");
  for (std::thread& worker : workers) worker.join();
  // Workers are gone: nothing can touch op_ or factory_ any more.
  op_.reset();
  factory_.reset();
}

}  // namespace KXB
