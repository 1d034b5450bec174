#include "KXBInFlightRequests.h"

#include <condition_variable>
#include <mutex>

namespace KXB::inflight {
namespace {

// Leaked on purpose: requests may still finish while other libraries' statics are being
// destroyed at exit.
struct State {
  std::mutex mutex;
  std::condition_variable idle;
  long count = 0;
};
State& state() {
  static State* s = new State;
  return *s;
}

}  // namespace

void started() noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  ++s.count;
}

void finished() noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (--s.count == 0) s.idle.notify_all();
}

void waitIdle() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  s.idle.wait(lock, [&] { return s.count == 0; });
}

}  // namespace KXB::inflight
