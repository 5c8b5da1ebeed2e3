// Small numeric helpers shared across the engine.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace lurvanto {

// Truncation toward zero of a float or double into int, saturating at the int
// limits instead of invoking undefined behaviour; NaN gives 0.
template <typename F>
inline int saturating_trunc(F x) {
    if (!(x == x)) return 0;
    if (x >= static_cast<F>(2147483648.0)) return INT_MAX;
    if (x <= static_cast<F>(-2147483648.0)) return INT_MIN;
    return static_cast<int>(x);
}

// The same into a 64-bit integer.
template <typename F>
inline std::int64_t saturating_trunc64(F x) {
    if (!(x == x)) return 0;
    if (x >= static_cast<F>(9223372036854775808.0)) return INT64_MAX;
    if (x <= static_cast<F>(-9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}

// A 64-bit count narrowed to int, saturating at the int limits.
inline int saturating_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// True when n is a positive power of two.
inline bool is_power_of_two(std::int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The value of rank n/2 (integer division, 0-based) in ascending order of the
// n values, found by partial selection; for an even n the upper of the two
// middle values.  Reorders `values`.  n must be at least 1.
inline float upper_median(float* values, int n) {
    float* mid = values + n / 2;
    std::nth_element(values, mid, values + n);
    return *mid;
}

}  // namespace lurvanto
