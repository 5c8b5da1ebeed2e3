// Element-wise math over float arrays, written as plain branch-free loops that the
// compiler turns into vector code: magnitudes of complex bins, natural logarithm and
// exponential.
//
// exp_array and log_array are within 2 units in the last place of the correctly rounded
// result for normal results (exp_array flushes results below about 1e-38 to that value
// or, below e^-104, to 0); infinities and NaN pass as the scalar functions pass them.  magnitude() is the square root of re^2 + im^2 formed in double precision,
// rounded once to float: no overflow or underflow for any float pair.
#pragma once

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

namespace lurvanto {

inline float magnitude(float re, float im) {
    const double r = static_cast<double>(re);
    const double i = static_cast<double>(im);
    return static_cast<float>(std::sqrt(r * r + i * i));
}

inline float magnitude(const std::complex<float>& x) { return magnitude(x.real(), x.imag()); }

// out[k] = |bins[k]| for k < n.
inline void magnitudes_of(const std::complex<float>* bins, float* out, int n) {
    const float* x = reinterpret_cast<const float*>(bins);
    for (int k = 0; k < n; ++k) out[k] = magnitude(x[2 * k], x[2 * k + 1]);
}

namespace array_math_detail {

// e^x for one value; the loops below inline it.
inline float exp_one(float x) {
    constexpr float LOG2E = 1.44269504088896341f;
    constexpr float LN2_HI = 0.693359375f;
    constexpr float LN2_LO = -2.12194440e-4f;
    constexpr float SHIFTER = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    const float xc = x > 88.72283f ? 88.72283f : (x < -87.33f ? -87.33f : x);
    const float t = xc * LOG2E + SHIFTER;
    const float kf = t - SHIFTER;
    const std::int32_t k = std::bit_cast<std::int32_t>(t) - std::bit_cast<std::int32_t>(SHIFTER);
    const float r = (xc - kf * LN2_HI) - kf * LN2_LO;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * (r * r) + r + 1.0f;
    // 2^k in two steps at the top of the range, where 2^128 is not a float.
    const std::int32_t k1 = k > 127 ? k - 1 : k;
    float y = p * std::bit_cast<float>((k1 + 127) << 23);
    y = k > 127 ? y * 2.0f : y;
    // Beyond the clamps: +inf above the float range, 0 far below it, NaN stays NaN.
    y = x > 88.72283935546875f ? INFINITY : y;
    y = x < -103.97207708f ? 0.0f : y;
    y = x != x ? x : y;
    return y;
}

// ln x for one value; x <= 0 gives NaN (-inf at 0), +inf and NaN pass through.
inline float log_one(float x) {
    constexpr float SQRT_HALF = 0.707106781186547524f;
    // Subnormal inputs are scaled into the normal range first.
    const bool tiny = x < 1.17549435e-38f;
    const float xs = tiny ? x * 16777216.0f : x;
    const std::int32_t bits = std::bit_cast<std::int32_t>(xs);
    std::int32_t e = ((bits >> 23) & 0xff) - 126;
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f000000);  // in [0.5, 1)
    const bool low = m < SQRT_HALF;
    e = low ? e - 1 : e;
    m = low ? m + m : m;
    const float f = m - 1.0f;
    const float ef = static_cast<float>(e) - (tiny ? 24.0f : 0.0f);
    const float z = f * f;
    float p = 7.0376836292e-2f;
    p = p * f - 1.1514610310e-1f;
    p = p * f + 1.1676998740e-1f;
    p = p * f - 1.2420140846e-1f;
    p = p * f + 1.4249322787e-1f;
    p = p * f - 1.6668057665e-1f;
    p = p * f + 2.0000714765e-1f;
    p = p * f - 2.4999993993e-1f;
    p = p * f + 3.3333331174e-1f;
    float y = p * f * z;
    y = y + ef * -2.12194440e-4f;
    y = y - 0.5f * z;
    float r = f + y;
    r = r + ef * 0.693359375f;
    r = x == INFINITY ? x : r;
    r = x == 0.0f ? -INFINITY : r;
    r = (x < 0.0f || x != x) ? NAN : r;
    return r;
}

}  // namespace array_math_detail

// out[k] = e^in[k] for k < n (in and out may be the same array).
inline void exp_array(const float* in, float* out, int n) {
    for (int k = 0; k < n; ++k) out[k] = array_math_detail::exp_one(in[k]);
}

// out[k] = ln in[k] for k < n (in and out may be the same array).
inline void log_array(const float* in, float* out, int n) {
    for (int k = 0; k < n; ++k) out[k] = array_math_detail::log_one(in[k]);
}

}  // namespace lurvanto
