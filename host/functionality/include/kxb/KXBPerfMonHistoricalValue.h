// KXBPerfMonHistoricalValue: what a node's performance monitor reports for one node or
// environment over one interval: the interval's start and end (seconds since the epoch)
// and fourteen values. What each value measures is the monitor's; the history stores
// them by index. Plain value.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>

namespace KXB {

class KXBPerfMonHistoricalValue {
 public:
  static constexpr std::size_t kValues = 14;

  KXBPerfMonHistoricalValue() = default;
  KXBPerfMonHistoricalValue(std::time_t start, std::time_t end, const std::array<double, kValues>& values) noexcept
      : start(start), end(end), values(values) {}

  // Value index. An index of kValues or more fails a check and gives 0: a caller asking
  // for it has a bug, but a sample from another node must not take the host down.
  double get(std::size_t index) const;
  // end - start, in seconds.
  std::time_t getIntervalLength() const noexcept { return end - start; }

  std::time_t start = 0;
  std::time_t end = 0;
  std::array<double, kValues> values{};
};

}  // namespace KXB
