#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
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

}  // namespace
