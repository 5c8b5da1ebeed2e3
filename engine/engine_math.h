// Window, interpolation and time-warp helpers shared across the engine.
#pragma once

#include <cmath>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Right half of a Blackman window of 2 * half + 1 points (not normalised): the
// centre value (1) first, falling to 0 at index half.  out gets half + 1 values.
void blackman_right_half(AlignedFloatVector& out, int half);

// Linear interpolation in v[0 .. n-1] at fractional position pos, clamped at both
// ends: positions at or below 0 give v[0], positions at or beyond n - 1 give v[n - 1].
// n must be at least 1.  A NaN position reads v[0].
inline float interp_clamped(const float* v, int n, float pos) {
    if (!(pos > 0.0f)) return v[0];
    if (pos >= static_cast<float>(n - 1)) return v[n - 1];
    const int i = static_cast<int>(pos);
    const float f = pos - static_cast<float>(i);
    return (1.0f - f) * v[i] + f * v[i + 1];
}

// Output duration produced by the first h seconds of one segment of a stretch curve.
// Over the segment (span seconds of input) the rate (input seconds per output second)
// moves linearly from ra to rb; ra and rb are positive.  Integrating 1/rate over
// [0, h] gives (h / (g - ra)) * ln(g / ra) with g the rate reached after h seconds,
// or h / ra when the two rates are practically equal.
//
// Written once for both precisions: the driver integrates in double, the transform
// engine builds its warped knot times in float.  When h is the whole segment the end
// rate is used as it stands, so both precisions evaluate the same expression.
template <class T>
T warp_segment(T span, T h, T ra, T rb) {
    const T d = rb - ra;
    if (std::abs(d) < static_cast<T>(1e-6f)) return h / ra;
    const T g = (h == span) ? rb : ra + (h / span) * d;
    return (h / (g - ra)) * std::log(g / ra);
}

}  // namespace lurvanto
