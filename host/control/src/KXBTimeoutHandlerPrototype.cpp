/*
 * Works out when a timer handler is next due, in whole seconds of Clock: at the given start, or
 * one interval from now when start is 0.
 */
#include "kxb/KXBTimeoutHandlerPrototype.h"

#include <chrono>

#include "kxb/Clock.h"

namespace KXB {

KXBTimeoutHandlerPrototype::~KXBTimeoutHandlerPrototype() = default;

std::time_t clockSeconds() noexcept {
  return static_cast<std::time_t>(
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count());
}

void KXBTimeoutHandlerPrototype::set(long newInterval, long start) {
  interval = static_cast<unsigned>(newInterval);
  if (start != 0) {
    startTime = start;
    nextTime = static_cast<std::time_t>(start);
  } else {
    nextTime = clockSeconds() + static_cast<std::time_t>(newInterval);
  }
}

}  // namespace KXB
