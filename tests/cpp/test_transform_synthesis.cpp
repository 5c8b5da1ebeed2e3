// Synchronisation and inner-window synthesis of the transform engine: the correlation
// peak and its limits, the counters, and the re-synthesised inner window against a
// double-precision computation of the same equalisation and phase randomisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/transform_engine.h"
#include "transform_engine_probe.h"
#include "ref_dft.h"

using namespace lurvanto;

namespace {

constexpr double PI = 3.141592653589793;

// Correlation values of a parabola with its vertex at `vertex` (lag) and height 10 around
// it, small elsewhere; lags are stored circularly (lag -1 at index n - 1).
std::vector<float> parabola_peak(int n, double vertex) {
    std::vector<float> x(static_cast<std::size_t>(n), -100.0f);
    const int centre = static_cast<int>(std::lround(vertex));
    for (int d = -1; d <= 1; ++d) {
        const int lag = centre + d;
        const double v = 10.0 - (lag - vertex) * (lag - vertex);
        x[static_cast<std::size_t>((lag % n + n) % n)] = static_cast<float>(v);
    }
    return x;
}

TEST(CorrelationPeakLag, PeakRefinementAndLimits) {
    const int n = 64, max_lag = 10;
    struct Case {
        const char* name;
        std::vector<float> x;
        float lag;
        bool failed;
    };
    std::vector<Case> cases = {
        // The left neighbour of lag 0 is the last value.
        {"peak at 0", parabola_peak(n, 0.3), 0.3f, false},
        {"peak at 0, vertex left", parabola_peak(n, -0.2), -0.2f, false},
        {"fractional lag", parabola_peak(n, 2.6), 2.6f, false},
        {"negative fractional lag", parabola_peak(n, -2.4), -2.4f, false},
        // Lag -1 sits at the last index: its right neighbour is lag 0.
        {"peak at -1", parabola_peak(n, -1.2), -1.2f, false},
        {"largest positive lag searched", parabola_peak(n, max_lag - 1 + 0.4), max_lag - 0.6f, false},
        // Lag -(max_lag + 1) is searched and limited to -max_lag.
        {"beyond the negative limit", parabola_peak(n, -max_lag - 1), -static_cast<float>(max_lag), true},
        {"refined beyond the limit", parabola_peak(n, -max_lag - 0.3), -static_cast<float>(max_lag), true},
    };
    {
        // Lag +max_lag is not searched: the smaller peak at lag 3 wins.
        auto x = parabola_peak(n, 3.0);
        x[max_lag] = 50.0f;
        cases.push_back({"lag +max_lag not searched", x, 3.0f, false});
    }
    {
        // Neither is lag -(max_lag + 2).
        auto x = parabola_peak(n, -4.0);
        x[n - max_lag - 2] = 50.0f;
        cases.push_back({"lag -(max_lag+2) not searched", x, -4.0f, false});
    }
    {
        // A plateau is not refined: the first of the equal values gives the integer lag.
        std::vector<float> x(n, 0.0f);
        x[5] = x[6] = 3.0f;
        cases.push_back({"plateau", x, 5.0f, true});
    }
    {
        // Equal to x[0] is not larger: lag 0 stays, and the plateau fails.
        std::vector<float> x(n, 0.0f);
        x[0] = x[n - 1] = 2.0f;
        x[4] = 2.0f;
        cases.push_back({"ties keep lag 0", x, 0.0f, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncLag r = correlation_peak_lag(c.x.data(), n, max_lag);
        EXPECT_NEAR(r.lag, c.lag, 1e-4f);
        EXPECT_EQ(r.failed, c.failed);
    }
}

TEST(SyncWindowLength, FollowsTheRaisedPitchFactor) {
    const float period = 16000.0f / 55.0f;  // f0_min's period at 16 kHz: 290.9 samples
    const struct {
        const char* name;
        int L;
        float f;
        int length;
    } cases[] = {
        {"unchanged pitch: the whole window", 437, 1.0f, 437},
        {"lowered pitch: the whole window", 437, 0.75f, 437},
        {"just above 1: two periods, more than the window", 437, 1.01f, 437},
        {"three semitones up: 2 periods / f^2.3", 437, 1.189207f, 391},
        {"a fifth up", 437, 1.5f, 229},
        {"1.6: the last of f^2.3", 437, 1.6f, 197},
        {"between 1.6 and 2 the exponent returns to 2", 437, 1.8f, 165},
        {"an octave up: half a period (2 periods / f^2)", 437, 2.0f, 145},
        {"far above: at least 8 points", 437, 1000.0f, 8},
        {"a window shorter than 8 points stays whole", 5, 1000.0f, 5},
        {"NaN factor: the whole window", 437, std::nanf(""), 437},
        {"infinite factor: 8 points", 437, INFINITY, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sync_window_length(c.L, period, c.f), c.length);
    }
}

// An engine at 16 kHz with its default geometry, pitch and equaliser as given.
void configure(TransformEngine& e, float fs, float psf) {
    TransformParams p;
    p.fs = fs;
    TransformEngine::configure(p, &e);
    e.options().psf = psf;
    e.options().esp = false;  // no envelope correction: the frames reach the synthesis as resampled
}

std::vector<float> white_noise(std::size_t n, unsigned seed, float amplitude) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> x(n);
    for (float& v : x) v = u(g);
    return x;
}

// Runs one frame through the engine at the given output position.
void run_frame(TransformEngine& e, const std::vector<float>& frame, std::int64_t output_position) {
    AlignedFloatVector analysis, synthesis;
    analysis.resize_with_length(static_cast<int>(frame.size()));
    std::copy(frame.begin(), frame.end(), analysis.data);
    synthesis.resize_with_length(static_cast<int>(frame.size()));
    FrameInfo info;
    info.input_position = (std::int64_t{1} << 20) + output_position;  // well inside the signal
    info.output_position = output_position;
    e.process_frame(analysis, synthesis, info);
}

// Two frames of noise, the second advanced by hop - shift samples: the second continues
// the first's output at lag `shift`.  The counters count what the correlation found, and
// the inner window is taken at the (limited) lag, from the second frame.
TEST(TransformSynchronisation, CountersAndInnerWindowPosition) {
    TransformEngine probe;
    configure(probe, 16000.0f, 1.0f);
    const int W_lag = probe.geometry().max_lag, hop = probe.hop, O = probe.geometry().inner_offset, W = probe.winlen();
    ASSERT_GT(W_lag, 8);
    const struct {
        const char* name;
        int shift;
        bool silent_first, silent_second;
        int sync_nb, sync_nb_failed, start;
    } cases[] = {
        {"continues at lag 0", 0, false, false, 1, 0, O},
        {"lag 7", 7, false, false, 1, 0, O + 7},
        {"lag -7", -7, false, false, 1, 0, O - 7},
        {"lag -(max_lag+1) is limited", -(W_lag + 1), false, false, 1, 1, O - W_lag},
        {"silent previous frame", 5, true, false, 0, 0, O},
        {"silent frame", 5, false, true, 0, 0, O},
    };
    const int base = W_lag + hop + 2;
    const auto z = white_noise(static_cast<std::size_t>(W + 2 * base), 11u, 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransformEngine e;
        configure(e, 16000.0f, 1.0f);
        e.options().eq = false;
        std::vector<float> first(z.begin() + base, z.begin() + base + W);
        std::vector<float> second(z.begin() + base + hop - c.shift, z.begin() + base + hop - c.shift + W);
        if (c.silent_first) std::fill(first.begin(), first.end(), 0.0f);
        if (c.silent_second) std::fill(second.begin(), second.end(), 0.0f);
        run_frame(e, first, 0);
        EXPECT_EQ(e.sync_nb, 0);
        run_frame(e, second, hop);
        EXPECT_EQ(e.sync_nb, c.sync_nb);
        EXPECT_EQ(e.sync_nb_failed, c.sync_nb_failed);
        ASSERT_EQ(TransformEngineProbe::inner_start(e), c.start);
        // Factor 1 without filtering: the inner window is the frame's own samples there.
        const AlignedFloatVector& resampled = TransformEngineProbe::resampled(e);
        for (int i = 0; i < e.geometry().winlen_inner; ++i)
            ASSERT_EQ(resampled.data[c.start + i], second[static_cast<std::size_t>(c.start + i)]) << i;
    }
}

// A lowered pitch searches lags beyond max_lag, up to lowered_max_lag: a 56 Hz sine
// lowered by 0.75 comes out at 42 Hz, whose period (381 samples) is longer than the
// 2 max_lag + 1 lags around 0.  The second frame's phase puts the continuing period at
// lag 170, which the correlation's overlap weight L - |k| pulls to about 158: found and
// taken there, not limited to max_lag.
TEST(TransformSynchronisation, LoweredPitchSearchesItsWiderLags) {
    TransformEngine e;
    configure(e, 16000.0f, 0.75f);
    e.options().eq = false;
    const FrameGeometry& g = e.geometry();
    const int W = e.winlen(), O = g.inner_offset, L = g.winlen_inner, hop = e.hop;
    ASSERT_GT(g.lowered_max_lag, g.max_lag + 20);
    const double w_in = 2 * PI * 56.0 / 16000.0, w_out = 0.75 * w_in;
    const double c = L / 2 + O;  // the resampling's centre
    const int target = 170;
    // Phase at the centre: frame 2's is frame 1's advanced by w_out (hop - target).
    const double phase1 = 0.3, phase2 = phase1 + w_out * (hop - target);
    std::vector<float> first(static_cast<std::size_t>(W)), second(static_cast<std::size_t>(W));
    for (int i = 0; i < W; ++i) {
        first[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(w_in * (i - c) + phase1));
        second[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(w_in * (i - c) + phase2));
    }
    run_frame(e, first, 0);
    run_frame(e, second, hop);
    EXPECT_EQ(e.sync_nb, 1);
    EXPECT_EQ(e.sync_nb_failed, 0);
    const int lag = TransformEngineProbe::inner_start(e) - O;
    EXPECT_GT(lag, g.max_lag + 4);
    EXPECT_LE(lag, g.lowered_max_lag);
    EXPECT_NEAR(lag, 158, 4);
}

// The deviates of a new engine come from the Mersenne Twister seeded with 5489 by the
// polar method: uniforms (output >> 8) 2^-24 in pairs, pairs outside the unit circle
// rejected, g1 m returned and g2 m kept for the next call.
TEST(TransformSynchronisation, DeviatesFollowTheSeededGenerator) {
    std::mt19937 g(5489u);
    std::vector<double> expected;
    while (expected.size() < 40) {
        double g1, g2, s;
        do {
            g1 = 2.0 * static_cast<double>(g() >> 8) * 0x1p-24 - 1.0;
            g2 = 2.0 * static_cast<double>(g() >> 8) * 0x1p-24 - 1.0;
            s = g1 * g1 + g2 * g2;
        } while (!(s < 1.0 && g1 != 0.0 && g2 != 0.0));
        const double m = std::sqrt(-2.0 * std::log(s) / s);
        expected.push_back(g1 * m);
        expected.push_back(g2 * m);
    }
    TransformEngine e;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(TransformEngineProbe::next_deviate(e), expected[i], 1e-5 * (1.0 + std::fabs(expected[i]))) << i;
}

// The second frame after a silent one (lag 0, no fractional rotation) is re-synthesised
// as X = DFT(inner window), each bin multiplied by the band gain
//   G_b = (w_b (v + R_b) + (1 - w_b) (v + U_b)) / (v + U_b),  w = 0.5 for the lowest of
// several bands and 1 otherwise, spread over the bins by the gain masks,
// and by e^(i phi) with random phases ramping in between the transition frequencies;
// the engine's output inner window must be the first L samples of the inverse.
TEST(TransformSynchronisation, InnerWindowEqualisationAndRandomPhases) {
    const struct {
        const char* name;
        float fs, psf;
        bool eq;
        float std, low, high;
    } cases[] = {
        {"equaliser, two bands", 16000, 1.5f, true, -1, 3000, 6000},
        {"equaliser, four bands", 44100, 1.5f, true, -1, 3000, 6000},
        {"equaliser, one band", 8000, 1.5f, true, -1, 3000, 6000},
        {"random phases with a ramp", 16000, 1.5f, false, 1.0f, 3000, 6000},
        {"partial amount just above 1", 16000, 1.1f, false, 1.0f, 2000, 5000},
        {"empty ramp", 16000, 1.5f, false, 0.7f, 6000, 3000},
        {"transitions at 0: DC and the top bin keep their phase", 16000, 1.5f, false, 1.0f, 0, 0},
        {"equaliser and random phases", 16000, 1.3f, true, 1.0f, 1000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransformEngine e;
        configure(e, c.fs, c.psf);
        e.options().eq = c.eq;
        e.options().phase_rand_std = c.std;
        e.options().phase_rand_transition_low = c.low;
        e.options().phase_rand_transition_high = c.high;
        const int W = e.winlen(), L = e.geometry().winlen_inner, M = e.geometry().inner_fft_size;
        const int B = M / 2 + 1;

        // Partials below 4 kHz that the raised pitch moves up, over weak noise.
        std::vector<float> frame = white_noise(static_cast<std::size_t>(W), 5u, 0.02f);
        for (int i = 0; i < W; ++i)
            for (double f : {2600.0, 3000.0, 3400.0, 3700.0})
                frame[i] += static_cast<float>(0.2 * std::sin(2 * PI * f * i / c.fs + f));
        run_frame(e, std::vector<float>(static_cast<std::size_t>(W), 0.0f), 0);
        run_frame(e, frame, e.hop);
        ASSERT_EQ(e.sync_nb, 0);

        std::vector<refdft::cd> X(static_cast<std::size_t>(M), 0.0);
        const float* inner = TransformEngineProbe::resampled(e).data + TransformEngineProbe::inner_start(e);
        for (int i = 0; i < L; ++i) X[i] = inner[i];
        refdft::fftDouble(X, false);

        if (c.eq) {
            const BandMaskSet& bm = TransformEngineProbe::band_masks(e);
            const int bands = bm.band_count();
            const double v = 1e-6;
            std::vector<double> G(static_cast<std::size_t>(bands));
            for (int b = 0; b < bands; ++b) {
                const double w = (b == 0 && bands > 1) ? 0.5 : 1.0;
                const double R = bm.reference_levels.data[b], U = bm.current_levels.data[b];
                G[b] = (w * (v + R) + (1 - w) * (v + U)) / (v + U);
            }
            if (bands > 1) {
                // The lowest band's level really changed, so its weight matters.
                const double r = bm.reference_levels.data[0] / bm.current_levels.data[0];
                EXPECT_GT(std::fabs(std::log(r)), 0.2) << r;
            }
            const int A = 2 * bm.gain_masks[0]->length - 2;
            for (int k = 0; k < B; ++k) {
                double g = 0.0;
                if (bands == 1) {
                    g = G[0];
                } else {
                    for (int b = 0; b < bands; ++b)
                        g += G[b] * bm.gain_masks[b]->data[static_cast<long long>(A) * k / (2 * B - 2)];
                }
                X[k] *= g;
            }
        }
        if (c.std > 0) {
            const double amount = c.std * std::min(std::max(4.0 * (c.psf - 1.0), 0.0), 1.0);
            const double A = amount * PI;
            const double Mf = 2.0 * B - 2.0;
            const int lo = std::clamp(static_cast<int>(Mf * c.low / c.fs), 1, B - 2);
            const int hi = std::clamp(static_cast<int>(Mf * c.high / c.fs), 1, B - 2);
            TransformEngine fresh;  // the same deviates as the engine under test
            for (int j = std::min(lo, hi); j <= B - 2; ++j) {
                const double rho = j < hi ? static_cast<double>(j - lo + 1) / (hi - lo + 1) : 1.0;
                const double phi = TransformEngineProbe::next_deviate(fresh) * rho * A;
                X[j] *= std::polar(1.0, phi);
            }
        }
        // Back to a real signal: Hermitian completion of the B bins.
        for (int k = 1; k < B - 1; ++k) X[M - k] = std::conj(X[k]);
        X[0] = X[0].real();
        X[B - 1] = X[B - 1].real();
        refdft::fftDouble(X, true);

        const float* out = TransformEngineProbe::previous_inner(e).data;
        double err = 0.0, ref = 0.0;
        for (int i = 0; i < L; ++i) {
            const double y = X[i].real() / M;
            err += (out[i] - y) * (out[i] - y);
            ref += y * y;
        }
        EXPECT_LT(std::sqrt(err / ref), 5e-3);
    }
}

}  // namespace
