/*
 * Checks the precomputed function tables, the raised-cosine kernel table and the analysis windows
 * against known values. A table is a uniform grid: a read turns its argument into a position
 * through x_min and scale, then interpolates, rounds to the nearest entry or clamps at the ends.
 * Grid constants are compared to the last bit because they decide where a read lands, while
 * computed curves get small tolerances. The window tests cover end values, unit sum and symmetry,
 * and the last one the conversion of magnitudes to decibels.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ring_buffer.h"
#include "engine/windows.h"

using namespace lurvanto;

namespace {

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Grid constants are held as raw bits, so a difference in the last place fails and is printed as
// one.
struct TableCase {
    const char* name;
    const LookupTable* table;
    float x_min;
    std::uint32_t step, x_max, scale;
    int count;
};

TEST(LookupTable, GridsAndEndsAreBitExact) {
    const TableCase cases[] = {
        {"lin2db", &lin2db_table, 0x1p-23f, 0x3A5AA2B0, 0x3F80004D, 0x4495DFA7, 1200},
        {"db2lin", &db2lin_table, -300.0f, 0x3E801B54, 0x3B451200, 0x407FC8BA, 1200},
        {"cos", &cos_table, 0.0f, 0x3BCE17F1, 0x40C90FE9, 0x431EFEE1, 1000},
        {"sin", &sin_table, 0.0f, 0x3BCE17F1, 0x40C90FE9, 0x431EFEE1, 1000},
        {"soft_clip", &soft_clip_table, 0.0f, 0x3BA3D70A, bits(3.0f), bits(200.0f), 601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table->x_min, c.x_min);
        EXPECT_EQ(bits(c.table->step), c.step);
        EXPECT_EQ(bits(c.table->x_max), c.x_max);
        EXPECT_EQ(bits(c.table->scale), c.scale);
        EXPECT_EQ(c.table->count, c.count);
    }
}

TEST(LookupTable, EntriesAtTheEnds) {
    EXPECT_NEAR(lin2db_table.data[0], -138.4738f, 1e-4f);
    // The lin2db grid ends at 1 + 77 / 2^23, slightly above 1, hence a last entry just over 0 dB.
    EXPECT_NEAR(lin2db_table.data[1199], 0.0000797f, 1e-6f);
    // Exactly 0, although -300 dB is a ratio of 10^-15.
    EXPECT_EQ(db2lin_table.data[0], 0.0f);
    EXPECT_EQ(db2lin_table.data[1199], 1.0f);
    EXPECT_EQ(db2lin_table.data[1198], 0.971941054f);
    EXPECT_EQ(cos_table.data[0], 1.0f);
    EXPECT_EQ(sin_table.data[0], 0.0f);
    EXPECT_EQ(soft_clip_table.data[0], 0.0f);
    EXPECT_EQ(soft_clip_table.data[599], 1.0f);
    EXPECT_EQ(soft_clip_table.data[600], 1.0f);
    EXPECT_LT(soft_clip_table.data[598], 1.0f);
    EXPECT_EQ(soft_clip_table.data[300], 0.875f);
}

// The db2lin grid ends near 0.003 rather than 0, so a read at 0 dB falls about 0.012 of a step
// before the last entry and gives about 0.99966. A lin2db read at 0 lies 2^-23 below the grid and
// follows the first segment slightly past entry 0, whereas -400 and -10 return the first entry of
// their tables. NaN also reads entry 0.
TEST(LookupTable, InterpolatedReads) {
    struct Case { const LookupTable* t; float x, expect, tol; };
    const Case cases[] = {
        {&db2lin_table, -400.0f, 0.0f, 0.0f},
        {&db2lin_table, 6.0f, 1.0f, 0.0f},
        {&db2lin_table, -6.0206f, 0.500016f, 2e-6f},
        {&db2lin_table, 0.0f, 0.999661f, 2e-6f},
        {&lin2db_table, 0.0f, -138.484787f, 2e-4f},
        {&lin2db_table, 5.0f, lin2db_table.data[1199], 0.0f},
        {&lin2db_table, lin2db_table.x_max, lin2db_table.data[1199], 0.0f},
        {&cos_table, -10.0f, 1.0f, 0.0f},
        {&cos_table, 1e30f, cos_table.data[999], 0.0f},
        {&cos_table, NAN, cos_table.data[0], 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.t->interpolate(c.x), c.expect, c.tol) << c.x;
    // between two entries: the straight line between them
    for (int i : {0, 10, 500, 998}) {
        const float x0 = cos_table.x_min + i * cos_table.step;
        const float mid = x0 + 0.5f * cos_table.step;
        EXPECT_NEAR(cos_table.interpolate(mid), 0.5f * (cos_table.data[i] + cos_table.data[i + 1]),
                    2e-6f)
            << i;
        // A straight line over a step h misses a cosine by at most h * h / 8, here about 5e-6 for
        // h = 0.0063.
        EXPECT_NEAR(cos_table.interpolate(mid), std::cos(mid), 2e-5f);
    }
}

TEST(LookupTable, NearestAndSoftClipReads) {
    // The position is rounded, not cut: 2 pi lands at about 998.999 and reads entry 999, while pi
    // lands just under 499.5 and reads 499.
    EXPECT_EQ(cos_table.nearest_index(6.28318548f), 999);
    EXPECT_EQ(cos_table.nearest_index(3.14159274f), 499);
    EXPECT_EQ(cos_table.nearest(3.14159274f), cos_table.data[499]);
    EXPECT_EQ(sin_table.nearest_index(-1.0f), 0);    // clamped
    EXPECT_EQ(sin_table.nearest_index(100.0f), 999);  // clamped
    struct Case { float t, expect; };
    for (auto c : {Case{3.0f, 1.0f}, Case{7.5f, 1.0f}, Case{1.5f, 0.875f}, Case{0.0f, 0.0f}})
        EXPECT_EQ(soft_clip_table.soft_clip_read(c.t), c.expect) << c.t;
}

TEST(KernelTable, RaisedCosineGridAndValues) {
    for (float beta : {0.0f, 0.25f, 0.5f, 1.0f}) {
        KernelTable k;
        k.build_raised_cosine(beta);
        EXPECT_EQ(k.taps, 5);
        EXPECT_EQ(k.count, 240);
        EXPECT_EQ(bits(k.step), 0x3CCDA82Bu);
        EXPECT_EQ(bits(k.x_max), 0x40BFFFE8u);
        EXPECT_EQ(bits(k.scale), 0x421F5569u);
        EXPECT_EQ(k.data[0], 1.0f);
        // The raised-cosine formula is 0/0 at distance 0 and, for beta above 0, at 1 / (2 beta),
        // for example 1 when beta is 0.5.
        for (int i = 0; i < k.count; ++i) ASSERT_TRUE(std::isfinite(k.data[i])) << beta << " " << i;
    }
    // beta 0 is the plain sinc: zero at every integer distance
    KernelTable k;
    k.build_raised_cosine(0.0f);
    // Integer distances fall between grid points (1 is at position 39.8), so the zeros hold only
    // to within the interpolation error.
    for (int d = 1; d <= 5; ++d) EXPECT_NEAR(k.interpolate(float(d)), 0.0f, 2e-3f) << d;
    k.build_raised_cosine(0.5f);  // rebuilding frees the previous entries
    EXPECT_EQ(k.beta, 0.5f);
}

TEST(Windows, BlackmanEndsAndCentre) {
    float w[5];
    blackman_window(w, 5, false);
    // The ends are a0 - 0.5 + a2 with cos 0 = 1 exactly, so they show the coefficients
    // to the last bit: a0 is the single-precision (1 - 0.16) / 2 (0x3ED70A3E).
    const float a0 = std::bit_cast<float>(std::uint32_t{0x3ED70A3E});
    const float a2 = std::bit_cast<float>(std::uint32_t{0x3DA3D70A});
    // With exact coefficients 0.42 - 0.5 + 0.08 cancels to 0, so what remains is rounding and
    // depends on the order of the operations.
    const float end = (a0 - 0.5f) + a2;
    EXPECT_EQ(w[0], end);
    EXPECT_EQ(w[4], end);
    EXPECT_NEAR(w[2], 1.0f, 1e-6f);
    EXPECT_NEAR(w[1], w[3], 1e-6f);
}

TEST(Windows, UnitSumWindowsSumToOneAndAreSymmetric) {
    using Fill = void (*)(float*, int);
    const Fill fills[] = {
        [](float* v, int n) { blackman_window(v, n, true); },
        hann_window_unit_sum,
        hamming_window_unit_sum,
    };
    for (Fill fill : fills) {
        for (int n : {1, 3, 64, 441, 582, 1604, 4097}) {
            std::vector<float> w(n);
            fill(w.data(), n);
            // Summed in double so that the check does not add rounding of its own over thousands
            // of points.
            double sum = 0.0;
            for (float x : w) sum += x;
            EXPECT_NEAR(sum, 1.0, 1e-5) << n;
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(w[i]));
                // The tolerance shrinks with n because entries of a unit-sum window are of the
                // order of 1 / n.
                ASSERT_NEAR(w[i], w[n - 1 - i], 1e-6f / n + 1e-9f) << n << " " << i;
            }
        }
    }
    // a one-point window is its own peak
    float one = 0.0f;
    hann_window_unit_sum(&one, 1);
    EXPECT_EQ(one, 1.0f);
}

TEST(Windows, HammingShapeAndVectorFill) {
    // before normalising, the Hamming window runs from 25/46 - 21/46 to 1
    const int n = 9;
    AlignedFloatVector v;
    v.resize(16);
    v.set_hamming_window(n);
    ASSERT_EQ(v.length, n);
    // Normalising scales both entries alike, so their ratio is still that of the raw window, 4/46.
    EXPECT_NEAR(v[0] / v[n / 2], (25.0f - 21.0f) / 46.0f, 1e-6f);
    float sum = 0.0f;
    for (float x : v) sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    v.set_hamming_window(0);
    EXPECT_EQ(v.length, 0);
}

TEST(Windows, MagnitudeToDecibels) {
    AlignedFloatVector mags, db;
    mags.resize_with_length(513);
    // Odd entries are negative to show that the sign is dropped: entry 9 is -0.01 and must give
    // -40 dB.
    for (int i = 0; i < 513; ++i) mags[i] = (i % 2 ? -1.0f : 1.0f) * std::pow(10.0f, -float(i % 7));
    mags[5] = 0.0f;
    float bph = 0.0f;
    magnitude_to_db(16000.0f, mags, &bph, db);
    // 2 * (513 - 1) / 16000 = 0.064.
    EXPECT_FLOAT_EQ(bph, 0.064f);
    ASSERT_EQ(db.length, 513);
    for (int i = 0; i < 513; ++i) {
        if (i == 5) {
            EXPECT_TRUE(std::isinf(db[i]) && db[i] < 0);
        } else {
            EXPECT_NEAR(db[i], -20.0f * float(i % 7), 1e-4f) << i;
        }
    }
}

}  // namespace
