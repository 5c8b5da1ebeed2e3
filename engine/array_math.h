// Element-wise math over float arrays: magnitudes of complex bins, natural logarithm and
// exponential, run by the per-bin loops chosen for the processor (engine/bin_loops.h).
//
// exp_array and log_array are within 2 units in the last place of the correctly rounded
// result for normal results (exp_array flushes results below about 1e-38 to that value
// or, below e^-104, to 0); infinities and NaN pass as the scalar functions pass them.
// magnitude() is the square root of re^2 + im^2 formed in double precision, rounded
// once to float: no overflow or underflow for any float pair.
#pragma once

#include <cmath>
#include <complex>

#include "engine/bin_loops.h"

namespace lurvanto {

inline float magnitude(float re, float im) {
    const double r = static_cast<double>(re);
    const double i = static_cast<double>(im);
    return static_cast<float>(std::sqrt(r * r + i * i));
}

inline float magnitude(const std::complex<float>& x) { return magnitude(x.real(), x.imag()); }

// out[k] = |bins[k]| for k < n, as magnitude() gives them.
inline void magnitudes_of(const std::complex<float>* bins, float* out, int n) { bin_loops().magnitudes(bins, out, n); }

// out[k] = e^in[k] for k < n (in and out may be the same array).
inline void exp_array(const float* in, float* out, int n) { bin_loops().exp(in, out, n); }

// out[k] = ln in[k] for k < n (in and out may be the same array).
inline void log_array(const float* in, float* out, int n) { bin_loops().log(in, out, n); }

}  // namespace lurvanto
