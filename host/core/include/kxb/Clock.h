// The one clock that all scheduling code reads. In production it is the system clock;
// tests set it (setOverride, advance) to drive timers without sleeping. Times are UTC.
// Thread-safe: the override is a pair of atomics; readers never block.
#pragma once

#include <chrono>

namespace KXB::Clock {

using clock = std::chrono::system_clock;
using time_point = clock::time_point;
using duration = clock::duration;

time_point now() noexcept;

// From now on now() returns this time until advanced, set again or cleared.
void setOverride(time_point time) noexcept;
// Moves an overridden clock forward (starts the override at the system time if none).
void advance(duration step) noexcept;
void clearOverride() noexcept;
bool isOverridden() noexcept;

}  // namespace KXB::Clock
