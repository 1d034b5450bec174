// KXBAccesserPrototype: the queue and worker threads through which requests reach one
// operator instance. Workers start with the first request (minWorkers of them), and
// when a request finds every worker busy the pool grows by growBy, up to maxWorkers;
// workers then stay until stop(). The single accesser is the pool of exactly one worker,
// so its operator's handlers run one at a time in arrival order.
//
// Lifetime: the accesser holds its operator and factory; the operator holds the accesser.
// stop() answers every queued request with an error, joins the workers and drops both
// handles, which breaks the cycle. The destructor stops too, but it cannot run while the
// cycle stands, so the registry always calls stop() explicitly.
//
// Thread-safety: submit() from any thread; stop() from any thread except the accesser's
// own workers (it joins them).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBOperatorPrototype.h"
#include "kxb/KXBPendingRequest.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBOpFactory;

class KXBAccesserPrototype : public virtual KXBRefCounter {
 public:
  ~KXBAccesserPrototype() override;
  KXBAccesserPrototype(const KXBAccesserPrototype&) = delete;
  KXBAccesserPrototype& operator=(const KXBAccesserPrototype&) = delete;

  // Queues the request for a worker; after stop() it is answered with an error at once.
  void submit(KXBPendingRequest request);

  // Answers queued requests with an error, waits for running ones and joins the workers.
  // Idempotent.
  void stop();

  std::size_t workerCount() const;

 protected:
  KXBAccesserPrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory, unsigned minWorkers,
                       unsigned maxWorkers, unsigned growBy);

 private:
  void workerLoop();
  void run(KXBPendingRequest& request);
  // REQUIRES: mutex_ held.
  void growLocked();

  KXBOperatorHandle op_;                          // null after stop()
  boost::intrusive_ptr<KXBOpFactory> factory_;    // keeps the factory while workers run
  const unsigned minWorkers_, maxWorkers_, growBy_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<KXBPendingRequest> queue_;  // guarded by mutex_
  std::vector<std::thread> workers_;     // guarded by mutex_
  unsigned idle_ = 0;                    // workers not running a request (starting ones too); guarded by mutex_
  bool stopping_ = false;                // guarded by mutex_
};

using KXBAccesserHandle = boost::intrusive_ptr<KXBAccesserPrototype>;

// One worker: requests run one at a time, in arrival order.
class KXBAccesserSinglePrototype : public KXBAccesserPrototype {
 public:
  KXBAccesserSinglePrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory);
};

// A pool of workers: requests of one operator run concurrently.
class KXBAccesserPoolPrototype : public KXBAccesserPrototype {
 public:
  KXBAccesserPoolPrototype(KXBOperatorHandle op, boost::intrusive_ptr<KXBOpFactory> factory, int minWorkers,
                           int maxWorkers, int growBy);
};

}  // namespace KXB
