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
    std::lock_guard<std::mutex> lock(mutex);
    if (time_map.size() == 0) {
        time_map.input_times.push_back(0.0f);
        time_map.output_times.push_back(0.0f);
        time_map.rates.push_back(rate);
        return;
    }
    const float t_in = static_cast<float>(frame_input_pos) / fs;
    const float t_out = (t_in - time_map.input_times.back()) / time_map.rates.back() + time_map.output_times.back();
    time_map.input_times.push_back(t_in);
    time_map.output_times.push_back(t_out);
    time_map.rates.push_back(rate);
}

// Stretch value b at output time t: from the playback rate r (b = 1/r - 1 when slowing
// down, 1 - r when speeding up), replaced by the stretch curve's value when installed.
double TransformEngine::stretch_value_at(double t) {
    double b = 0.0;
    if (time_map.size() > 0) {
        const float r = time_map.rate_at(t, true);
        const float q = 1.0f / r;
        if (q > 1.0f)
            b = static_cast<double>(q - 1.0f);
        else if (q < 1.0f)
            b = static_cast<double>(-((1.0f / q) - 1.0f));
    }
    if (tsfs_curve.installed()) b = static_cast<double>(curve_value_at(tsfs_curve, t, true));
    return b;
}

bool TransformEngine::should_synthesize(FrameInfo& info) {
    const double t = static_cast<double>(static_cast<float>(info.output_position) / fs);
    const double b = stretch_value_at(t);
    if (b < 0.0) {
        const double s = stretch_accumulator + b;
        if (s < -1.0) {
            stretch_accumulator += 1.0;
            return false;
        }
        stretch_accumulator = s;
    }
    return true;
}

bool TransformEngine::should_advance(FrameInfo& info) {
    const double t = static_cast<double>(static_cast<float>(info.output_position) / fs);
    const double b = stretch_value_at(t);
    if (b > 0.0) {
        if (stretch_accumulator >= 1.0) {
            stretch_accumulator -= 1.0;
            return false;
        }
        stretch_accumulator += b;
    }
    return true;
}

int TransformEngine::input_room() {
    std::lock_guard<std::mutex> lock(mutex);
    int room = output.capacity - output.count;
    room -= room % hop;
    if (room <= 0) return 0;
    if (!tsfs_curve.installed() && time_map.size() == 0) return room;
    const double t = static_cast<double>(static_cast<float>(frame_output_pos) / fs);
    float r;
    if (tsfs_curve.installed()) {
        TimeCurve probe = tsfs_curve;
        r = stretch_rate(curve_value_at(probe, t, false));
    } else {
        r = time_map.rate_at(t, false);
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
    tsfs_curve.uninstall();
    psf_curve.uninstall();
    set_f0_curve.uninstall();
    if (tsfs_vs.length >= 1) {
        copy_vector(tsfs_values, tsfs_vs);
        copy_vector(tsfs_times, tsfs_ts);
        const int n = tsfs_ts.length;
        tsfs_warped_times.resize_with_length(n);
        if (n >= 1) {
            // Output-axis time of each knot: the single-precision time-warp integral.
            const float* t = tsfs_times.data;
            const float* v = tsfs_values.data;
            check_curve_lengths("tsfs", n, tsfs_values.length);
            float* w = tsfs_warped_times.data;
            w[0] = t[0] == 0.0f ? 0.0f : t[0] / stretch_rate(v[0]);
            for (int i = 1; i < n; ++i) {
                const float dt = t[i] - t[i - 1];
                w[i] = w[i - 1] + warp_segment<float>(dt, dt, stretch_rate(v[i - 1]), stretch_rate(v[i]));
            }
            tsfs_curve.install(tsfs_warped_times, tsfs_values, "tsfs");
        }
    }
    // The pitch-factor curve, or else the target-f0 curve, on the stretch curve's
    // output-axis knot times when there is one, on its own knot times otherwise.
    const bool warped = tsfs_vs.length >= 1;
    if (psfs_vs.length >= 1) {
        copy_vector(psf_curve_times, warped ? tsfs_warped_times : psfs_ts);
        copy_vector(psf_curve_values, psfs_vs);
        psf_curve.install(psf_curve_times, psf_curve_values, "psfs");
    } else if (set_f0s_vs.length >= 1) {
        copy_vector(set_f0_curve_times, warped ? tsfs_warped_times : set_f0s_ts);
        copy_vector(set_f0_curve_values, set_f0s_vs);
        set_f0_curve.install(set_f0_curve_times, set_f0_curve_values, "set_f0s");
    }
}

int TransformEngine::flush(int max_samples, SignalRingBuffer* out) {
    if (frame_info.finished) return 0;
    const double T = static_cast<double>(static_cast<float>(total_input) / fs);
    if (time_map.size() > 0) {
        const double last_in = time_map.input_times.back();
        const double last_rate = time_map.rates.back();
        double e = time_map.output_times.back();
        if (T > last_in && last_rate > 0.0)
            e = static_cast<double>(static_cast<float>((static_cast<float>(T) - time_map.input_times.back()) /
                                                           time_map.rates.back() +
                                                       time_map.output_times.back()));
        max_output = saturating_trunc64(std::round(static_cast<double>(fs) * e));
    }
    if (tsfs_curve.installed() && tsfs_times.length >= 1)
        max_output = saturating_trunc64(std::round(time_warp_integral(tsfs_times, tsfs_values, T) * fs));
    if (total_input == 0 && (time_map.size() > 0 || (tsfs_curve.installed() && tsfs_times.length >= 1))) {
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
        if (time_map.size() > 0 && time_map.rates.back() > 0.0f) s_min = std::min(s_min, 1.0f / time_map.rates.back());
        if (tsfs_curve.installed())
            for (int i = 0; i < tsfs_values.length; ++i) s_min = std::min(s_min, stretch_factor(tsfs_values.data[i]));
        s_min = std::max(s_min, 1.0f / 64.0f);
        const double pad = std::ceil(static_cast<double>(window.length + hop) / s_min);
        flush_padding = static_cast<int>(std::min(pad, 1.0e9));
    }
    return OlaEngine::flush(max_samples, out);
}

}  // namespace lurvanto
