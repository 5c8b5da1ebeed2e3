#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <complex>
#include <cstdint>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/array_math.h"
#include "engine/envelope.h"

using namespace lurvanto;

namespace {

std::unique_ptr<SpectralEnvelope> make(float fs, int n, int order, float cst_f0 = 0.0f, float bw = 1936.0f) {
    SpectralEnvelopeParams p{fs, n, order, cst_f0, bw};
    return SpectralEnvelope::create(p);
}

// A harmonic magnitude spectrum of f0 whose harmonic peaks follow a resonance at
// 1 kHz (in dB: -40 + 34 exp(-((f - 1000) / 500)^2)).  Each peak has the width of
// a Blackman main lobe, and between harmonics the spectrum lies 30 dB below the
// nearest peak, as in a voiced frame.
std::vector<float> formant_spectrum(float fs, int n, float f0, std::vector<int>* peak_bins) {
    const int bins = n / 2 + 1;
    const double hz_per_bin = static_cast<double>(fs) / n;
    auto peak_db = [](double f) { return -40.0 + 34.0 * std::exp(-std::pow((f - 1000.0) / 500.0, 2.0)); };
    std::vector<float> mag(bins);
    for (int k = 0; k < bins; ++k) {
        const double h = std::max(1.0, std::round(k * hz_per_bin / f0));
        const double centre = std::round(h * f0 / hz_per_bin);
        const double x = (k - centre) / 3.0;
        const double lobe =
            std::fabs(x) < 1.0 ? 0.42 + 0.5 * std::cos(M_PI * x) + 0.08 * std::cos(2.0 * M_PI * x) : 0.0;
        mag[k] = static_cast<float>(std::pow(10.0, peak_db(h * f0) / 20.0) * std::max(lobe, 0.0316));
    }
    if (peak_bins) {
        for (int h = 1; h * f0 < fs * 0.5f; ++h) peak_bins->push_back(static_cast<int>(std::round(h * f0 / hz_per_bin)));
    }
    return mag;
}

AlignedFloatVector vec(const std::vector<float>& v) {
    AlignedFloatVector a;
    a.resize(static_cast<int>(v.size()));
    std::copy(v.begin(), v.end(), a.data);
    a.length = static_cast<int>(v.size());
    return a;
}

}  // namespace

TEST(SpectralEnvelope, OrderFormulas) {
    // creation order from a constant f0: ceil(fs / 2 / cst_f0)
    struct Create {
        float fs, cst_f0;
        int order, want;
    };
    for (const Create c : {Create{16000.0f, 100.0f, 7, 80}, Create{44100.0f, 220.0f, 7, 101},
                           Create{16000.0f, 0.0f, 60, 60}, Create{16000.0f, -5.0f, 60, 60},
                           Create{16000.0f, 1e-30f, 60, MAX_CEPSTRAL_ORDER}}) {
        SpectralEnvelopeParams p{c.fs, 1024, c.order, c.cst_f0, 1936.0f};
        auto e = SpectralEnvelope::create(p);
        EXPECT_EQ(p.order, c.want) << c.cst_f0;
        EXPECT_EQ(e->order, c.want) << c.cst_f0;
        EXPECT_EQ(e->lifter_table.length, c.want + 1);
        EXPECT_FLOAT_EQ(e->lifter_table.data[0], 1.0f);
        EXPECT_NEAR(e->lifter_table.data[c.want], 0.0f, 1e-6f);
    }

    // per-frame order: min(order, trunc(1.1^4 * trunc(1.2 * W)), M / 2), W = round(fs / 2 / f0)
    struct Frame {
        float fs;
        int n, order;
        float f0;
        int want;
    };
    for (const Frame c : {Frame{44100.0f, 4096, 300, 220.0f, 175}, Frame{44100.0f, 4096, 150, 220.0f, 150},
                          Frame{44100.0f, 1024, 300, 220.0f, 128}, Frame{44100.0f, 4096, 300, 0.0f, 300},
                          Frame{44100.0f, 4096, 900, -1.0f, 512}, Frame{16000.0f, 2048, 200, 1e-30f, 200},
                          Frame{16000.0f, 2048, 900, 1e-30f, 256}, Frame{16000.0f, 2048, 200, 20000.0f, 0}}) {
        auto e = make(c.fs, c.n, c.order);
        e->f0 = c.f0;
        EXPECT_EQ(e->frame_order(), c.want) << c.n << " " << c.order << " " << c.f0;
    }
}

TEST(SpectralEnvelope, EdgeKernelAndWeights) {
    struct Case {
        float fs;
        int n;
        float bw;
        int b, c;  // kernel half width, weight half width (0: no blending)
    };
    for (const Case k : {Case{44100.0f, 1024, 1936.0f, 49, 0}, Case{44100.0f, 2048, 1936.0f, 98, 2},
                         Case{16000.0f, 2048, 1936.0f, 272, 7}, Case{16000.0f, 2048, 0.0f, 0, 7}}) {
        auto e = make(k.fs, k.n, 100, 0.0f, k.bw);
        ASSERT_EQ(e->edge_kernel.length, k.b + 1);
        float sum = 0.0f;
        for (int j = 0; j <= k.b; ++j) sum += e->edge_kernel.data[j];
        EXPECT_NEAR(sum, k.b == 0 ? 1.0f : 1.0f + e->edge_kernel.data[0], 1e-5f);
        EXPECT_EQ(e->edge_weights.length, k.c == 0 ? 0 : k.c + 1);
        EXPECT_FLOAT_EQ(e->stop_threshold, 0.2302585f);
    }
}

TEST(SpectralEnvelope, RefusesBadSettings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fs;
        int n;
        float bw;
    };
    for (const Case c : {Case{16000.0f, 1024, -1.0f}, Case{16000.0f, 1024, nan}, Case{0.0f, 1024, 100.0f},
                         Case{16000.0f, 1000, 100.0f}, Case{16000.0f, 4, 100.0f}}) {
        SpectralEnvelopeParams p{c.fs, c.n, 50, 0.0f, c.bw};
        EXPECT_THROW(SpectralEnvelope::create(p), std::invalid_argument) << c.fs << " " << c.n << " " << c.bw;
    }
}

// Silence: log values at the magnitude floor, raised at the edges by the blend
// (the kernel adds up to more than 1); output floored, bin 0 a copy of bin 1.
TEST(SpectralEnvelope, SilenceAndOutputShape) {
    const float fs = 44100.0f;
    const int n = 2048, bins = n / 2 + 1;
    auto e = make(fs, n, 100);
    AlignedComplexVector zero;
    zero.resize_with_length(bins);
    for (int k = 0; k < bins; ++k) zero.data[k] = {0.0f, 0.0f};
    AlignedFloatVector out;
    out.resize(bins);
    e->estimate(zero, out);

    ASSERT_EQ(out.length, bins);
    EXPECT_EQ(out.data[0], out.data[1]);
    const float floor_log = std::log(std::ldexp(1.0f, -21));
    const float lift = std::log(1.0f + e->edge_kernel.data[0]);
    for (int j = 0; j <= 2; ++j) {
        EXPECT_NEAR(e->log_spectrum.data[j], floor_log + e->edge_weights.data[j] * lift, 1e-4f) << j;
        EXPECT_NEAR(e->log_spectrum.data[bins - 1 - j], floor_log + e->edge_weights.data[j] * lift, 1e-4f) << j;
    }
    EXPECT_FLOAT_EQ(e->log_spectrum.data[3], floor_log);
    // Away from the edges the logs are taken per decimation group.
    EXPECT_FLOAT_EQ(e->decimated_log.data[125], floor_log);
    for (int k = 0; k < bins; ++k) {
        ASSERT_GE(out.data[k], std::ldexp(1.0f, -23)) << k;
        ASSERT_TRUE(std::isfinite(out.data[k])) << k;
    }
    EXPECT_NEAR(out.data[bins / 2], std::ldexp(1.0f, -21), std::ldexp(1.0f, -24));
}

// From a spectrum the estimate takes most decimation groups from their largest power
// (no magnitude per bin); it gives, bit for bit, the estimate from the spectrum's
// magnitudes: with and without the edge pull, edges covering the whole spectrum, f0
// given or not, zero and NaN bins in the middle and near the edges (which take the
// per-bin path).
TEST(SpectralEnvelope, SpectrumAndMagnitudesGiveTheSameEstimate) {
    struct Case {
        float fs;
        int n;
        float bw, f0;
        int nan_at;  // -1: none
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{44100.0f, 4096, 1936.0f, 150.0f, -1}, Case{44100.0f, 4096, 1936.0f, -1.0f, -1},
                          Case{16000.0f, 2048, 1936.0f, 210.0f, -1}, Case{16000.0f, 1024, 0.0f, 120.0f, -1},
                          Case{96000.0f, 1024, 1936.0f, 150.0f, -1}, Case{16000.0f, 512, 8000.0f, 150.0f, -1},
                          Case{44100.0f, 4096, 1936.0f, 150.0f, 1000}, Case{44100.0f, 4096, 1936.0f, 150.0f, 3},
                          Case{44100.0f, 4096, 1936.0f, 150.0f, 2040}}) {
        const int bins = c.n / 2 + 1;
        const std::vector<float> shape = formant_spectrum(c.fs, c.n, 180.0f, nullptr);
        AlignedComplexVector spectrum;
        spectrum.resize_with_length(bins);
        for (int k = 0; k < bins; ++k) {
            const float phase = 0.7f * static_cast<float>(k * k % 37);
            spectrum.data[k] = std::polar(shape[k], phase);
        }
        for (int k = 400; k < 420 && k < bins; ++k) spectrum.data[k] = {0.0f, -0.0f};
        if (c.nan_at >= 0) spectrum.data[c.nan_at] = {nan, 0.0f};
        AlignedFloatVector mags;
        mags.resize_with_length(bins);
        magnitudes_of(spectrum.data, mags.data, bins);

        auto a = make(c.fs, c.n, 100, 0.0f, c.bw);
        auto b = make(c.fs, c.n, 100, 0.0f, c.bw);
        a->f0 = b->f0 = c.f0;
        AlignedFloatVector from_spectrum, from_magnitudes;
        from_spectrum.resize(bins);
        from_magnitudes.resize(bins);
        // Twice, so that the second estimate starts from the state the first left.
        for (int round = 0; round < 2; ++round) {
            a->estimate(spectrum, from_spectrum);
            b->estimate_from_magnitude(mags, from_magnitudes);
            ASSERT_EQ(from_spectrum.length, bins);
            ASSERT_EQ(from_magnitudes.length, bins);
            for (int k = 0; k < bins; ++k)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(from_spectrum.data[k]),
                          std::bit_cast<std::uint32_t>(from_magnitudes.data[k]))
                    << c.fs << " " << c.n << " bw " << c.bw << " NaN at " << c.nan_at << " bin " << k;
        }
    }
}

// Frames whose f0 goes back and forth reuse the lifters of orders met before: every
// estimate is the one a fresh estimator gives for that f0.
TEST(SpectralEnvelope, ReusedLiftersGiveTheFreshEstimate) {
    const float fs = 44100.0f;
    const int n = 4096, bins = n / 2 + 1;
    AlignedComplexVector spectrum;
    spectrum.resize_with_length(bins);
    const std::vector<float> shape = formant_spectrum(fs, n, 160.0f, nullptr);
    for (int k = 0; k < bins; ++k) spectrum.data[k] = std::polar(shape[k], 0.3f * static_cast<float>(k % 11));
    auto reused = make(fs, n, 300);
    AlignedFloatVector got, want;
    got.resize(bins);
    want.resize(bins);
    for (float f0 : {150.0f, 210.0f, 150.0f, -1.0f, 97.0f, 210.0f, 97.0f, -1.0f}) {
        reused->f0 = f0;
        reused->estimate(spectrum, got);
        auto fresh = make(fs, n, 300);
        fresh->f0 = f0;
        fresh->estimate(spectrum, want);
        for (int k = 0; k < bins; ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got.data[k]), std::bit_cast<std::uint32_t>(want.data[k]))
                << "f0 " << f0 << " bin " << k;
    }
}

// A voiced spectrum with a formant at 1 kHz: the envelope peaks at the formant and
// runs along the harmonic peaks, not along their mean.  With the default five
// iterations this holds for harmonics 12 to 16 bins apart; wider spacings need
// more iterations to lift the valleys, and get there.
TEST(SpectralEnvelope, FollowsHarmonicPeaks) {
    struct Case {
        float fs;
        int n;
        float f0;
        int iterations;
    };
    for (const Case c : {Case{16000.0f, 1024, 250.0f, 5}, Case{16000.0f, 1024, 200.0f, 5},
                         Case{22050.0f, 2048, 110.0f, 5}, Case{44100.0f, 2048, 220.0f, 5},
                         Case{16000.0f, 2048, 250.0f, 40}, Case{16000.0f, 2048, 150.0f, 40},
                         Case{44100.0f, 4096, 200.0f, 40}}) {
        std::vector<int> peaks;
        const std::vector<float> spec = formant_spectrum(c.fs, c.n, c.f0, &peaks);
        AlignedFloatVector mags = vec(spec);
        auto e = make(c.fs, c.n, 400);
        e->f0 = c.f0;
        e->max_iterations = c.iterations;
        AlignedFloatVector out;
        out.resize(c.n / 2 + 1);
        e->estimate_from_magnitude(mags, out);
        ASSERT_EQ(out.length, c.n / 2 + 1);

        const float hz_per_bin = c.fs / c.n;
        const int top = static_cast<int>(std::max_element(out.data, out.data + out.length) - out.data);
        EXPECT_NEAR(top * hz_per_bin, 1000.0f, 50.0f) << c.fs << " f0 " << c.f0;

        double worst = 0.0;
        for (int k : peaks) {
            const float f = k * hz_per_bin;
            if (f < 2.0f * c.f0 || f > 0.4f * c.fs) continue;  // away from the blended edges
            worst = std::max(worst, std::fabs(20.0 * std::log10(out.data[k] / spec[k])));
        }
        EXPECT_LT(worst, 2.0) << c.fs << " " << c.n << " f0 " << c.f0;
    }
}

// An iteration limit below 1 still runs one iteration, so the envelope is always
// built from this frame's spectrum.
TEST(SpectralEnvelope, IterationLimitBelowOneRunsOnce) {
    const std::vector<float> spec = formant_spectrum(16000.0f, 1024, 200.0f, nullptr);
    AlignedFloatVector mags = vec(spec);
    std::vector<std::vector<float>> results;
    for (int limit : {1, 0, -3}) {
        auto e = make(16000.0f, 1024, 100);
        e->f0 = 200.0f;
        e->max_iterations = limit;
        AlignedFloatVector out;
        out.resize(513);
        e->estimate_from_magnitude(mags, out);
        results.emplace_back(out.begin(), out.end());
        for (float v : results.back()) ASSERT_TRUE(std::isfinite(v) && v > 0.0f);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}
