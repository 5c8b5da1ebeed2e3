/*
 * Tests the transform at three levels: the engine's geometry and per-frame decisions, the spectral
 * roll-off by itself, and whole signals sent through run_transform. Engine tests fill a
 * TransformParams, call configure and then read the results, with TransformEngineProbe giving
 * access to inner state. Signal tests pass a harmonic tone through rings, with options as text and
 * curves as knot lists, and judge the output by its length, error or spectral peak. Refusal tests
 * check that a rejected call throws, and that output and statistics already present stay as they
 * were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bin_loops.h"
#include "engine/lookup_table.h"
#include "engine/ring_buffer.h"
#include "engine/transform_driver.h"
#include "engine/transform_engine.h"
#include "transform_engine_probe.h"
#include "ring_helpers.h"

using namespace lurvanto;

namespace {

constexpr double PI = 3.141592653589793;

// Harmonic k has amplitude 1 / k and its own phase; those at 0.45 fs or above are left out so that
// none aliases. With f0 150 at 16000 Hz the eight stay, the highest at 1200 Hz.
std::vector<float> harmonic_tone(double f0, double fs, double seconds) {
    std::vector<float> x(static_cast<std::size_t>(seconds * fs));
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = 0.0;
        for (int k = 1; k <= 8; ++k)
            if (k * f0 < 0.45 * fs) v += std::sin(2 * PI * k * f0 * static_cast<double>(i) / fs + 0.3 * k) / k;
        x[i] = static_cast<float>(0.3 * v);
    }
    return x;
}

// Copies of what one call produced, so they outlive its rings. The track is flat, three floats for
// a frame.
struct Result {
    std::vector<float> out;
    std::string stats;
    std::vector<float> track;
};

// Runs a whole signal from an input ring into fresh output and track rings. The options come by
// value because they are moved into the call.
Result run(const std::vector<float>& x, float fs, OptionMap options, const CurveMap& curves = {}) {
    SignalRingBuffer in, out, track;
    fill_ring(in, x);
    Result r;
    run_transform(in, fs, out, &r.stats, &track, curves, std::move(options));
    EXPECT_EQ(in.count, static_cast<int>(x.size()));  // the input is left as it was
    r.out = ring_values(out);
    r.track = ring_values(track);
    return r;
}

// Frequency of the strongest DFT bin between lo and hi (double precision, Hann window),
// refined by a parabola through the log magnitudes.
double peak_frequency(const std::vector<float>& x, std::size_t start, std::size_t n, double fs, double lo,
                      double hi) {
    // A grid eight times finer than the n-point DFT: n = 4800 at 16000 Hz gives steps of 16000 /
    // 38400, about 0.42 Hz. The caller must keep start + n within x.
    const std::size_t size = 8 * n;
    // Evaluates the windowed spectrum at a free frequency, so the neighbours of the peak can be
    // read even when one lies outside lo to hi. The window divides by n - 1, so n must be above 1.
    auto mag = [&](double f) {
        std::complex<double> acc = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / static_cast<double>(n - 1));
            acc += w * x[start + i] * std::polar(1.0, -2 * PI * f * static_cast<double>(i) / fs);
        }
        return std::abs(acc);
    };
    const double step = fs / static_cast<double>(size);
    double best_f = lo, best = -1.0;
    for (double f = lo; f <= hi; f += step) {
        const double m = mag(f);
        // The start value -1 lies below any magnitude, so the first grid point is taken; on a tie
        // the lower frequency stays.
        if (m > best) best = m, best_f = f;
    }
    // The parabola's vertex lies 0.5 (a - c) / (a - 2b + c) steps from the middle point: a = 0, b
    // = 2, c = 1 gives 1/6 of a step towards the larger neighbour.
    const double a = std::log(mag(best_f - step)), b = std::log(best), c = std::log(mag(best_f + step));
    return best_f + 0.5 * (a - c) / (a - 2 * b + c) * step;
}

TEST(TransformEngine, NewEngineDefaults) {
    TransformEngine e;
    EXPECT_EQ(TransformEngineProbe::pitch_factor(e), 1.0f);
    EXPECT_EQ(e.options().psf, 1.0f);
    EXPECT_EQ(e.options().set_f0, -1.0f);
    EXPECT_EQ(e.options().esf, 1.0f);
    EXPECT_TRUE(e.options().esp);
    EXPECT_TRUE(e.options().eq);
    EXPECT_EQ(e.options().phase_rand_std, -1.0f);
    EXPECT_FALSE(e.options().psf_autotune_enable);
    const AlignedFloatVector& classes = e.options().autotune_scale.pitch_classes;
    const std::vector<float> scale(classes.begin(), classes.end());
    // Has to end the test on failure, since begin() + 5 below would pass the end of a shorter
    // scale.
    ASSERT_GE(scale.size(), 5u);
    EXPECT_EQ(std::vector<float>(scale.begin(), scale.begin() + 5), (std::vector<float>{0, 4, 7, 10, 12}));
    EXPECT_EQ(e.sync_nb + e.sync_nb_failed + e.ps_nb + e.ps_nb_over_max + e.ts_nb_missed_skipped + e.ts_nb_buffer_full,
              0);
    // Every engine draws the same deviates.
    TransformEngine other;
    // The engines draw in turn. Equal values show that each has its own generator state and starts
    // it the same way; a shared generator would hand them different values.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TransformEngineProbe::next_deviate(e), TransformEngineProbe::next_deviate(other));
}

TEST(TransformEngine, PolarDeviatesAreStandardNormal) {
    TransformEngine e;
    double sum = 0.0, sq = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double z = TransformEngineProbe::next_deviate(e);
        sum += z;
        sq += z * z;
    }
    // Over 20000 draws the mean has a standard error of about 0.007 and the mean square one of
    // 0.01, so the bounds lie more than four and about five standard errors out.
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sq / n, 1.0, 0.05);
}

// The default sizes at the speech rates: the lowered pitches' wider lag range fits the
// frame and the inner FFT that the other factors need.
TEST(TransformEngine, DefaultGeometryAtSpeechRates) {
    // At 16000 Hz the inner FFT must hold 437 + 175 + 1 = 613 samples, so 1024 serves the wider
    // lags as it does 437 + 146 + 1 = 584. At 44100 Hz 1686 and 1605 both fit 2048. The hop is 5
    // ms cut to whole samples: 220.5 becomes 220.
    const struct {
        float fs;
        int hop, inner, max_lag, lowered_max_lag, window, fft_size, inner_fft_size;
    } cases[] = {
        {16000, 80, 437, 146, 175, 1463, 2048, 1024},
        {44100, 220, 1203, 401, 482, 4015, 4096, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fs);
        TransformParams p;
        p.fs = c.fs;
        TransformEngine e;
        TransformEngine::configure(p, &e);
        const FrameGeometry& g = e.geometry();
        EXPECT_EQ(g.hop, c.hop);
        EXPECT_EQ(g.winlen_inner, c.inner);
        EXPECT_EQ(g.max_lag, c.max_lag);
        EXPECT_EQ(g.lowered_max_lag, c.lowered_max_lag);
        EXPECT_EQ(g.window, c.window);
        EXPECT_EQ(g.fft_size, c.fft_size);
        EXPECT_EQ(g.inner_fft_size, c.inner_fft_size);
    }
}

// Configured geometry keeps the frame operation within its buffers for every window,
// hop, inner window and pitch-factor limit.
TEST(TransformEngine, ConfigureGeometry) {
    // The corners include a hop and inner window of one sample, an inner window no longer than the
    // hop, a pitch-factor limit below 1 and an f0 minimum of 20 Hz.
    const struct {
        float fs;
        int hop, inner;
        float psf_max, f0_min;
    } cases[] = {
        {16000, -1, -1, 2.0f, 55}, {44100, -1, -1, 2.0f, 55}, {8000, 1, 1, 1.0f, 55},
        {16000, 200, 200, 0.5f, 400}, {48000, 37, 1001, 4.0f, 70}, {22050, 500, 3000, 1.0f, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fs);
        TransformParams p;
        p.fs = c.fs;
        p.hop = c.hop;
        p.winlen_inner = c.inner;
        p.psf_max = c.psf_max;
        p.f0_min = c.f0_min;
        TransformEngine e;
        TransformEngine::configure(p, &e);
        const FrameGeometry& g = e.geometry();
        const int W = e.winlen(), L = g.winlen_inner, O = g.inner_offset;
        EXPECT_GE(g.fft_size, W);
        // x & (x - 1) clears the lowest set bit, so a positive size gives 0 just when it is a
        // power of two.
        EXPECT_EQ(g.fft_size & (g.fft_size - 1), 0);
        // An inner window shorter than the hop would leave samples between frames that no window
        // covers.
        EXPECT_GE(L, e.hop);
        // The inner window moved back by one hop must not start before sample 0 of the frame.
        EXPECT_GE(O, e.hop);
        EXPECT_LE(O + L, W);
        // The inner window may move by max_lag either way: O - max_lag is at least 1 and O + L +
        // max_lag at most W, so both extremes stay inside the frame.
        EXPECT_GE(O, g.max_lag + 1);
        EXPECT_GE(W - L - O, g.max_lag);
        EXPECT_GE(g.inner_fft_size, L + g.max_lag + 1);
        // A lowered pitch's lags, at least as far, fit the same way.
        EXPECT_GE(g.lowered_max_lag, g.max_lag);
        EXPECT_GE(O, g.lowered_max_lag + 1);
        EXPECT_GE(W - L - O, g.lowered_max_lag);
        EXPECT_GE(g.inner_fft_size, L + g.lowered_max_lag + 1);
        EXPECT_EQ(g.inner_fft_size & (g.inner_fft_size - 1), 0);
        // The span used for f0 has to lie inside the frame and fit its own FFT size.
        EXPECT_LE(g.f0_offset + g.f0_length, W);
        EXPECT_LE(g.f0_length, g.f0_fft_size);
        // The window carries samples only inside the inner window.
        for (int i = 0; i < W; ++i) EXPECT_EQ(e.window.data[i] > 0.0f, i >= O && i < O + L);
        // configure writes the window length it settled on back into the caller's parameters.
        EXPECT_EQ(p.winlen, W);
    }
}

// The decisions turn the stretch factor into whole frames. -0.5 gives 2/3, so two of three frames
// are synthesized while each one advances the input; 0.5 gives 3/2, so three are synthesized for
// two advances; at 0 both happen every time.
TEST(TransformEngine, FrameDecisionPatterns) {
    const struct {
        float value;
        std::vector<bool> synthesize, advance;
    } cases[] = {
        {-0.5f, {true, true, false, true, true, false}, {true, true, true, true, true, true}},
        {0.5f, {true, true, true, true, true, true}, {true, true, false, true, true, false}},
        {0.0f, {true, true, true, true}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TransformParams p;
        p.fs = 16000;
        // A single knot holds its value at each time, which keeps the pattern regular.
        p.tsfs_ts.resize(1);
        p.tsfs_ts.data[0] = 0.0f;
        p.tsfs_ts.length = 1;
        p.tsfs_vs.resize(1);
        p.tsfs_vs.data[0] = c.value;
        p.tsfs_vs.length = 1;
        TransformEngine e;
        TransformEngine::configure(p, &e);
        // The same info is passed throughout, so the changing answers come from state the engine
        // carries. Both questions are asked once per frame, in this order.
        FrameInfo info;
        for (std::size_t i = 0; i < c.synthesize.size(); ++i) {
            EXPECT_EQ(e.should_synthesize(info), c.synthesize[i]) << i;
            EXPECT_EQ(e.should_advance(info), c.advance[i]) << i;
        }
    }
}

TEST(TransformEngine, WarpedKnotTimesAndInputRoom) {
    TransformParams p;
    p.fs = 16000;
    p.hop = 100;
    p.winlen_inner = 400;
    for (auto* v : {&p.tsfs_ts, &p.tsfs_vs}) {
        v->resize(2);
        v->length = 2;
    }
    p.tsfs_ts.data[0] = 0.0f;
    p.tsfs_ts.data[1] = 1.0f;
    p.tsfs_vs.data[0] = 0.0f;
    p.tsfs_vs.data[1] = 1.0f;
    TransformEngine e;
    TransformEngine::configure(p, &e);
    const AlignedFloatVector& warped = TransformEngineProbe::tsfs_warped_times(e);
    ASSERT_EQ(warped.length, 2);
    EXPECT_EQ(warped.data[0], 0.0f);
    // The rate falls linearly from 1 to 0.5 between the knots, so input time 1 lands at output
    // time 2 ln 2, about 1.386.
    EXPECT_NEAR(warped.data[1], 2 * std::log(2.0), 1e-5);

    // An empty internal output ring of capacity 1000, hop 100, stretch value 1: 500.
    TransformEngine f;
    TransformParams q;
    q.fs = 16000;
    q.hop = 100;
    q.winlen_inner = 400;
    q.tsfs_ts.resize_with_length(1);
    q.tsfs_ts.data[0] = 0.0f;
    q.tsfs_vs.resize_with_length(1);
    q.tsfs_vs.data[0] = 1.0f;
    TransformEngine::configure(q, &f);
    // Comes after configure so that the room follows from this capacity: at factor 2 an input
    // sample becomes two output samples, and 1000 / 2 = 500.
    f.output.reset(1000);
    EXPECT_EQ(f.input_room(), 500);
}

TEST(TransformEngine, SpectralLowpassStartsWhereMagnitudeStopsFalling) {
    AlignedComplexVector s;
    s.resize_with_length(9);
    const float mags[9] = {8, 7, 6, 5, 6, 6, 6, 6, 6};
    for (int i = 0; i < 9; ++i) s.data[i] = mags[i];
    // The walk starts at bin 1, goes on while the magnitude falls through 7, 6 and 5, and stops at
    // bin 3 because bin 4 is larger. From there the gains are 1, 10^-0.5 and 0.1.
    spectral_lowpass(s, 16000.0f, 1, -0.01f);  // 10 dB per bin (M = 16, 1000 Hz per bin)
    EXPECT_EQ(s.data[0].real(), 8.0f);
    EXPECT_NEAR(s.data[3].real(), 5.0f, 0.01f);  // the roll-off starts at bin 3 with gain 1
    EXPECT_NEAR(s.data[4].real(), 6.0f * std::pow(10.0f, -0.5f), 0.01f);
    EXPECT_NEAR(s.data[5].real(), 6.0f * 0.1f, 0.005f);
    // A spectrum that keeps falling: only the last bin is touched, by gain 1.
    for (int i = 0; i < 9; ++i) s.data[i] = static_cast<float>(9 - i);
    // The bins had to be written anew because the first call scaled them in place. A start below 0
    // is accepted.
    spectral_lowpass(s, 16000.0f, -5, -0.01f);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.data[i].real(), static_cast<float>(9 - i), 1e-3f);
}

// On a flat spectrum the roll-off starts at the given bin and bin k >= start takes the
// dB table read at (k - start) dB per bin times the slope in dB per bin: steep and
// shallow roll-offs that reach the table's start early, late or never, a flat one and a
// rising one.  The same with the gains kept between calls (one store carried through every
// case twice: new steps, roll-offs longer and shorter than the gains held).
TEST(TransformEngine, SpectralLowpassGainsAreTheTableReads) {
    struct Case {
        float fs, slope;
        int start;
    };
    const int n = 4097;
    // 4097 bins are the half spectrum of an 8192-point FFT, so a slope in dB per Hz becomes fs *
    // slope / 8192 dB per bin: -0.2 at 44100 Hz is about -1.08, -0.003 at 16000 Hz about -0.006.
    const int M = 2 * n - 2;
    LowpassGains kept;
    // Round 0 runs without a store. Rounds 1 and 2 share one, so round 2 starts with what the last
    // case of round 1 left in it.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : {Case{44100.0f, -0.2f, 2664}, Case{44100.0f, -0.2f, 1}, Case{44100.0f, -0.2f, 4000},
                              Case{16000.0f, -0.003f, 100}, Case{44100.0f, -0.05f, 4000},
                              Case{44100.0f, 0.0f, 3000}, Case{44100.0f, 0.01f, 3500}}) {
            AlignedComplexVector s;
            s.resize_with_length(n);
            // A constant magnitude makes the walk stop at the start bin itself. The unequal real
            // and imaginary parts show that both are scaled.
            for (int k = 0; k < n; ++k) s.data[k] = {1.0f, -0.5f};
            spectral_lowpass(s, c.fs, c.start, c.slope, round == 0 ? nullptr : &kept);
            const float db_per_bin = c.fs * c.slope / static_cast<float>(M);
            for (int k = 0; k < n; ++k) {
                const float g =
                    k < c.start ? 1.0f : db2lin_table.interpolate(db_per_bin * static_cast<float>(k - c.start));
                // Compared without a tolerance: a gain reached another way and off by one rounding
                // fails.
                ASSERT_EQ(s.data[k], std::complex<float>(g, -0.5f * g))
                    << "round " << round << " slope " << c.slope << " from " << c.start << " bin " << k;
            }
        }
    }
}

// Envelope ratios then the low-pass in one call give, bit for bit, the ratios over every
// bin and then spectral_lowpass: ordinary spectra, bins so large that their corrected
// values overflow (NaN after the low-pass's 0) or that are only large, infinite, NaN and
// negative-zero bins past the roll-off, a magnitude falling far past the start (the walk reads corrected bins
// well ahead), starts below 0, near the end and beyond it, formants moved up and down,
// and envelopes with NaN, with a 0 and with huge values.
TEST(TransformEngine, EnvelopeRatiosThenLowpassMatchTheTwoSteps) {
    const int n = 4097;
    // Envelope bin 2048 corresponds to spectrum bin 4096, hence the 0.5 passed to the scaling
    // calls.
    const int n_e = 2049;
    const float fs = 44100.0f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Tail selects the spectrum's values, for most kinds from bin 3500 or higher up; Env selects a
    // single odd entry planted in the envelope.
    enum class Tail { plain, huge, large, moderate, special, falling };
    enum class Env { plain, nan, zero, huge };
    struct Case {
        Tail tail;
        Env env;
        float factor;
        int start;
    };
    LowpassGains kept;
    const Case cases[] = {
        {Tail::plain, Env::plain, 1.5f, 2664},   {Tail::plain, Env::plain, 0.8f, 3000},
        {Tail::huge, Env::plain, 0.8f, 2664},    {Tail::huge, Env::plain, 1.5f, 2664},
        {Tail::special, Env::plain, 1.5f, 2664}, {Tail::falling, Env::plain, 1.5f, 1000},
        {Tail::plain, Env::plain, 1.5f, -7},     {Tail::plain, Env::plain, 1.5f, n + 3},
        {Tail::plain, Env::plain, 1.1f, n - 2},  {Tail::plain, Env::nan, 1.5f, 2664},
        {Tail::plain, Env::zero, 0.8f, 2664},    {Tail::plain, Env::huge, 1.3f, 2664},
        {Tail::plain, Env::plain, -0.5f, 2664},  {Tail::large, Env::plain, 1.5f, 2664},
        {Tail::large, Env::plain, 0.8f, 2664},   {Tail::moderate, Env::huge, 1.1f, 2664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::vector<float> e(n_e);
        // A falling curve with a ripple of period 7, so that neighbouring entries differ and a
        // read at a wrong position shows in the result.
        for (int j = 0; j < n_e; ++j) e[j] = 30.0f / (1.0f + 0.01f * static_cast<float>(j)) + 0.3f * (j % 7);
        if (c.env == Env::nan) e[1900] = nan;
        if (c.env == Env::zero) e[1800] = 0.0f;
        if (c.env == Env::huge) e[2000] = 1e36f;
        std::vector<std::complex<float>> x(n);
        for (int k = 0; k < n; ++k) {
            const float a = 50.0f / (1.0f + 0.01f * static_cast<float>(k));
            x[k] = {a * std::cos(0.37f * static_cast<float>(k)), a * std::sin(0.91f * static_cast<float>(k))};
            if (c.tail == Tail::falling) x[k] = {1000.0f / (1.0f + static_cast<float>(k)), 0.0f};
            // The replacements below lie far past the usual start, 2664, where the roll-off is
            // already about 900 dB down. The falling case is set before this line because it
            // covers the whole spectrum.
            if (k < 3500) continue;
            if (c.tail == Tail::huge) x[k] = {k % 2 ? 3.3e38f : -3.0e38f, k % 3 ? 1e37f : -2.9e38f};
            if (c.tail == Tail::large && k >= 3800) x[k] = {k % 2 ? 1e20f : -0.0f, -1e19f};
            if (c.tail == Tail::moderate) x[k] = {1e18f, -1e18f};
            if (c.tail == Tail::special) {
                const float v[] = {inf, -inf, nan, -0.0f, 0.0f, 1e-40f};
                x[k] = {v[k % 6], v[(k + 2) % 6]};
            }
        }
        AlignedComplexVector want, got, got_kept;
        for (AlignedComplexVector* s : {&want, &got, &got_kept}) {
            s->resize_with_length(n);
            std::copy(x.begin(), x.end(), s->data);
        }
        // The reference takes two passes, ratios over the full range of bins and then the
        // roll-off. The combined call cannot simply write zeros where the gain is 0, because an
        // infinite or NaN bin times 0 is NaN.
        bin_loops().scale_by_envelope_ratios(want.data, 0, n, e.data(), n_e, 0.5f, c.factor);
        spectral_lowpass(want, fs, c.start, -0.2f);
        scale_by_envelope_then_lowpass(got, e.data(), n_e, 0.5f, c.factor, fs, c.start, -0.2f);
        // Bytes are compared because == would fail on identical NaNs and would accept 0 for -0.
        ASSERT_EQ(0, std::memcmp(want.data, got.data, sizeof(want.data[0]) * n));
        // With the roll-off's gains kept from the cases before.
        scale_by_envelope_then_lowpass(got_kept, e.data(), n_e, 0.5f, c.factor, fs, c.start, -0.2f, &kept);
        ASSERT_EQ(0, std::memcmp(want.data, got_kept.data, sizeof(want.data[0]) * n));
        // The cases reach what they are meant to: overflows turned into NaN, bins zeroed.
        if (c.tail == Tail::huge && c.factor < 1.0f) {
            // Bin 4087 is odd and holds 3.3e38, close to the largest float, about 3.4e38. At
            // factor 0.8 the falling envelope is read lower down, where it is larger; the ratio
            // exceeds 1, the product becomes infinite, and the gain 0 turns it into NaN.
            EXPECT_TRUE(std::isnan(want.data[n - 10].real()));
        }
        if (c.tail == Tail::moderate) {
            // Bin 3636 reads the envelope at 3636 * 0.5 * 1.1 = 1999.8, beside the 1e36 planted at
            // 2000. Scaling 1e18 by a ratio of that size overflows.
            EXPECT_TRUE(std::isnan(want.data[3636].real()));
        }
        if (c.tail == Tail::plain && c.env == Env::plain && c.start == 2664) {
            // An ordinary finite bin this far down comes out as exactly 0.
            EXPECT_EQ(want.data[n - 10], 0.0f);
        }
    }
}

TEST(TransformDriver, IdentityReturnsTheInput) {
    for (float fs : {16000.0f, 44100.0f}) {
        SCOPED_TRACE(fs);
        const auto x = harmonic_tone(140.0, fs, 0.5);
        const Result r = run(x, fs, {});
        ASSERT_EQ(r.out.size(), x.size());
        double err = 0.0, ref = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            err += (r.out[i] - x[i]) * (r.out[i] - x[i]);
            ref += x[i] * x[i];
        }
        // The RMS of the difference relative to that of the input; 1e-3 is -60 dB.
        EXPECT_LT(std::sqrt(err / ref), 1e-3);
        EXPECT_TRUE(r.track.empty());
    }
}

TEST(TransformDriver, PitchFactorsAndLengths) {
    const float fs = 16000.0f;
    const auto x = harmonic_tone(150.0, fs, 0.8);
    const struct {
        const char* psf;
        double f0;
    } cases[] = {{"0.75", 112.5}, {"1.5", 225.0}, {"2.0", 300.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.psf);
        const Result r = run(x, fs, {{"psf", c.psf}});
        ASSERT_EQ(r.out.size(), x.size());
        // Twenty percent either side holds the fundamental alone: for 112.5 Hz the band is 90 to
        // 135, below the second harmonic at 225. Samples 4000 to 8799 keep clear of both ends of
        // the 12800.
        EXPECT_NEAR(peak_frequency(r.out, 4000, 4800, fs, c.f0 * 0.8, c.f0 * 1.2) / c.f0, 1.0, 0.015);
    }
    // One knot of value 1 means factor 2 throughout, so 12800 samples become 25600, give or take
    // one. A pitch factor leaves the length alone.
    const Result stretched = run(x, fs, {}, [] {
        CurveMap m;
        m["tsfs_ts"].resize_with_length(1);
        m["tsfs_ts"].data[0] = 0.0f;
        m["tsfs_vs"].resize_with_length(1);
        m["tsfs_vs"].data[0] = 1.0f;
        return m;
    }());
    EXPECT_NEAR(static_cast<double>(stretched.out.size()), 2.0 * static_cast<double>(x.size()), 1.0);
}

TEST(TransformDriver, F0TrackAndStatistics) {
    const float fs = 16000.0f;
    const auto x = harmonic_tone(150.0, fs, 0.5);
    const Result r = run(x, fs, {{"output_f0", "True"}, {"psf", "3"}});
    ASSERT_FALSE(r.track.empty());
    ASSERT_EQ(r.track.size() % 3, 0u);
    // The first of a frame's three values is its time, the third is 0 or 1. Times step by the
    // default hop, 80 samples or 0.005 s.
    for (std::size_t i = 0; i + 2 < r.track.size(); i += 3) {
        EXPECT_TRUE(r.track[i + 2] == 0.0f || r.track[i + 2] == 1.0f);
        if (i > 0) {
            EXPECT_NEAR(r.track[i] - r.track[i - 3], 80.0f / fs, 1e-6f);
        }
    }
    const std::size_t frames = r.track.size() / 3;
    // Comparing the end of the text fixes the order of the last two counters and the closing brace
    // as well as their zeros.
    const std::string expected_tail = ",\"ts_nb_missed_skipped\":0,\"ts_nb_buffer_full\":0}";
    ASSERT_GT(r.stats.size(), expected_tail.size());
    EXPECT_EQ(r.stats.substr(r.stats.size() - expected_tail.size()), expected_tail);
    // With psf 3 both counts equal the number of frames in the track. The trailing comma keeps a
    // longer number with the same first digits from matching.
    EXPECT_NE(r.stats.find("\"ps_nb\":" + std::to_string(frames) + ","), std::string::npos);
    EXPECT_NE(r.stats.find("\"ps_nb_over_max\":" + std::to_string(frames) + ","), std::string::npos);
}

// Bad options and curves are refused with an exception, and nothing is written.
// Settings at the ends of the float range are refused with their counts written out:
// an f0 window of infinitely many samples (fs + fs overflows), infinitely many harmonics
// of a tiny f0_min.
TEST(TransformDriver, RefusalsOfExtremeRatesNameTheirCounts) {
    const struct {
        float fs;
        OptionMap options;
        const char* text;
    } cases[] = {
        {3e38f, {{"f0_min", "1e-30"}, {"timestep", "1"}}, "asks for an f0 window of inf samples"},
        {1e-30f, {{"f0_min", "1e-36"}, {"timestep", "1"}, {"winlen_inner", "2"}}, "cannot hold the inf harmonics"},
    };
    for (const auto& c : cases) {
        // The input ring stays empty, so the refusal has to come from the settings and not from
        // the samples.
        SignalRingBuffer in, out, track;
        std::string stats;
        try {
            run_transform(in, c.fs, out, &stats, &track, {}, c.options);
            ADD_FAILURE() << "fs " << c.fs << " was accepted";
        } catch (const std::invalid_argument& e) {
            // The message must show the count as inf. An exception of another type is not caught
            // here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST(TransformDriver, RefusesBadOptionsAndCurves) {
    const float fs = 16000.0f;
    const auto x = harmonic_tone(150.0, fs, 0.2);
    // Builds the pair name_ts and name_vs with independent lengths, so a curve with too few
    // values, or none, can be written.
    auto curve = [](std::vector<float> ts, std::vector<float> vs, const char* name) {
        CurveMap m;
        auto& t = m[std::string(name) + "_ts"];
        t.resize_with_length(static_cast<int>(ts.size()));
        for (std::size_t i = 0; i < ts.size(); ++i) t.data[i] = ts[i];
        auto& v = m[std::string(name) + "_vs"];
        v.resize_with_length(static_cast<int>(vs.size()));
        for (std::size_t i = 0; i < vs.size(); ++i) v.data[i] = vs[i];
        return m;
    };
    // NaN has entries of its own because comparisons with it are false, so a check written as psf
    // <= 0 would let it through. Other entries are a text that is no number, a number beyond the
    // float range, and curves short of values or with a value out of range.
    const struct {
        OptionMap options;
        CurveMap curves;
    } cases[] = {
        {{{"timestep", "0"}}, {}},
        {{{"winlen_inner", "-4"}}, {}},
        {{{"psf", "0"}}, {}},
        {{{"psf", "nan"}}, {}},
        {{{"psf_max", "-1"}}, {}},
        {{{"esf", "inf"}}, {}},
        {{{"psf_autotune_enable", "True"}, {"psf_autotune_snapping_A4", "0"}}, {}},
        {{{"psf_autotune_enable", "True"}, {"set_f0", "inf"}}, {}},
        {{{"psf_autotune_amount_coef", "nan"}}, {}},
        {{{"clipper_knee", "0.995"}}, {}},
        {{{"phase_rand_std", "1e30"}}, {}},
        {{{"pbf", "0"}}, {}},
        {{{"pbf", "1e-12"}}, {}},
        {{{"es_it_max", "0"}}, {}},
        {{{"timestep", "abc"}}, {}},
        {{{"psf", "1e60"}}, {}},
        {{}, curve({0.0f}, {1e30f}, "tsfs")},
        {{}, curve({0.0f, 1.0f}, {0.5f}, "tsfs")},
        {{}, curve({0.0f}, {}, "psfs")},
        {{}, curve({0.0f}, {-2.0f}, "psfs")},
        {{}, curve({0.0f, 0.1f}, {100.0f}, "set_f0s")},
    };
    for (const auto& c : cases) {
        SignalRingBuffer in, out, track;
        fill_ring(in, x);
        out.reset(3);
        // A known sample and a known text are in place before the call. A refusal must leave both
        // alone, so the checks have to come before the first write to either.
        out.push(7.0f);
        std::string stats = "untouched";
        // Three exception types count as a refusal; one of another kind escapes and fails the
        // test.
        try {
            run_transform(in, fs, out, &stats, &track, c.curves, c.options);
            ADD_FAILURE() << "no exception for " << (c.options.empty() ? "a curve" : c.options.begin()->first);
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        } catch (const std::length_error&) {
        }
        EXPECT_EQ(out.count, 1);
        EXPECT_EQ(out.at(0), 7.0f);
        EXPECT_EQ(stats, "untouched");
    }
}

}  // namespace
