// Saturating arithmetic of the summary's amounts: KXBQoS::unlimited is a value of its own
// ("no limit"), and any sum or product that would not fit becomes it. Everything is
// checked before it is computed, so no signed overflow and no out-of-range conversion of a
// double ever happens.
#pragma once

#include <cstdint>

namespace KXB {

// count += value, saturating: an unlimited value, an unlimited count, a negative result or
// an overflow leave the count unlimited.
void addSaturated(long long& count, std::int64_t value);
// a + b and a * b for amounts (never negative); unlimited when either is unlimited, when
// either is negative or when the result does not fit.
std::int64_t sumSaturated(std::int64_t a, std::int64_t b);
std::int64_t productSaturated(std::int64_t a, std::int64_t b);
// value * percent / 100, computed in floating point and truncated toward zero; a result
// that is not finite, is negative or does not fit in 64 bits is unlimited.
std::int64_t percentSaturated(std::int64_t value, std::int64_t percent);

}  // namespace KXB
