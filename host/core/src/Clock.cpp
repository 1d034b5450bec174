/*
 * Supplies the current time, either from the real clock or from a process-wide override that
 * stands still until it is set or advanced. Two atomics hold the override, and the flag decides
 * whether the ticks count.
 */
#include "kxb/Clock.h"

#include <atomic>
#include <cstdint>

namespace KXB::Clock {

namespace {
// Nanoseconds since the epoch; meaningful only while overridden is true.
std::atomic<std::int64_t> overrideTicks{0};
std::atomic<bool> overridden{false};
}  // namespace

time_point now() noexcept {
  if (overridden.load(std::memory_order_acquire))
    return time_point(std::chrono::duration_cast<duration>(
        std::chrono::nanoseconds(overrideTicks.load(std::memory_order_acquire))));
  return clock::now();
}

void setOverride(time_point time) noexcept {
  overrideTicks.store(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count(),
                      std::memory_order_release);
  // Stored after the ticks: a reader that sees the flag through its acquire load also sees the
  // time stored before it.
  overridden.store(true, std::memory_order_release);
}

void advance(duration step) noexcept {
  // Without an override, stepping starts from the real time and freezes the clock there.
  if (!overridden.load(std::memory_order_acquire)) setOverride(clock::now());
  overrideTicks.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(step).count(),
                          std::memory_order_acq_rel);
}

void clearOverride() noexcept { overridden.store(false, std::memory_order_release); }

bool isOverridden() noexcept { return overridden.load(std::memory_order_acquire); }

}  // namespace KXB::Clock
