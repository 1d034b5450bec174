/*
 * Counts requests in flight; once closed it admits no more, and closeAndWait() returns when the
 * count is zero. Each successful enter() needs exactly one leave(), a refused one none.
 */
#include "kxb/KXBRequestGate.h"

namespace KXB {

bool KXBRequestGate::enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  ++inFlight_;
  return true;
}

void KXBRequestGate::leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--inFlight_ == 0 && closed_) allLeft_.notify_all();
}

int KXBRequestGate::inFlight() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

void KXBRequestGate::closeAndWait() {
  std::unique_lock<std::mutex> lock(mutex_);
  closed_ = true;
  allLeft_.wait(lock, [this] { return inFlight_ == 0; });
}

}  // namespace KXB
