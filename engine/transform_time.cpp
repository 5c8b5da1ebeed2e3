// Transform engine, time decisions: the duration changes by dropping frames (shorter) or
// synthesizing an input frame again without advancing (longer).  The local amount comes
// from the playback-speed knots or from the stretch curve; the flush sets the output
// length the time change predicts.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/engine_math.h"
#include "engine/numeric.h"
#include "engine/transform_engine.h"

namespace lurvanto {

void TransformEngine::append_time_knot(float rate) {
    std::lock_guard<std::mutex> lock(time_.mutex);
    TimeMap& map = time_.time_map;
    if (map.size() == 0) {
        map.input_times.push_back(0.0f);
        map.output_times.push_back(0.0f);
        map.rates.push_back(rate);
        return;
    }
    const float t_in = static_cast<float>(frame_input_pos) / fs;
    const float t_out = (t_in - map.input_times.back()) / map.rates.back() + map.output_times.back();
    map.input_times.push_back(t_in);
    map.output_times.push_back(t_out);
    map.rates.push_back(rate);
}

// Stretch value b at output time t: from the playback rate r (b = 1/r - 1 when slowing
// down, 1 - r when speeding up), replaced by the stretch curve's value when installed.
double TransformEngine::stretch_value_at(double t) {
    double b = 0.0;
    if (time_.time_map.size() > 0) {
        const float r = time_.time_map.rate_at(t, true);
        const float q = 1.0f / r;
        if (q > 1.0f)
            b = static_cast<double>(q - 1.0f);
        else if (q < 1.0f)
            b = static_cast<double>(-((1.0f / q) - 1.0f));
    }
    if (curves_.tsfs_curve.installed()) b = static_cast<double>(curve_value_at(curves_.tsfs_curve, t, true));
    return b;
}

bool TransformEngine::should_synthesize(FrameInfo& info) {
    const double t = static_cast<double>(static_cast<float>(info.output_position) / fs);
    const double b = stretch_value_at(t);
    if (b < 0.0) {
        const double s = time_.stretch_accumulator + b;
        if (s < -1.0) {
            time_.stretch_accumulator += 1.0;
            return false;
        }
        time_.stretch_accumulator = s;
    }
    return true;
}

bool TransformEngine::should_advance(FrameInfo& info) {
    const double t = static_cast<double>(static_cast<float>(info.output_position) / fs);
    const double b = stretch_value_at(t);
    if (b > 0.0) {
        if (time_.stretch_accumulator >= 1.0) {
            time_.stretch_accumulator -= 1.0;
            return false;
        }
        time_.stretch_accumulator += b;
    }
    return true;
}

int TransformEngine::input_room() {
    std::lock_guard<std::mutex> lock(time_.mutex);
    int room = output.capacity - output.count;
    room -= room % hop;
    if (room <= 0) return 0;
    if (!curves_.tsfs_curve.installed() && time_.time_map.size() == 0) return room;
    const double t = static_cast<double>(static_cast<float>(frame_output_pos) / fs);
    float r;
    if (curves_.tsfs_curve.installed()) {
        TimeCurve probe = curves_.tsfs_curve;
        r = stretch_rate(curve_value_at(probe, t, false));
    } else {
        r = time_.time_map.rate_at(t, false);
    }
    const float q = 1.0f / r;
    if (!(q > 1.0f)) return room;
    room = saturating_trunc(std::floor(static_cast<float>(room) / q));
    room -= room % hop;
    return room >= 1 ? room : 0;
}

void TransformEngine::install_curves(const AlignedFloatVector& tsfs_ts, const AlignedFloatVector& tsfs_vs,
                                     const AlignedFloatVector& psfs_ts, const AlignedFloatVector& psfs_vs,
                                     const AlignedFloatVector& set_f0s_ts, const AlignedFloatVector& set_f0s_vs) {
    Curves& c = curves_;
    c.tsfs_curve.uninstall();
    c.psf_curve.uninstall();
    c.set_f0_curve.uninstall();
    if (tsfs_vs.length >= 1) {
        copy_vector(c.tsfs_values, tsfs_vs);
        copy_vector(c.tsfs_times, tsfs_ts);
        const int n = tsfs_ts.length;
        c.tsfs_warped_times.resize_with_length(n);
        if (n >= 1) {
            // Output-axis time of each knot: the single-precision time-warp integral.
            const float* t = c.tsfs_times.data;
            const float* v = c.tsfs_values.data;
            check_curve_lengths("tsfs", n, c.tsfs_values.length);
            float* w = c.tsfs_warped_times.data;
            w[0] = t[0] == 0.0f ? 0.0f : t[0] / stretch_rate(v[0]);
            for (int i = 1; i < n; ++i) {
                const float dt = t[i] - t[i - 1];
                w[i] = w[i - 1] + warp_segment<float>(dt, dt, stretch_rate(v[i - 1]), stretch_rate(v[i]));
            }
            c.tsfs_curve.install(c.tsfs_warped_times, c.tsfs_values, "tsfs");
        }
    }
    // The pitch-factor curve, or else the target-f0 curve, on the stretch curve's
    // output-axis knot times when there is one, on its own knot times otherwise.
    const bool warped = tsfs_vs.length >= 1;
    if (psfs_vs.length >= 1) {
        copy_vector(c.psf_curve_times, warped ? c.tsfs_warped_times : psfs_ts);
        copy_vector(c.psf_curve_values, psfs_vs);
        c.psf_curve.install(c.psf_curve_times, c.psf_curve_values, "psfs");
    } else if (set_f0s_vs.length >= 1) {
        copy_vector(c.set_f0_curve_times, warped ? c.tsfs_warped_times : set_f0s_ts);
        copy_vector(c.set_f0_curve_values, set_f0s_vs);
        c.set_f0_curve.install(c.set_f0_curve_times, c.set_f0_curve_values, "set_f0s");
    }
}

int TransformEngine::flush(int max_samples, SignalRingBuffer* out) {
    const TimeMap& map = time_.time_map;
    const Curves& c = curves_;
    if (frame_info.finished) return 0;
    const double T = static_cast<double>(static_cast<float>(total_input) / fs);
    if (map.size() > 0) {
        const double last_in = map.input_times.back();
        const double last_rate = map.rates.back();
        double e = map.output_times.back();
        if (T > last_in && last_rate > 0.0)
            e = static_cast<double>(static_cast<float>((static_cast<float>(T) - map.input_times.back()) /
                                                           map.rates.back() +
                                                       map.output_times.back()));
        max_output = saturating_trunc64(std::round(static_cast<double>(fs) * e));
    }
    if (c.tsfs_curve.installed() && c.tsfs_times.length >= 1)
        max_output = saturating_trunc64(std::round(time_warp_integral(c.tsfs_times, c.tsfs_values, T) * fs));
    if (total_input == 0 && (map.size() > 0 || (c.tsfs_curve.installed() && c.tsfs_times.length >= 1))) {
        // No input, no output: flushing would only repeat frames that nobody reads, as
        // many as the playback rate slows the (empty) input down.
        frame_info.finished = true;
        input.clear();
        return 0;
    }
    if (max_output > 0 && !frame_info.flush_started) {
        // Output sample j is complete once the frame standing half a window later has been
        // synthesized.  Where frames are dropped, that frame lies further on in the input
        // (by the shortening factor), beyond the buffered samples: the flush pads zeros
        // until the output reaches max_output.  The padding covers the half window at the
        // strongest shortening the controls ask for (at most 64-fold).
        float s_min = 1.0f;
        if (map.size() > 0 && map.rates.back() > 0.0f) s_min = std::min(s_min, 1.0f / map.rates.back());
        if (c.tsfs_curve.installed())
            for (int i = 0; i < c.tsfs_values.length; ++i)
                s_min = std::min(s_min, stretch_factor(c.tsfs_values.data[i]));
        s_min = std::max(s_min, 1.0f / 64.0f);
        const double pad = std::ceil(static_cast<double>(window.length + hop) / s_min);
        flush_padding = static_cast<int>(std::min(pad, 1.0e9));
    }
    return OlaEngine::flush(max_samples, out);
}

}  // namespace lurvanto
