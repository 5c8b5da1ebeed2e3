#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/f0_estimation.h"
#include "engine/numeric.h"

using namespace lurvanto;

namespace {

constexpr float FS = 16000.0f;
constexpr int N = 2048;  // 7.8125 Hz per bin
constexpr int BINS = N / 2 + 1;

std::unique_ptr<F0Estimator> make_estimator(float f0_min = 55.0f, float f0_max = 1760.0f) {
    return F0Estimator::create({FS, N, f0_min, f0_max});
}

// A spectrum whose harmonics of f0 (on the bin grid) are symmetric three-bin
// peaks; amplitude 1/h except the harmonic `loudest`, which gets 2.
AlignedComplexVector harmonic_spectrum(float f0, int loudest = 1) {
    AlignedComplexVector s;
    s.resize(BINS);
    s.length = BINS;
    for (int k = 0; k < BINS; ++k) s[k] = {0.0f, 0.0f};
    const int step = int(std::lround(f0 * N / FS));
    for (int h = 1; h * step + 1 < BINS; ++h) {
        const float a = h == loudest ? 2.0f : 1.0f / float(h);
        const int b = h * step;
        s[b] = {a, 0.0f};
        s[b - 1] = {0.0f, a * 0.5f};  // magnitude is what counts
        s[b + 1] = {-a * 0.5f, 0.0f};
    }
    return s;
}

struct Estimate {
    float f0, voicing;
};
Estimate run(F0Estimator& e, const AlignedComplexVector& s) {
    Estimate r{-1.0f, -1.0f};
    e.estimate(s, r.f0, r.voicing);
    return r;
}

TEST(F0Estimator, HarmonicSpectraGiveTheirFundamental) {
    auto e = make_estimator();
    for (float f0 : {62.5f, 125.0f, 250.0f, 437.5f, 1000.0f, 1500.0f}) {
        e->reset();
        const auto r = run(*e, harmonic_spectrum(f0));
        EXPECT_EQ(r.voicing, 1.0f) << f0;
        EXPECT_NEAR(r.f0, f0, f0 * 0.01f) << f0;
    }
    // the second harmonic loudest still gives the fundamental
    e->reset();
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 125.0f, 1.25f);
}

// A frame's estimate does not depend on the frames before it (after a reset): spectra
// whose strongest bins leave more and fewer candidate orders, estimated fresh and after
// every other spectrum.
TEST(F0Estimator, EstimatesDoNotDependOnEarlierFrames) {
    const std::vector<AlignedComplexVector> spectra = [] {
        std::vector<AlignedComplexVector> v;
        for (auto [f0, loudest] : {std::pair{62.5f, 1}, {62.5f, 9}, {125.0f, 3}, {250.0f, 1}, {437.5f, 2}, {1500.0f, 1}})
            v.push_back(harmonic_spectrum(f0, loudest));
        return v;
    }();
    auto warm = make_estimator();
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        for (std::size_t j = 0; j < spectra.size(); ++j) run(*warm, spectra[j]);
        warm->reset();
        const Estimate after = run(*warm, spectra[i]);
        auto fresh = make_estimator();
        const Estimate first = run(*fresh, spectra[i]);
        EXPECT_EQ(after.f0, first.f0) << i;
        EXPECT_EQ(after.voicing, first.voicing) << i;
        EXPECT_EQ(first.voicing, 1.0f) << i;
    }
}

// A 1500 Hz tone has only two harmonic slots below 4 kHz for its own
// candidate.  Local maxima far below the tone (window leakage, rounding noise)
// must not fill the slots of its sub-multiples; partials at a real level do.
TEST(F0Estimator, LeakageFillsNoHarmonicSlotButWeakPartialsDo) {
    struct Case {
        const char* what;
        float comb;     // tiny local maxima in every gap between the harmonics
        float partial;  // level of partials at the odd multiples of 750 Hz
        float expect;
    };
    const Case cases[] = {
        {"clean", 0.0f, 0.0f, 1500.0f},
        {"leakage at -80 dB", 1e-4f, 0.0f, 1500.0f},
        {"leakage at -62 dB", 7.9e-4f, 0.0f, 1500.0f},
        {"partials at -26 dB make 750 Hz the fundamental", 0.0f, 0.05f, 750.0f},
        {"... also among leakage", 1e-4f, 0.05f, 750.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = harmonic_spectrum(1500.0f);  // 192 bins per harmonic
        const int step = 192;
        for (int k = 1; k < BINS; ++k) {
            const int off = k % step;
            if (c.comb > 0.0f && off > 2 && off < step - 2 && off % 2 == 0) s[k] = {c.comb, 0.0f};
        }
        if (c.partial > 0.0f) {
            for (int b = step / 2; b + 1 < BINS; b += step) {
                s[b] = {c.partial, 0.0f};
                s[b - 1] = {c.partial * 0.5f, 0.0f};
                s[b + 1] = {c.partial * 0.5f, 0.0f};
            }
        }
        auto e = make_estimator();
        const auto r = run(*e, s);
        EXPECT_EQ(r.voicing, 1.0f);
        EXPECT_NEAR(r.f0, c.expect, c.expect * 0.01f);
    }
}

TEST(F0Estimator, DegenerateSpectraAreUnvoiced) {
    auto e = make_estimator();
    AlignedComplexVector s;
    s.resize(BINS);
    s.length = BINS;
    struct Case {
        const char* what;
        float value;  // every bin
        float f0_min;
    };
    // silence, a flat spectrum, and a strongest bin below f0_min (bin 7 is
    // 54.7 Hz, inside the truncated range of f0_min 60)
    for (float v : {0.0f, 1e-9f, 1.0f, 1e3f}) {
        for (int k = 0; k < BINS; ++k) s[k] = {v, 0.0f};
        const auto r = run(*e, s);
        EXPECT_EQ(r.f0, 0.0f) << v;
        EXPECT_EQ(r.voicing, 0.0f) << v;
    }
    auto low = make_estimator(60.0f);
    for (int k = 0; k < BINS; ++k) s[k] = {0.0f, 0.0f};
    s[7] = {1.0f, 0.0f};
    s[14] = {0.5f, 0.0f};
    const auto r = run(*low, s);
    EXPECT_EQ(r.voicing, 0.0f);
    EXPECT_EQ(r.f0, 0.0f);
}

TEST(F0Estimator, TheFirstOfEqualStrongestBinsGivesTheCandidates) {
    // Two single-bin peaks of the same magnitude: the lower is the strongest bin, and
    // the first candidate is its frequency (its own harmonic 1; the other peak lies
    // beyond the tolerance of every harmonic of order 1).  Pairs within a vector's
    // reach of each other and far apart.
    struct Case {
        int first, second;
    };
    for (const Case c : {Case{40, 64}, Case{40, 42}, Case{41, 95}, Case{33, 38}}) {
        auto e = make_estimator();
        AlignedComplexVector s;
        s.resize(BINS);
        s.length = BINS;
        for (int k = 0; k < BINS; ++k) s[k] = {0.0f, 0.0f};
        s[c.first] = {0.0f, 0.75f};
        s[c.second] = {0.75f, 0.0f};
        const auto r = run(*e, s);
        EXPECT_EQ(r.voicing, 1.0f) << c.first;
        ASSERT_GT(e->candidates.length, 0) << c.first;
        EXPECT_EQ(e->candidates[0], float(c.first) * FS / N) << c.first << " " << c.second;
    }
}

TEST(F0Estimator, UpperMedianOfTheLastThreeVoicedChoices) {
    auto e = make_estimator();
    // a 125 Hz tone on its own is 125 Hz
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 125.0f, 1.25f);

    // after silence: 250 (median of one), then the 125 Hz tone (whose
    // candidates include 250) follows the upper median 250 of {250, 125},
    // then the median of {250, 125, 125} is 125
    AlignedComplexVector zero;
    zero.resize(BINS);
    zero.length = BINS;
    for (int k = 0; k < BINS; ++k) zero[k] = {0.0f, 0.0f};
    EXPECT_EQ(run(*e, zero).voicing, 0.0f);
    EXPECT_NEAR(run(*e, harmonic_spectrum(250.0f)).f0, 250.0f, 2.5f);
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 250.0f, 2.5f);
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 125.0f, 1.25f);
    // an unvoiced frame empties the history: the tone is itself again
    EXPECT_EQ(run(*e, zero).voicing, 0.0f);
    EXPECT_EQ(e->recent.count, 0);
    run(*e, harmonic_spectrum(250.0f));
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 250.0f, 2.5f);
    e->reset();
    EXPECT_NEAR(run(*e, harmonic_spectrum(125.0f, 2)).f0, 125.0f, 1.25f);
}

TEST(F0Estimator, AStrongestBinAboveTheHarmonicCeilingIsNoPeak) {
    // f0 range up to 6000 Hz: the strongest bin (4500 Hz) lies above the
    // 4000 Hz ceiling of the peaks, which come only from below it
    auto e = F0Estimator::create({FS, N, 55.0f, 6000.0f});
    auto s = harmonic_spectrum(500.0f);
    const int b = int(4500.0f * N / FS);
    s[b] = {5.0f, 0.0f};
    const auto r = run(*e, s);
    EXPECT_EQ(r.voicing, 1.0f);
    EXPECT_GE(r.f0, 55.0f);
    EXPECT_LE(r.f0, 6000.0f);
    ASSERT_GT(e->peak_freqs.length, 0);
    for (int p = 0; p < e->peak_freqs.length; ++p) EXPECT_LT(e->peak_freqs[p], 4000.0f);
    // the result is one of the candidates 4500 / l (or their weighted means)
    bool found = false;
    for (int i = 0; i < e->candidates.length; ++i) found = found || e->candidates[i] == r.f0;
    EXPECT_TRUE(found);
}

// Local maxima below f0_min are no peaks, those at or above it are, down to a peak
// exactly at f0_min: small isolated bins below the first harmonic, f0_min on a bin,
// between bins and just above one.
TEST(F0Estimator, PeaksStartAtTheFirstBinOfTheF0Range) {
    const int isolated[] = {4, 6, 8, 10};  // 31.25, 46.875, 62.5, 78.125 Hz
    const struct {
        float f0_min;
        int first;  // first isolated bin kept
    } cases[] = {{62.5f, 8}, {60.0f, 8}, {47.0f, 8}, {46.875f, 6}, {31.0f, 4}, {70.0f, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f0_min);
        auto e = make_estimator(c.f0_min, 1760.0f);
        auto s = harmonic_spectrum(250.0f);
        for (int b : isolated) s[b] = {0.05f, 0.0f};
        run(*e, s);
        std::vector<float> low, expected;
        for (int p = 0; p < e->peak_freqs.length; ++p)
            if (e->peak_freqs[p] < 100.0f) low.push_back(e->peak_freqs[p]);
        for (int b : isolated)
            if (b >= c.first) expected.push_back(static_cast<float>(b) * FS / static_cast<float>(N));
        EXPECT_EQ(low, expected);
    }
}

// The scores computed in parts, with the coverages' logs remembered per order and use,
// are those of the one expression, bit for bit: coverages that repeat, change and come
// back (a remembered log must follow its coverage), NaN and zero.
TEST(F0Estimator, ScoresInPartsMatchTheWholeScore) {
    auto e = make_estimator();
    const float ceiling = 1.0f + 0x1p-8f;
    const struct {
        int use, order;
        float ratio, cover;
    } steps[] = {
        {0, 1, ceiling, 0.5f},  {0, 1, ceiling, 0.5f},   {0, 1, ceiling, 0.25f}, {0, 1, ceiling, 0.5f},
        {1, 1, 0.3f, 0.5f},     {1, 1, 0.7f, 0.25f},     {0, 1, ceiling, 0.25f}, {1, 3, 1e-6f, 1e-6f},
        {1, 3, 0.9f, 0.0f},     {1, 3, 0.9f, NAN},       {1, 3, 0.9f, NAN},      {1, 3, 0.9f, 1.0f},
        {0, 16, ceiling, 2.0f / 3.0f}, {1, 16, 0.125f, 2.0f / 3.0f}, {0, 16, ceiling, 1.0f / 3.0f},
    };
    for (const auto& s : steps) {
        const float whole = F0Estimator::order_score(s.order, s.ratio, s.cover);
        const float ratio_part = s.ratio == ceiling ? e->ceiling_terms[s.order]
                                                    : F0Estimator::ratio_term(s.order, std::log10(s.ratio + 1e-6f));
        const float parts = F0Estimator::score_of_terms(s.order, ratio_part, e->coverage_log(s.use, s.order, s.cover));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(parts), std::bit_cast<std::uint32_t>(whole))
            << "use " << s.use << " order " << s.order << " ratio " << s.ratio << " cover " << s.cover;
    }
}

// The walk over peaks in ascending frequency takes, for every harmonic, the peak the
// plain scan of all peaks takes (smallest error below 1/8, the lowest index on equal
// errors), so every sum comes out the same, bit for bit.  Peaks on a coarse grid of
// exact binary values sit symmetrically around exact targets and repeat, so equal errors
// on both sides and within a side are frequent; the off-grid peaks cover the rest.
TEST(F0Estimator, SortedPeakWalkAgreesWithTheScanOfEveryPeak) {
    auto e = F0Estimator::create({FS, N, 50.0f, 1600.0f});
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> count(1, 70);
    std::uniform_int_distribution<int> grid(4, 320);  // 12.5 Hz steps up to 4000 Hz
    std::uniform_real_distribution<float> off_grid(50.0f, 4000.0f);
    std::uniform_real_distribution<float> amp(0.01f, 1.0f);
    std::uniform_int_distribution<int> star(1, 16);
    int differing = 0;
    int matching_trials = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int peaks = count(rng);
        const bool on_grid = trial % 3 != 0;
        std::vector<float> freqs(peaks);
        for (float& f : freqs) f = on_grid ? 12.5f * static_cast<float>(grid(rng)) : off_grid(rng);
        std::sort(freqs.begin(), freqs.end());
        float total = 0.0f;
        for (int p = 0; p < peaks; ++p) {
            e->peak_freqs[p] = freqs[p];
            e->peak_amps[p] = amp(rng);
            total += e->peak_amps[p];
        }
        // A strongest peak whose sub-multiples reach the f0 range's floor.
        const float f_star = on_grid ? 100.0f * static_cast<float>(star(rng)) : freqs[rng() % peaks];
        std::vector<float> walk[5], scan[5];
        for (int run = 0; run < 2; ++run) {
            e->scan_every_peak = run == 1;
            e->match_candidates(f_star, peaks, total);
            std::vector<float>* out = run == 0 ? walk : scan;
            out[0].assign(e->match_ratio.data, e->match_ratio.data + F0Estimator::MAX_ORDER + 1);
            out[1].assign(e->coverage.data, e->coverage.data + F0Estimator::MAX_ORDER + 1);
            out[2].assign(e->weighted_f0.data, e->weighted_f0.data + F0Estimator::MAX_ORDER + 1);
            out[3].assign(e->matched_amp.data, e->matched_amp.data + F0Estimator::MAX_ORDER + 1);
            out[4].assign(e->candidates.data, e->candidates.data + e->candidates.length);
        }
        for (int a = 0; a < 5; ++a) {
            ASSERT_EQ(walk[a].size(), scan[a].size());
            bool same = true;
            for (std::size_t i = 0; i < walk[a].size(); ++i)
                same = same && std::bit_cast<std::uint32_t>(walk[a][i]) == std::bit_cast<std::uint32_t>(scan[a][i]);
            if (!same) ++differing;
        }
        matching_trials += std::any_of(scan[3].begin(), scan[3].end(), [](float a) { return a > 0.0f; });
    }
    EXPECT_EQ(differing, 0);
    // Most trials match harmonics at all (the comparison is not between empty results).
    EXPECT_GT(matching_trials, 2700);
}

// The estimate leaves unmatched the orders whose score cannot be the best and whose
// candidate cannot be the nearest to the smoothing's median; matching every order gives
// the same f0, bit for bit.  Voice-like frames (harmonics of a random f0 with random
// levels and detuning, noise) in runs with jumps of an octave and more, so that the
// median often lies away from the frame's own best candidate.
TEST(F0Estimator, OrdersLeftUnmatchedDoNotChangeTheEstimate) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto lim : {std::pair{55.0f, 1760.0f}, std::pair{70.0f, 400.0f}}) {
        auto skipping = make_estimator(lim.first, lim.second);
        auto every = make_estimator(lim.first, lim.second);
        every->match_every_order = true;
        int voiced = 0, with_skipped = 0, differing = 0;
        float f0 = 150.0f;
        for (int frame = 0; frame < 1500; ++frame) {
            if (frame % 7 == 0) f0 = 60.0f * std::exp2(4.5f * unit(rng));
            AlignedComplexVector s;
            s.resize(BINS);
            s.length = BINS;
            const float noise = frame % 5 == 0 ? 0.3f : 0.01f;
            for (int k = 0; k < BINS; ++k) s[k] = {noise * (unit(rng) - 0.5f), noise * (unit(rng) - 0.5f)};
            const int loudest = 1 + static_cast<int>(unit(rng) * 4.0f);
            for (int h = 1; h * f0 < 4500.0f; ++h) {
                const float pos = h * f0 * (1.0f + 0.02f * (unit(rng) - 0.5f)) * N / FS;
                const int b = static_cast<int>(pos);
                if (b < 1 || b + 2 >= BINS) break;
                const float a = (h == loudest ? 2.0f : unit(rng)) / static_cast<float>(h);
                const float frac = pos - static_cast<float>(b);
                s[b] += std::complex<float>(a * (1.0f - frac), 0.0f);
                s[b + 1] += std::complex<float>(0.0f, a * frac);
            }
            const Estimate a = run(*skipping, s);
            const Estimate b = run(*every, s);
            differing += std::bit_cast<std::uint32_t>(a.f0) != std::bit_cast<std::uint32_t>(b.f0) ||
                         std::bit_cast<std::uint32_t>(a.voicing) != std::bit_cast<std::uint32_t>(b.voicing);
            voiced += a.voicing == 1.0f;
            // An order left unmatched keeps its initial entries.
            bool skipped = false;
            for (int l = 1; l <= skipping->candidates.length; ++l)
                skipped = skipped || (skipping->match_ratio[l] == 1e-6f && every->match_ratio[l] != 1e-6f);
            with_skipped += skipped;
        }
        EXPECT_EQ(differing, 0) << lim.first;
        EXPECT_GT(voiced, 1000) << lim.first;
        EXPECT_GT(with_skipped, 100) << lim.first;
    }
}

TEST(F0Estimator, VoicedResultsStayWithinTheLimits) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (auto lim : {std::pair{55.0f, 1760.0f}, std::pair{100.0f, 300.0f}, std::pair{300.0f, 6000.0f}}) {
        auto e = F0Estimator::create({FS, N, lim.first, lim.second});
        AlignedComplexVector s;
        s.resize(BINS);
        s.length = BINS;
        for (int frame = 0; frame < 40; ++frame) {
            for (int k = 0; k < BINS; ++k) s[k] = {d(rng), d(rng)};
            float f0 = -1, v = -1;
            e->estimate(s, f0, v);
            if (v == 1.0f) {
                EXPECT_GE(f0, lim.first);
                EXPECT_LE(f0, lim.second);
            } else {
                EXPECT_EQ(v, 0.0f);
                EXPECT_EQ(f0, 0.0f);
            }
        }
    }
}

TEST(F0Estimator, RefusesParametersItsArraysCannotServe) {
    struct Case { float fs; int n; float lo, hi; };
    const Case cases[] = {
        {FS, 16, 55, 1760},   {FS, 0, 55, 1760},   {FS, 1000, 55, 1760}, {FS, 64, 55, 1760},
        {FS, N, 0, 1760},     {FS, N, -5, 1760},   {FS, N, NAN, 1760},   {FS, N, 55, NAN},
        {FS, N, 300, 200},    {FS, N, 55, INFINITY}, {0, N, 55, 1760},   {NAN, N, 55, 1760},
        {FS, N, 3.0f, 1760},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(F0Estimator::create({c.fs, c.n, c.lo, c.hi}), std::invalid_argument)
            << c.fs << " " << c.n << " " << c.lo << " " << c.hi;
    }
    // 4000 / 125 = 32 harmonics fit the 33 bins of N = 64
    EXPECT_NO_THROW(F0Estimator::create({FS, 64, 125.0f, 1760.0f}));
    auto e = make_estimator();
    AlignedComplexVector short_spectrum;
    short_spectrum.resize(10);
    short_spectrum.length = 10;
    float f0, v;
    EXPECT_THROW(e->estimate(short_spectrum, f0, v), std::invalid_argument);
}

TEST(UpperMedian, RankHalfOfTheCount) {
    struct Case { std::vector<float> v; float expect; };
    const Case cases[] = {
        {{5}, 5}, {{100, 300}, 300}, {{300, 100}, 300}, {{100, 300, 200}, 200},
        {{4, 1, 3, 2}, 3}, {{7, 7, 1}, 7},
    };
    for (auto c : cases) EXPECT_EQ(upper_median(c.v.data(), int(c.v.size())), c.expect);
}

TEST(PitchClass, SemitonesAboveC) {
    struct Case { float f, pc; };
    for (auto c : {Case{440, 9}, Case{880, 9}, Case{220, 9}, Case{261.6256f, 0}, Case{246.9417f, 11},
                   Case{0, 0}, Case{-3, 0}})
        EXPECT_NEAR(pitch_class(c.f), c.pc, 1e-3f) << c.f;
}


// ---- the analyser over signals (runs the FFT) ----

// 1/h harmonics up to the Nyquist frequency, random phases.
std::vector<float> harmonic_tone(float f0, float fs, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::vector<double> x(n, 0.0);
    for (int h = 1; h * f0 < fs / 2; ++h) {
        const double ph = phase(rng), w = 2.0 * M_PI * h * f0 / fs;
        for (int i = 0; i < n; ++i) x[i] += std::sin(w * i + ph) / h;
    }
    return std::vector<float>(x.begin(), x.end());
}

struct Track {
    FrameAnalyserParams params;
    std::unique_ptr<F0Analyser> analyser;
};

Track analyse(const std::vector<float>& x, FrameAnalyserParams p) {
    Track t{p, std::make_unique<F0Analyser>()};
    F0Analyser::configure(t.params, t.analyser.get());
    SignalRingBuffer in;
    in.reset(int(x.size()));
    in.push_block(x.data(), int(x.size()));
    EXPECT_EQ(t.analyser->feed(in), int(x.size()));
    return t;
}

// Tones with 1/h harmonics, every frame whose window lies on the tone within
// 1 % and no octave error, with the default range 55 .. 1760 Hz from 70 Hz up
// to 1500 Hz.  The default window spans two periods of f0_min: its Blackman
// main lobe (three of its bins, 82 Hz at f0_min 55, on each side) does not
// separate the harmonics of tones below about 70 Hz, so those ask for a lower
// f0_min and with it a longer window.
TEST(F0Analyser, HarmonicTonesWithoutOctaveErrors) {
    struct Case { float f0, lo, hi; int hop; };
    const Case cases[] = {
        {60, 40, 1760, -1},   {65, 40, 1760, -1},   {70, 55, 1760, -1},   {82, 55, 1760, -1},
        {110, 55, 1760, -1},  {155, 55, 1760, -1},  {220, 55, 1760, -1},  {330, 55, 1760, -1},
        {440, 55, 1760, -1},  {700, 55, 1760, -1},  {880, 55, 1760, -1},  {1000, 55, 1760, -1},
        {1046, 55, 1760, -1}, {1200, 55, 1760, -1}, {1400, 55, 1760, -1}, {1500, 55, 1760, -1},
        {1500, 800, 2000, 20},  // a window of 2 fs / 800 is shorter than the default hop
    };
    for (float fs : {16000.0f, 44100.0f}) {
        for (const auto& c : cases) {
            const float f0 = c.f0;
            SCOPED_TRACE(testing::Message() << fs << " Hz, tone " << f0);
            const int n = int(fs * 0.4f);
            const auto t = analyse(harmonic_tone(f0, fs, n, unsigned(f0)), {fs, -1, c.hop, true, 0, 0, c.lo, c.hi});
            const auto& a = *t.analyser;
            const int lead = (t.params.winlen - 1) / 2;
            int inside = 0;
            for (size_t k = 0; k < a.f0s.size(); ++k) {
                const std::int64_t first = std::int64_t(k) * t.params.hop - lead;
                if (first < 0 || first + t.params.winlen > n) continue;  // window not fully on the tone
                ++inside;
                ASSERT_EQ(a.voicings[k], 1.0f) << "frame " << k;
                ASSERT_NEAR(a.f0s[k], f0, 0.01f * f0) << "frame " << k;
                EXPECT_NEAR(a.pitch_classes[k], pitch_class(a.f0s[k]), 1e-6f);
            }
            EXPECT_GT(inside, 3);
        }
    }
}

TEST(F0Analyser, SilenceAndFlatSpectraAreUnvoiced) {
    const float fs = 16000.0f;
    std::vector<float> silence(8000, 0.0f);
    std::vector<float> impulses(8000, 0.0f);  // one impulse per frame: a flat spectrum
    for (size_t i = 0; i < impulses.size(); i += 1000) impulses[i] = 0.8f;
    for (const auto* x : {&silence, &impulses}) {
        const auto t = analyse(*x, {fs, -1, -1, true, 0, 0, 55, 1760});
        ASSERT_FALSE(t.analyser->f0s.empty());
        for (size_t k = 0; k < t.analyser->f0s.size(); ++k) {
            EXPECT_EQ(t.analyser->f0s[k], 0.0f) << k;
            EXPECT_EQ(t.analyser->voicings[k], 0.0f) << k;
            EXPECT_EQ(t.analyser->pitch_classes[k], 0.0f) << k;
        }
    }
}

TEST(F0Analyser, FrameCountsTimesAndSizes) {
    struct Case {
        float fs, f0_min;
        bool at_t0;
        int length, winlen, hop, fft_size;
    };
    const Case cases[] = {
        {16000, 55, true, 0, 582, 80, 2048},     {16000, 55, true, 291, 582, 80, 2048},
        {16000, 55, true, 292, 582, 80, 2048},   {16000, 55, true, 5000, 582, 80, 2048},
        {16000, 55, false, 581, 582, 80, 2048},  {16000, 55, false, 582, 582, 80, 2048},
        {16000, 55, false, 5000, 582, 80, 2048}, {44100, 55, true, 802, 1604, 220, 4096},
        {44100, 55, true, 803, 1604, 220, 4096}, {44100, 55, true, 20000, 1604, 220, 4096},
        {16000, 100, true, 4000, 320, 80, 1024}, {8000, 55, true, 4000, 291, 40, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fs << " " << c.f0_min << " " << c.at_t0 << " T=" << c.length);
        const auto t = analyse(harmonic_tone(200.0f, c.fs, c.length, 1), {c.fs, -1, -1, c.at_t0, 0, 0, c.f0_min, 1760});
        const auto& a = *t.analyser;
        EXPECT_EQ(t.params.winlen, c.winlen);
        EXPECT_EQ(t.params.hop, c.hop);
        EXPECT_EQ(a.fft_size, c.fft_size);
        EXPECT_EQ(a.spectrum.length, c.fft_size / 2 + 1);
        const int total = (c.at_t0 ? (c.winlen - 1) / 2 : 0) + c.length;
        const int frames = total >= c.winlen ? (total - c.winlen) / c.hop + 1 : 0;
        ASSERT_EQ(int(a.times.size()), frames);
        ASSERT_EQ(a.f0s.size(), a.times.size());
        ASSERT_EQ(a.voicings.size(), a.times.size());
        ASSERT_EQ(a.pitch_classes.size(), a.times.size());
        for (int k = 0; k < frames; ++k) EXPECT_EQ(a.times[k], float(std::int64_t(k) * c.hop) / c.fs) << k;
        // the Blackman window's spectrum at eight times the FFT size
        EXPECT_FLOAT_EQ(a.bins_per_hz, float(8 * c.fft_size) / c.fs);
        ASSERT_EQ(a.window_db.length, 4 * c.fft_size + 1);
        EXPECT_NEAR(a.window_db[0], 0.0f, 1e-4f);  // unit sum: 0 dB at DC
        EXPECT_LT(a.window_db[4 * c.fft_size], -60.0f);
    }
}

TEST(F0Analyser, ResetStartsTheTrackAgain) {
    const auto x = harmonic_tone(180.0f, 16000.0f, 6000, 2);
    auto t = analyse(x, {16000, -1, -1, true, 0, 0, 55, 1760});
    const auto f0s = t.analyser->f0s;
    t.analyser->reset();
    EXPECT_TRUE(t.analyser->times.empty());
    SignalRingBuffer in;
    in.reset(6000);
    in.push_block(x.data(), 6000);
    t.analyser->feed(in);
    EXPECT_EQ(t.analyser->f0s, f0s);
}

TEST(F0Analyser, RefusesSettingsTheEstimatorCannotServe) {
    struct Case { float fs; int winlen, hop; float lo, hi; };
    const Case cases[] = {
        {16000, -1, -1, 0.0f, 1760},  {16000, -1, -1, -55.0f, 1760}, {16000, -1, -1, 300, 200},
        {16000, -1, -1, NAN, 1760},   {16000, -1, -1, 55, NAN},      {150, -1, -1, 55, 1760},
        {0, -1, -1, 55, 1760},        {16000, 10, 5, 55, 1760},      {16000, 1, 1, 55, 1760},
        {16000, 582, 0, 55, 1760},    {16000, 582, 600, 55, 1760},   {16000, 0x7FFFFFF0, 80, 55, 1760},
        {16000, -1, -1, 1e-30f, 1760},
    };
    for (const auto& c : cases) {
        F0Analyser a;
        FrameAnalyserParams p{c.fs, c.winlen, c.hop, true, 0, 0, c.lo, c.hi};
        EXPECT_THROW(F0Analyser::configure(p, &a), std::invalid_argument)
            << c.fs << " " << c.winlen << " " << c.hop << " " << c.lo << " " << c.hi;
    }
}

}  // namespace
