/*
 * Evaluates curves over time: linear interpolation of a control curve, a step lookup of the
 * playback rate, and the integral that turns input time into output time. The two lookups walk
 * forward from a cursor kept between calls, so they expect times that do not go back. Lengths are
 * checked on install and in the integral; curve_value_at relies on the former.
 */
#include "engine/time_map.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/engine_math.h"

namespace lurvanto {

void check_curve_lengths(std::string_view name, int time_count, int value_count) {
    if (time_count < 1) {
        throw std::invalid_argument("control curve '" + std::string(name) + "' has no knot time");
    }
    if (value_count < time_count) {
        throw std::invalid_argument("control curve '" + std::string(name) + "' has " +
                                    std::to_string(value_count) + " values for " +
                                    std::to_string(time_count) + " knot times");
    }
}

void TimeCurve::install(const AlignedFloatVector& t, const AlignedFloatVector& v, std::string_view name) {
    check_curve_lengths(name, t.length, v.length);
    // Reached only after the check, so a throw leaves the previous curve in place. Only addresses
    // are kept: both vectors must outlive their use here.
    times = &t;
    values = &v;
    cursor = 0;
}

float curve_value_at(TimeCurve& curve, double t, bool update_cursor) {
    const float* ts = curve.times->data;
    const float* vs = curve.values->data;
    const int n = curve.times->length;
    const int last_value = curve.values->length - 1;
    int i = curve.cursor;

    if (i == 0 && t <= static_cast<double>(ts[0])) return vs[0];
    if (t >= static_cast<double>(ts[n - 1])) return vs[last_value];
    while (i + 1 < n - 1 && t > static_cast<double>(ts[i + 1])) ++i;
    if (i >= n - 1) {
        if (update_cursor) curve.cursor = i;
        return vs[last_value];
    }
    // The walk steps over repeated knots, which would give a zero span: with knots 0, 1, 1, 2 and
    // t = 1.5 it goes from segment 0 to 2, where frac is 0.5.
    const double span = static_cast<double>(ts[i + 1] - ts[i]);
    const float frac = static_cast<float>((t - static_cast<double>(ts[i])) / span);
    if (update_cursor) curve.cursor = i;
    return (1.0f - frac) * vs[i] + frac * vs[i + 1];
}

float TimeMap::rate_at(double t, bool consume) {
    const int n = size();
    int k = cursor;

    if (k == 0 && t <= static_cast<double>(output_times[0])) return rates[0];
    if (t >= static_cast<double>(output_times[n - 1])) return rates[n - 1];
    while (k + 1 < n - 1 && t >= static_cast<double>(output_times[k + 1])) ++k;
    if (k < n - 1) {
        const float r = rates[k];
        if (consume) {
            // Knot k becomes the front, hence cursor 0 below; all three deques are cut alike
            // because one index serves them.
            input_times.erase(input_times.begin(), input_times.begin() + k);
            output_times.erase(output_times.begin(), output_times.begin() + k);
            rates.erase(rates.begin(), rates.begin() + k);
            cursor = 0;
        }
        return r;
    }
    if (consume) cursor = k;
    return rates[n - 1];
}

double time_warp_integral(const AlignedFloatVector& times, const AlignedFloatVector& values, double T) {
    const int n = times.length;
    if (n == 0 || T <= 0.0) return T;
    check_curve_lengths("tsfs", n, values.length);

    double sum = 0.0;
    const double t0 = times.data[0];
    if (t0 > 0.0) {
        const double m = std::min(T, t0);
        sum = m / static_cast<double>(stretch_rate(values.data[0]));
        if (m >= T) return sum;
    }
    for (int i = 1; i < n; ++i) {
        const double ta = times.data[i - 1];
        const double tb = times.data[i];
        const double m = std::min(T, tb);
        const double h = m - ta;
        if (h <= 0.0) continue;  // repeated knot time: nothing to integrate here
        const double ra = stretch_rate(values.data[i - 1]);
        const double rb = stretch_rate(values.data[i]);
        sum += warp_segment<double>(tb - ta, h, ra, rb);
        if (m >= T) return sum;
    }
    const double tl = times.data[n - 1];
    // One knot at 1 s with value 1 has rate 0.5: T = 3 gives 1 / 0.5 = 2 before it and 2 / 0.5 = 4
    // here, 6 in all.
    if (T > tl) sum += (T - tl) / static_cast<double>(stretch_rate(values.data[values.length - 1]));
    return sum;
}

}  // namespace lurvanto
