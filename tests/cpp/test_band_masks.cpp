/*
 * Checks frequency-band masks, the hearing weighting and the band level measurement against values
 * worked out in the tests. Most tests let configure size and fill a BandMaskSet from a sample rate
 * and a transform length, then read its masks directly. The grid test calls the static build_masks
 * instead, and the curve test needs no set at all. Expected values come from tables, closed
 * formulas or a plain reference loop, and tolerances range from bit equality to 1e-3. No state
 * passes from one test to another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/band_masks.h"

using namespace lurvanto;

namespace {

// Adds up in double, so that rounding in the sum itself stays far below the 1e-5 tolerance of the
// unit-sum checks.
double mask_sum(const AlignedFloatVector& m) {
    double s = 0.0;
    for (int j = 0; j < m.length; ++j) s += m.data[j];
    return s;
}

}  // namespace

TEST(BandMasks, BandsAndWeightsPerSampleRate) {
    struct Case {
        float fs;
        std::vector<float> crossovers;
        std::vector<float> weights;
    };
    // Each row has one more weight than crossovers, because n edges separate n + 1 bands. The
    // 15999 and 16000 rows pin the rate at which the 4000 Hz edge appears: it is present at
    // exactly 16000.
    const Case cases[] = {
        {8000.0f, {}, {1.0f}},
        {15999.0f, {}, {1.0f}},
        {16000.0f, {4000.0f}, {0.5f, 1.0f}},
        {22050.0f, {4000.0f, 8000.0f}, {0.5f, 1.0f, 1.0f}},
        {32000.0f, {4000.0f, 8000.0f}, {0.5f, 1.0f, 1.0f}},
        {44100.0f, {4000.0f, 8000.0f, 14000.0f}, {0.5f, 1.0f, 1.0f, 1.0f}},
        {48000.0f, {4000.0f, 8000.0f, 14000.0f}, {0.5f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(band_crossovers(c.fs), c.crossovers) << c.fs;
        BandMaskSet set;
        set.configure(300, 512, c.fs, false);
        const int bands = static_cast<int>(c.weights.size());
        // Stops the test on a wrong band count, since the checks below all build on it.
        ASSERT_EQ(set.band_count(), bands) << c.fs;
        EXPECT_EQ(static_cast<int>(set.reference_masks.size()), bands);
        EXPECT_EQ(static_cast<int>(set.current_masks.size()), bands);
        EXPECT_EQ(std::vector<float>(set.band_weights.begin(), set.band_weights.end()), c.weights) << c.fs;
        EXPECT_EQ(set.reference_levels.length, bands);
        EXPECT_EQ(set.current_levels.length, bands);
        EXPECT_EQ(set.eq_window.length, 300);
        EXPECT_NEAR(mask_sum(set.eq_window), 1.0, 1e-5);
        EXPECT_EQ(set.reference_frame.length, 300);
        // A real transform of 512 points has 512 / 2 + 1 = 257 distinct bins.
        EXPECT_EQ(set.current_spectrum.length, 257);
    }
}

// The raw masks split every bin completely; the two bands that meet at a crossover
// each hold half of it there; the reference masks are unit-sum with or without the
// hearing weighting.
TEST(BandMasks, GainMasksSplitEveryBinAndReferenceMasksHaveUnitSum) {
    struct Case {
        float fs;
        int m;
    };
    // The rates cover one, two, three and four bands.
    for (const Case c : {Case{8000.0f, 256}, Case{16000.0f, 512}, Case{22050.0f, 1024}, Case{32000.0f, 512},
                         Case{44100.0f, 2048}, Case{48000.0f, 1024}}) {
        for (bool weighting : {false, true}) {
            BandMaskSet set;
            set.configure(c.m / 2, c.m, c.fs, weighting);
            const int bins = c.m / 2 + 1;
            for (int j = 0; j < bins; ++j) {
                float s = 0.0f;
                for (const auto& g : set.gain_masks) s += g->data[j];
                ASSERT_NEAR(s, 1.0f, 1e-6f) << c.fs << " bin " << j;
            }
            const std::vector<float> f = band_crossovers(c.fs);
            for (std::size_t i = 0; i < f.size(); ++i) {
                // Crossover position in bins: 512 * 4000 / 16000 = 128, but 1024 * 4000 / 22050 is
                // about 185.76. Only a whole-numbered position has a bin exactly on the edge, so
                // of these cases just 16000 and 32000 reach the half-value checks.
                const double centre = static_cast<double>(c.m) * f[i] / c.fs;
                if (centre != std::floor(centre)) continue;
                const int j = static_cast<int>(centre);
                EXPECT_NEAR(set.gain_masks[i]->data[j], 0.5f, 1e-3f) << c.fs << " crossover " << f[i];
                EXPECT_NEAR(set.gain_masks[i + 1]->data[j], 0.5f, 1e-3f) << c.fs << " crossover " << f[i];
            }
            for (const MaskSet* ms : {&set.reference_masks, &set.current_masks}) {
                for (const auto& r : *ms) {
                    ASSERT_EQ(r->length, bins);
                    // Weighting scales bins unequally, so this holds only if the masks are
                    // normalised after it has been applied.
                    EXPECT_NEAR(mask_sum(*r), 1.0, 1e-5) << c.fs << " weighting " << weighting;
                }
            }
        }
    }
}

TEST(BandMasks, EdgeShapes) {
    // fs 8000: one flat band of unit sum
    BandMaskSet one;
    one.configure(200, 256, 8000.0f, false);
    for (int j = 0; j < 129; ++j) ASSERT_FLOAT_EQ(one.reference_masks[0]->data[j], 1.0f / 129.0f);

    // fs 16000, M 512: crossover at bin 128 with an edge width of 12.8 bins
    BandMaskSet two;
    two.configure(256, 512, 16000.0f, false);
    // 12.8 bins of 31.25 Hz are 400 Hz, a tenth of the crossover frequency. Bin 128 gives exactly
    // 0.5, and bin 141 gives 1 / (e^1.016 + 1), about 0.27, for the lower band.
    for (int u : {100, 128, 141, 160}) {
        const double want = 1.0 / (std::exp((u - 128.0) / 12.8) + 1.0);
        EXPECT_NEAR(two.gain_masks[0]->data[u], want, 1e-6) << u;
        EXPECT_NEAR(two.gain_masks[1]->data[u], 1.0 - want, 1e-6) << u;
    }

    // fs 22050: the 8000 Hz edge is limited by the 3025 Hz to the Nyquist frequency
    BandMaskSet three;
    three.configure(1024, 2048, 22050.0f, false);
    const double centre = 2048.0 * 8000.0 / 22050.0;
    // 302.5 Hz is a tenth of 3025 Hz, where a tenth of the crossover itself would be 800 Hz. The
    // centre is near bin 743.04 and the width near 28.1 bins, so bin 771 expects about 0.73 in the
    // top band.
    const double width = 2048.0 / 22050.0 * 302.5;
    for (int u : {700, 743, 771, 820}) {
        const double want = 1.0 - 1.0 / (std::exp((u - centre) / width) + 1.0);
        EXPECT_NEAR(three.gain_masks[2]->data[u], want, 1e-5) << u;
    }
}

// Masks are built on the larger grid and sampled nearest-below onto each target grid.
TEST(BandMasks, BuildOnTwoGrids) {
    const std::vector<float> f = band_crossovers(44100.0f);
    // The larger grid comes once as the second argument and once as the first, and 1024 / 384 is
    // not a whole ratio, so the rounding down is exercised.
    for (auto [a, b] : {std::pair{256, 1024}, std::pair{1024, 384}}) {
        MaskSet x, y, z;
        BandMaskSet::build_masks(f, 44100.0f, a, x, b, y, z, false);
        const int d = std::max(a, b);
        ASSERT_EQ(z.size(), 4u);
        ASSERT_EQ(x.size(), 4u);
        ASSERT_EQ(y.size(), 4u);
        for (int band = 0; band < 4; ++band) {
            ASSERT_EQ(z[band]->length, d / 2 + 1);
            for (auto [grid, set] : {std::pair{a, &x}, std::pair{b, &y}}) {
                const AlignedFloatVector& r = *(*set)[band];
                ASSERT_EQ(r.length, grid / 2 + 1);
                double sum = 0.0;
                // Integer division picks the bin at or below: for grid 384 and d 1024, j = 7 reads
                // 7168 / 384 = 18. The sum runs over the sampled bins only, so each grid gets its
                // own divisor.
                for (int j = 0; j <= grid / 2; ++j) sum += z[band]->data[j * d / grid];
                for (int j = 0; j <= grid / 2; j += 7) {
                    EXPECT_NEAR(r.data[j], z[band]->data[j * d / grid] / sum, 1e-6) << grid << " " << band << " " << j;
                }
            }
        }
    }
}

TEST(HearingWeighting, CurvePointsAndFactors) {
    struct Row {
        int k;
        float hz, db;
    };
    // From k = 1 the frequencies follow 10^((k - 1) / 100), a hundred points per decade: k = 301
    // gives 1000 Hz. Point 0 stands apart, at 0 Hz with a huge level.
    const Row rows[] = {{0, 0.0f, 1000000.0f},       {1, 1.0f, 153.17885f},       {101, 10.0f, 121.56516f},
                        {201, 100.0f, 71.609467f},    {296, 891.25f, 49.786186f},  {301, 1000.0f, 50.011032f},
                        {319, 1513.56f, 53.048973f},  {351, 3162.28f, 46.051113f}, {400, 9772.37f, 63.793015f},
                        {424, 16982.44f, 45.264881f}, {431, 19952.62f, 85.348854f}, {438, 23442.29f, 216.89438f},
                        {439, 23988.33f, 245.92912f}};
    for (const auto& r : rows) {
        EXPECT_NEAR(hearing_curve_frequency(r.k), r.hz, 0.01f) << r.k;
        EXPECT_FLOAT_EQ(hearing_curve_level(r.k), r.db) << r.k;
    }
    // listed local extrema stay extrema; the smallest level is at 16982 Hz
    for (int k : {296, 351, 424}) {
        EXPECT_LT(hearing_curve_level(k), hearing_curve_level(k - 1)) << k;
        EXPECT_LT(hearing_curve_level(k), hearing_curve_level(k + 1)) << k;
    }
    for (int k : {319, 400}) {
        EXPECT_GT(hearing_curve_level(k), hearing_curve_level(k - 1)) << k;
        EXPECT_GT(hearing_curve_level(k), hearing_curve_level(k + 1)) << k;
    }
    // Greater-or-equal, because the loop also compares point 424 with itself.
    for (int k = 1; k < HEARING_CURVE_POINTS; ++k) {
        EXPECT_GE(hearing_curve_level(k), hearing_curve_level(424)) << k;
    }

    struct Bin {
        int c;
        float fs;
        int j;
        double db;
    };
    // Bins are fs / c apart: 1000 Hz in the first two rows, 100 Hz in the others. The last two
    // expect the level of point 438, not the 245.93 of point 439, even at 24000 Hz.
    const Bin bins[] = {
        {48, 48000.0f, 0, 1.0e6},          // 0 Hz: no weight
        {48, 48000.0f, 1, 50.011032},      // exactly 1000 Hz
        {480, 48000.0f, 237, 216.89438},   // 23700 Hz: beyond the last point read
        {480, 48000.0f, 240, 216.89438},   // 24000 Hz
    };
    for (const auto& b : bins) {
        AlignedFloatVector m;
        m.resize_with_length(b.c / 2 + 1);
        for (int j = 0; j < m.length; ++j) m.data[j] = 2.0f;
        apply_hearing_weighting(m, b.c, b.fs);
        const double want = 2.0 * std::pow(10.0, -b.db * 0.05);
        // The tolerance is relative because the factors span many decades. At 0 Hz the power
        // underflows to 0, and so does the tolerance, so the result must be exactly 0.
        EXPECT_NEAR(m.data[b.j], want, 1e-4 * want) << b.j;
    }
}

TEST(BandLevels, KnownSpectra) {
    BandMaskSet set;
    set.configure(512, 1024, 44100.0f, false);
    AlignedComplexVector x;
    x.resize_with_length(513);

    // silence: every level 0
    for (int j = 0; j < 513; ++j) x.data[j] = {0.0f, 0.0f};
    band_levels(set.reference_masks, x, set.reference_levels);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(set.reference_levels.data[b], 0.0f);

    // constant magnitude 5 (from 3 + 4i): unit-sum masks measure 5 in every band
    for (int j = 0; j < 513; ++j) x.data[j] = {3.0f, -4.0f};
    band_levels(set.reference_masks, x, set.reference_levels);
    for (int b = 0; b < 4; ++b) EXPECT_NEAR(set.reference_levels.data[b], 5.0f, 5e-5f) << b;

    // one bin: the level is its magnitude times the mask value there
    for (int j = 0; j < 513; ++j) x.data[j] = {0.0f, 0.0f};
    // Bin 100 lies at 100 * 44100 / 1024, about 4307 Hz, just above the 4000 Hz crossover, where
    // the two lowest bands overlap.
    x.data[100] = {0.0f, 2.0f};
    band_levels(set.gain_masks, x, set.current_levels);
    for (int b = 0; b < 4; ++b) EXPECT_FLOAT_EQ(set.current_levels.data[b], 2.0f * set.gain_masks[b]->data[100]) << b;

    // any spectrum: each level is the single-precision sum in the order the loops define
    // (eight partial sums in bin order over the residues j mod 8, joined pairwise), bit
    // for bit
    unsigned state = 99u;
    for (int j = 0; j < 513; ++j) {
        // Unsigned arithmetic wraps, and the fixed seed makes the spectrum the same on each run.
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Scaling gives [0, 16), so re lies
        // in [-8, 8); the imaginary part below lies in [-2, 2).
        const float re = static_cast<float>(state >> 8) * 0x1p-20f - 8.0f;
        state = state * 1664525u + 1013904223u;
        x.data[j] = {re, static_cast<float>(state >> 8) * 0x1p-22f - 2.0f};
    }
    band_levels(set.reference_masks, x, set.reference_levels);
    for (int b = 0; b < 4; ++b) {
        float s[8] = {};
        for (int j = 0; j < 513; ++j) {
            const float re = x.data[j].real(), im = x.data[j].imag();
            // With 513 bins, s[0] takes 65 terms and the other sums 64.
            s[j % 8] += std::sqrt(re * re + im * im) * set.reference_masks[b]->data[j];
        }
        // Float addition is not associative, so another grouping can change the last bits and fail
        // the exact comparison. A change to the summation order in band_levels has to be mirrored
        // here.
        const float sum = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
        EXPECT_EQ(set.reference_levels.data[b], sum) << b;
    }
}
