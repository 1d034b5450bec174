#include "KXBSaturatedSum.h"

#include <cmath>

#include "kxb/KXBQoS.h"

namespace KXB {

namespace {
constexpr std::int64_t kUnlimited = KXBQoS::unlimited;
}  // namespace

void addSaturated(long long& count, std::int64_t value) {
  if (value == kUnlimited || count == kUnlimited) {
    count = kUnlimited;
    return;
  }
  long long sum = 0;
  if (__builtin_add_overflow(count, value, &sum) || sum < 0) sum = kUnlimited;
  count = sum;
}

std::int64_t sumSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (a < 0 || b < 0 || a == kUnlimited || b == kUnlimited || __builtin_add_overflow(a, b, &sum)) return kUnlimited;
  return sum;
}

std::int64_t productSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (a < 0 || b < 0 || a == kUnlimited || b == kUnlimited || __builtin_mul_overflow(a, b, &product))
    return kUnlimited;
  return product;
}

std::int64_t percentSaturated(std::int64_t value, std::int64_t percent) {
  if (value == kUnlimited) return kUnlimited;
  const double result = static_cast<double>(percent) * static_cast<double>(value) / 100.0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (!std::isfinite(result) || result < 0.0 || result >= 9223372036854775808.0) return kUnlimited;
  return static_cast<std::int64_t>(result);
}

}  // namespace KXB
