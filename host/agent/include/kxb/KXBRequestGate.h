// Admits client requests until the host begins to shut down, and lets the shutdown wait for the
// requests already admitted. Closing the gate and waiting form one step, so no request can slip
// between "is the host still serving?" and its dispatch while the operators are being drained.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace KXB {

class KXBRequestGate {
 public:
  KXBRequestGate() = default;
  KXBRequestGate(const KXBRequestGate&) = delete;
  KXBRequestGate& operator=(const KXBRequestGate&) = delete;

  // True when the request may go on; it then counts as in flight until leave().
  bool enter();
  void leave();

  // Admits nothing more and blocks until every admitted request has left.
  void closeAndWait();

 protected:
  // The requests admitted and not yet left; protected as it is accessed in testing.
  int inFlight();

 private:
  std::mutex mutex_;
  std::condition_variable allLeft_;
  int inFlight_ = 0;     // guarded by mutex_
  bool closed_ = false;  // guarded by mutex_
};

}  // namespace KXB
