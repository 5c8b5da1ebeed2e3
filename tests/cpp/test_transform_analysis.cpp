// Frame analysis of the transform engine, frame by frame: the f0 track's times, the
// resampling by the pitch factor and the autotune correction with its smoothing over time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/autotune_scale.h"
#include "engine/transform_engine.h"
#include "transform_engine_probe.h"

using namespace lurvanto;

namespace {

constexpr double PI = 3.141592653589793;
constexpr float FS = 16000.0f;

void configure(TransformEngine& e) {
    TransformParams p;
    p.fs = FS;
    TransformEngine::configure(p, &e);
    e.options().esp = false;
}

// Input position of a frame well inside the signal: no faded signal ends in its frame.
constexpr std::int64_t INSIDE = std::int64_t{1} << 20;

// One frame of a harmonic tone (silence for f0 0) run at the given positions (the input
// position counted from INSIDE).
void run_frame(TransformEngine& e, double f0, std::int64_t input_position, std::int64_t output_position) {
    const int W = e.winlen();
    AlignedFloatVector analysis, synthesis;
    analysis.resize_with_length(W);
    synthesis.resize_with_length(W);
    for (int i = 0; i < W; ++i) {
        double v = 0.0;
        for (int k = 1; k <= 6 && f0 > 0.0; ++k) v += std::sin(2 * PI * k * f0 * i / FS + 0.3 * k) / k;
        analysis.data[i] = static_cast<float>(0.3 * v);
    }
    FrameInfo info;
    info.input_position = INSIDE + input_position;
    info.output_position = output_position;
    e.process_frame(analysis, synthesis, info);
}

// The track holds the frame's output time, not its input time.
TEST(TransformAnalysis, F0TrackTimesAreOutputTimes) {
    TransformEngine e;
    configure(e);
    e.options().output_f0 = true;
    const struct {
        std::int64_t input, output;
    } frames[] = {{0, 0}, {80, 160}, {160, 320}, {160, 400}, {1600, 800}};
    for (const auto& f : frames) run_frame(e, 200.0, f.input, f.output);
    ASSERT_EQ(e.f0_track().track_times.size(), std::size(frames));
    for (std::size_t i = 0; i < std::size(frames); ++i)
        EXPECT_EQ(e.f0_track().track_times[i], static_cast<float>(frames[i].output) / FS) << i;
}

// Resampling by f reads output sample i around c + (i - c) f, c the centre of the inner
// window: over the inner window a slow sine comes out with its frequency times f and its
// phase kept at c, and reads beyond the frame give 0.  The next frame (another phase)
// is read over the hop-shifted window and over its inner window at the lag found: both
// come from that frame alone, nothing left over from the first.
TEST(TransformAnalysis, ResamplingScalesAroundTheInnerWindowCentre) {
    const double freq = 200.0, phase = 0.4, next_phase = 2.1;
    for (float f : {0.5f, 0.8f, 1.5f, 2.0f}) {
        SCOPED_TRACE(f);
        TransformEngine e;
        configure(e);
        e.options().eq = false;
        e.options().psf = f;
        const int W = e.winlen();
        const int L = e.geometry().winlen_inner;
        const int O = e.geometry().inner_offset;
        const double c = L / 2 + O;
        AlignedFloatVector analysis, synthesis;
        analysis.resize_with_length(W);
        synthesis.resize_with_length(W);
        const AlignedFloatVector& resampled = TransformEngineProbe::resampled(e);
        const double w = 2 * PI * freq / FS;
        const auto expected = [&](int i, double ph) { return 0.5 * std::sin(w * (c + (i - c) * f) + ph); };
        for (int i = 0; i < W; ++i) analysis.data[i] = static_cast<float>(0.5 * std::sin(w * i + phase));
        FrameInfo info;
        info.input_position = INSIDE;
        e.process_frame(analysis, synthesis, info);
        ASSERT_EQ(resampled.length, W);
        int checked = 0;
        for (int i = 0; i < W; ++i) {
            const double pos = c + (i - c) * f;
            if (pos < -3.0 || pos > W + 2.0) {
                ASSERT_EQ(resampled.data[i], 0.0f) << i;
            } else if (i >= O && i < O + L) {
                ASSERT_NEAR(resampled.data[i], expected(i, phase), 0.01) << i;
                ++checked;
            }
        }
        EXPECT_EQ(checked, L);

        for (int i = 0; i < W; ++i) analysis.data[i] = static_cast<float>(0.5 * std::sin(w * i + next_phase));
        info.input_position = INSIDE + e.hop;
        e.process_frame(analysis, synthesis, info);
        // The hop-shifted window, then the inner window at its start within the lags.
        for (int i = 0; i < L; ++i)
            ASSERT_NEAR(resampled.data[O - e.hop + i], expected(O - e.hop + i, next_phase), 0.01) << i;
        const int start = TransformEngineProbe::inner_start(e);
        const int max_lag = f < 1.0f ? e.geometry().lowered_max_lag : e.geometry().max_lag;
        ASSERT_GE(start, O - max_lag);
        ASSERT_LE(start, O + max_lag);
        for (int i = 0; i < L; ++i) ASSERT_NEAR(resampled.data[start + i], expected(start + i, next_phase), 0.01) << i;
    }
}

// Autotune with the chromatic scale and the whole distance corrected: a voiced frame's
// correction h is the distance in semitones from its f0 to the nearest note; from the
// second voiced frame on, h = (1 - a) h + a h_previous with a = exp(-dt / delay), dt the
// output time since the previous voiced frame.  Unvoiced frames get factor 1 and leave
// the smoothing state as it was.
TEST(TransformAnalysis, AutotuneSmoothingFollowsTheRetuneDelay) {
    struct Frame {
        double f0;
        std::int64_t output;
    };
    const std::vector<Frame> frames = {{452, 0}, {427, 80}, {427, 160}, {0, 240}, {427, 320}, {452, 2000}};
    for (float delay : {0.02f, 0.5f, 0.0f}) {
        SCOPED_TRACE(delay);
        TransformEngine e;
        configure(e);
        e.options().psf_autotune_enable = true;
        e.options().autotune_scale.scale_code = parse_scale_name("chromatic");
        e.options().autotune_scale.rebuild();
        e.options().psf_autotune_amount_coef = 1.0f;
        e.options().psf_autotune_retune_delay = delay;

        bool first = true;
        double previous_t = 0.0, previous_h = 0.0;
        int smoothed = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            run_frame(e, frames[i].f0, frames[i].output, frames[i].output);
            ASSERT_EQ(e.f0_track().track_f0s.size(), i + 1);
            const double f0 = e.f0_track().track_f0s.back();
            if (frames[i].f0 == 0.0) {
                ASSERT_EQ(f0, 0.0);
            } else {
                ASSERT_NEAR(f0, frames[i].f0, 0.02 * frames[i].f0);
            }
            double factor = 1.0;
            if (f0 > 0.0) {
                double p = std::fmod(12.0 * std::log2(f0 / 440.0) + 9.0, 12.0);
                if (p < 0.0) p += 12.0;
                double h = std::round(p) - p;
                const double t = static_cast<double>(frames[i].output) / FS;
                if (!first && delay > 0.0f) {
                    const double a = std::exp(-(t - previous_t) / delay);
                    h = (1.0 - a) * h + a * previous_h;
                    if (a > 0.01) ++smoothed;
                }
                first = false;
                previous_t = t;
                previous_h = h;
                factor = std::exp2(h / 12.0);
            }
            EXPECT_NEAR(TransformEngineProbe::pitch_factor(e), factor, 1e-4 * factor) << "frame " << i;
        }
        // The case exercises the smoothing (the corrections differ in sign from frame 0 to 1).
        if (delay > 0.0f) {
            EXPECT_GE(smoothed, 2);
        }
    }
}

// The envelope follows the f0 of voiced frames and keeps the last one through unvoiced
// frames; a constant envelope f0 replaces the frames' own.
TEST(TransformAnalysis, EnvelopeF0KeepsTheLastVoicedValue) {
    for (float constant : {0.0f, 180.0f}) {
        SCOPED_TRACE(constant);
        TransformEngine e;
        configure(e);
        e.options().esp = true;
        e.options().psf = 1.5f;
        e.options().es_order_cst_f0 = constant;
        const double f0s[] = {200.0, 0.0, 0.0, 300.0, 0.0};
        const double expected[] = {200.0, 200.0, 200.0, 300.0, 300.0};
        for (std::size_t i = 0; i < std::size(f0s); ++i) {
            run_frame(e, f0s[i], 80 * static_cast<std::int64_t>(i), 80 * static_cast<std::int64_t>(i));
            const double want = constant > 0.0f ? constant : expected[i];
            EXPECT_NEAR(TransformEngineProbe::envelope_f0(e), want, 0.02 * want) << "frame " << i;
        }
    }
}

}  // namespace

// Frames reaching beyond the signal's ends: sample i of the frame (input index
// a = first + i) is 0 outside [0, last] and is multiplied by the raised cosine
// 0.5 - 0.5 cos(pi (d + 1/2) / fade) within `fade` samples of an end (d = min(a, last - a)),
// rounded from double, bit for bit.  Frames at the start, at the end, at both (signals
// shorter than two fades), beyond the ends, and with no end known; one EdgeFade carries
// its gains over the cases in order, then in reverse, for two fade lengths in turn.
TEST(TransformAnalysis, EdgeFadeIsTheRaisedCosineOfTheDistanceToTheEnds) {
    constexpr std::int64_t W = 1201;
    std::vector<float> in(W), out(W);
    for (std::int64_t i = 0; i < W; ++i) in[i] = static_cast<float>(std::sin(0.37 * i) + 1.25);
    EdgeFade edge;
    for (std::int64_t fade : {320, 1, 882, 320, 2500}) {
        // (first, last); last = -1: no end known
        std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
            {-600, -1}, {-599, -1}, {0, -1}, {fade / 2, -1}, {fade - 1, -1}, {-W, -1}, {-W + 1, -1},
            {5000, 5000 + W / 2}, {5000, 5000 + W + fade - 2}, {5000, 5000 + W + fade - 1}, {5000, 5000},
            {5000, 4999}, {5000, 5000 - 3}, {5000, 5000 + W}, {-600, fade}, {-600, 2 * fade}, {3, 2 * fade + 5},
            {-W / 2, fade + 1}, {-600, 0}, {-5, W + 2 * fade - 1}, {0, 2 * fade - 1}, {0, 2 * fade}};
        std::vector<std::pair<std::int64_t, std::int64_t>> order = cases;
        order.insert(order.end(), cases.rbegin(), cases.rend());
        for (const auto& [first, end] : order) {
            SCOPED_TRACE(::testing::Message() << fade << ": " << first << " " << end);
            const std::int64_t last = end >= 0 ? end : INT64_MAX;
            std::fill(out.begin(), out.end(), -7.0f);
            edge.apply(in.data(), out.data(), W, first, last, fade);
            for (std::int64_t i = 0; i < W; ++i) {
                const std::int64_t a = first + i;
                float v = 0.0f;
                if (a >= 0 && a <= last) {
                    v = in[i];
                    const std::int64_t d = std::min(a, last - a);
                    if (d < fade) v *= static_cast<float>(0.5 - 0.5 * std::cos(PI * ((d + 0.5) / fade)));
                }
                ASSERT_EQ(out[i], v) << i;
            }
        }
        EXPECT_LE(static_cast<std::int64_t>(edge.gains.size()), fade);
    }
}
