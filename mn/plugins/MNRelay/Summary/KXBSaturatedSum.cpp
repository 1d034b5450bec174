/*
 * Computes amounts that stick at unlimited: once an operand amount is that marker the result is
 * too, so calls can be chained without testing in between.
 */
#include "KXBSaturatedSum.h"

#include <cmath>

#include "kxb/KXBQoS.h"

namespace KXB {

void addSaturated(long long& count, std::int64_t value) {
  if (value == KXBQoS::unlimited || count == KXBQoS::unlimited) {
    count = KXBQoS::unlimited;
    return;
  }
  long long sum = 0;
  // A negative sum counts as not fitting: 5 plus -7 gives -2 and is stored as unlimited.
  if (__builtin_add_overflow(count, value, &sum) || sum < 0) sum = KXBQoS::unlimited;
  count = sum;
}

std::int64_t sumSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (a < 0 || b < 0 || a == KXBQoS::unlimited || b == KXBQoS::unlimited || __builtin_add_overflow(a, b, &sum)) return KXBQoS::unlimited;
  return sum;
}

std::int64_t productSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  // The markers are tested before the multiplication, so 0 times unlimited is unlimited, not 0.
  if (a < 0 || b < 0 || a == KXBQoS::unlimited || b == KXBQoS::unlimited || __builtin_mul_overflow(a, b, &product))
    return KXBQoS::unlimited;
  return product;
}

std::int64_t percentSaturated(std::int64_t value, std::int64_t percent) {
  if (value == KXBQoS::unlimited) return KXBQoS::unlimited;
  // Doubles keep the product from overflowing an integer; 50 percent of 5 is 2.5, returned as 2.
  const double result = static_cast<double>(percent) * static_cast<double>(value) / 100.0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (!std::isfinite(result) || result < 0.0 || result >= 9223372036854775808.0) return KXBQoS::unlimited;
  return static_cast<std::int64_t>(result);
}

}  // namespace KXB
