#include "kxb/Debug.h"

#include <atomic>

#include "kxb/Log2.h"

namespace KXB {

namespace {

// The default handler has nothing left to do: the failure is logged and counted, and
// the caller carries on with its own error path. Ending the process here would let bad
// data from a client or the database take the host down.
void defaultAbortHandler(const char*, const char*, int, const char*, const char*) {}

std::atomic<AbortHandler> currentHandler{&defaultAbortHandler};
std::atomic<unsigned long> failedChecks{0};

}  // namespace

void abort(const char* component, const char* file, int line, const char* function, const char* signature) {
  failedChecks.fetch_add(1, std::memory_order_relaxed);
  Log2(component, file, line, function, signature)
      .put(Log2::Error, "check failed in %s", signature != nullptr ? signature : "?");
  currentHandler.load(std::memory_order_acquire)(component, file, line, function, signature);
}

AbortHandler setAbortHandler(AbortHandler handler) noexcept {
  return currentHandler.exchange(handler != nullptr ? handler : &defaultAbortHandler, std::memory_order_acq_rel);
}

unsigned long failedCheckCount() noexcept { return failedChecks.load(std::memory_order_relaxed); }

}  // namespace KXB
