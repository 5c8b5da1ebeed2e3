// Stretch values, control curves, the playback-speed map and the time-warp integral.
//
// All times are in seconds.  Curve data are single precision; comparisons with a
// requested time and the time-warp integral are formed in double precision.
#pragma once

#include <deque>
#include <string_view>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Stretch factor s(v) of a stretch value v: output duration per input duration.
// 1 + v for v > 0, 1 / (1 - v) for v < 0, 1 for v = 0.
inline float stretch_factor(float v) {
    if (v > 0.0f) return 1.0f + v;
    if (v < 0.0f) return 1.0f / (1.0f - v);
    return 1.0f;
}

// Rate of a stretch value: input seconds per output second, 1 / s(v).
inline float stretch_rate(float v) { return 1.0f / stretch_factor(v); }

// Refuses a control curve that has no knot time or fewer values than the knot times
// it is read at (std::invalid_argument naming the curve).
void check_curve_lengths(std::string_view name, int time_count, int value_count);

// A control curve: a view of knot times (ascending) and the values at those knots.
// It owns nothing.  The cursor is the segment last used and only moves forward.
struct TimeCurve {
    const AlignedFloatVector* times = nullptr;
    const AlignedFloatVector* values = nullptr;
    int cursor = 0;

    // Installed when it has a values vector holding at least one value.
    bool installed() const { return values != nullptr && values->length >= 1; }

    // Points the curve at times and values with cursor 0, after check_curve_lengths.
    void install(const AlignedFloatVector& t, const AlignedFloatVector& v, std::string_view name);

    // Null references, cursor 0.
    void uninstall() {
        times = nullptr;
        values = nullptr;
        cursor = 0;
    }
};

// Value of an installed curve at time t, by linear interpolation between knots; the
// first value before the first knot, the last value at and after the last knot.
// With update_cursor the segment found is kept for the next read.  A time earlier
// than the cursor's segment is extrapolated linearly from that segment.
float curve_value_at(TimeCurve& curve, double t, bool update_cursor);

// Playback-speed knots looked up as a step function of the output time.  Knot k maps
// an input time t_in at or after input_times[k] to
// (t_in - input_times[k]) / rates[k] + output_times[k].
struct TimeMap {
    int cursor = 0;
    std::deque<float> input_times;
    std::deque<float> output_times;
    std::deque<float> rates;

    int size() const { return static_cast<int>(rates.size()); }

    // Rate in force at output time t: that of the last knot whose output time is at or
    // before t, the first rate before the first knot.  With consume, the knots behind
    // the one found are removed (the last knot is never removed).  The map must hold
    // at least one knot.
    float rate_at(double t, bool consume);
};

// Output time reached at input time T when the local stretch factor follows the curve
// (times, values): between knots the rate 1/s varies linearly with input time, before
// the first knot and after the last it is constant.  Segments of zero length (a
// repeated knot time, as in a step) contribute nothing and do not end the integral.
// Knot times with fewer values throw std::invalid_argument (check_curve_lengths).
double time_warp_integral(const AlignedFloatVector& times, const AlignedFloatVector& values, double T);

}  // namespace lurvanto
