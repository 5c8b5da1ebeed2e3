// Element-wise array math against double-precision references, in units in the last
// place of the float result, over dense sweeps of the ranges the engine uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/array_math.h"
#include "engine/bin_loops.h"
#include "engine/lookup_table.h"

using namespace lurvanto;

namespace {

// Distance in float ulps between y and the double reference r (ulp of r's binade).
double ulps(float y, double r) {
    const double ulp = std::ldexp(1.0, std::ilogb(static_cast<float>(r)) - 23);
    return std::fabs(static_cast<double>(y) - r) / ulp;
}

// Every instruction set of the per-bin loops (those the processor cannot run are skipped).
constexpr BinLoopSet ALL_SETS[] = {BinLoopSet::baseline, BinLoopSet::avx2, BinLoopSet::avx512};

struct Range {
    const char* name;
    float lo, hi;
};

}  // namespace

TEST(ArrayMath, ExpWithinTwoUlps) {
    for (const Range& r : {Range{"log magnitudes", -16.0f, 6.0f}, Range{"wide", -87.3f, 88.72f},
                           Range{"near zero", -1e-3f, 1e-3f}}) {
        const int n = 200001;
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) x[i] = r.lo + (r.hi - r.lo) * static_cast<float>(i) / (n - 1);
        exp_array(x.data(), y.data(), n);
        double worst = 0.0;
        for (int i = 0; i < n; ++i) worst = std::max(worst, ulps(y[i], std::exp(static_cast<double>(x[i]))));
        EXPECT_LE(worst, 2.0) << r.name;
    }
}

TEST(ArrayMath, LogWithinTwoUlps) {
    for (const Range& r : {Range{"floored magnitudes", 4.76837158e-07f, 1e4f}, Range{"near one", 0.9f, 1.1f},
                           Range{"huge", 1e30f, 3e38f}, Range{"subnormal", 1e-44f, 1e-38f}}) {
        const int n = 200001;
        std::vector<float> x(n), y(n);
        // Geometric sweep: every binade gets its share of points.
        const double step = std::log(static_cast<double>(r.hi) / r.lo) / (n - 1);
        for (int i = 0; i < n; ++i) x[i] = static_cast<float>(r.lo * std::exp(step * i));
        log_array(x.data(), y.data(), n);
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            const double ref = std::log(static_cast<double>(x[i]));
            // Near 1 the result is tiny: count against the ulp of the input's scale.
            worst = std::max(worst, std::fabs(ref) < 0.25 ? std::fabs(y[i] - ref) / 0x1p-25 : ulps(y[i], ref));
        }
        EXPECT_LE(worst, 2.0) << r.name;
    }
}

TEST(ArrayMath, SpecialValuesAsTheScalarFunctions) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> x = {0.0f, -0.0f, -1.0f, inf, -inf, nan, 100.0f, -200.0f, 1.0f};
    std::vector<float> e(x.size()), l(x.size());
    exp_array(x.data(), e.data(), static_cast<int>(x.size()));
    log_array(x.data(), l.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float want_e = std::exp(x[i]);
        const float want_l = std::log(x[i]);
        if (std::isnan(want_e)) {
            EXPECT_TRUE(std::isnan(e[i])) << x[i];
        } else if (std::isinf(want_e) || want_e == 0.0f || want_e == 1.0f) {
            EXPECT_EQ(e[i], want_e) << x[i];
        }
        if (std::isnan(want_l)) {
            EXPECT_TRUE(std::isnan(l[i])) << x[i];
        } else if (std::isinf(want_l) || want_l == 0.0f) {
            EXPECT_EQ(l[i], want_l) << x[i];
        }
    }
}

// A value in a run of ordinary ones gets what it gets alone (a one-value call), in every
// set and at every position of a vector and of a step of several vectors (up to 64 values):
// values at and beyond the ends of the range (overflow, underflow to the smallest normal
// and to 0, infinities, NaN) among log-magnitude-like neighbours.
TEST(ArrayMath, ExpOfAValueDoesNotDependOnItsNeighbours) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int n = 83;
    std::vector<float> x(n), y(n);
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (float special : {88.0f, 88.01f, 88.72283f, 88.8f, -87.33f, -87.34f, -95.0f, -104.0f, inf, -inf, nan}) {
            for (int at = 0; at < n; ++at) {
                for (int i = 0; i < n; ++i) x[i] = i == at ? special : -12.0f + 0.37f * static_cast<float>(i);
                exp_array(x.data(), y.data(), n);
                for (int i = 0; i < n; ++i) {
                    float alone;
                    exp_array(&x[i], &alone, 1);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(alone))
                        << special << " at " << at << ", value " << i;
                }
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The logarithm of a value is the same whether the value lies in a vector of a run or in
// the run's last, partial vector (the envelope's edge runs are 14 or 15 values, shorter
// than a vector), in every set: runs of every length up to 83, the special values (0, -0,
// negative, subnormal, the envelope's floor, infinities, NaN) at every position.
TEST(ArrayMath, LogOfAValueDoesNotDependOnTheRunLength) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int most = 83;
    std::vector<float> x(most), y(most), alone(most);
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (float special : {0.0f, -0.0f, -2.0f, 1e-40f, 0x1p-21f, 1.0f, 3e38f, inf, nan}) {
            for (int at = 0; at < most; at += 5) {
                for (int i = 0; i < most; ++i)
                    x[i] = i == at ? special : 0x1p-21f * std::exp2(0.61f * static_cast<float>(i));
                for (int i = 0; i < most; ++i) bin_loops().log(&x[i], &alone[i], 1);
                for (int n = 1; n <= most; ++n) {
                    std::fill(y.begin(), y.end(), -7.0f);
                    bin_loops().log(x.data(), y.data(), n);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(alone[i]))
                            << special << " at " << at << ", length " << n << ", value " << i;
                    for (int i = n; i < most; ++i) ASSERT_EQ(y[i], -7.0f) << "length " << n << " wrote " << i;
                }
            }
        }
    }
    force_bin_loop_set(chosen);
}

// In every set, over lengths that end inside and on the vector blocks: magnitudes beyond
// float (infinite), of subnormal parts, signed zeros and infinite parts.
TEST(ArrayMath, MagnitudeIsTheRoundedDoubleHypot) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::complex<float>> bins = {
        {3.0f, 4.0f},      {0.0f, 0.0f},      {-1e30f, 1e30f},   {1e-30f, -2e-30f}, {0.1f, 0.2f},
        {-7.5f, 0.0f},     {3e38f, 3e38f},    {1e-45f, 1e-45f},  {-0.0f, -0.0f},    {inf, 1.0f},
        {-2.0f, -inf},     {65504.0f, -1.0f}, {1.17549435e-38f, 3e-39f}, {0.3f, -0.7f}, {1e19f, 1e-19f},
        {-5e-3f, 2e4f},    {1.0f, 1.0f},      {0.6f, 0.8f},      {-123.5f, 9.25f}};
    const BinLoopSet chosen = active_bin_loop_set();
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {6, 8, 16, 19}) {
            std::vector<float> m(n + 1, -1.0f);
            magnitudes_of(bins.data(), m.data(), n);
            for (int i = 0; i < n; ++i) {
                const double want =
                    std::hypot(static_cast<double>(bins[i].real()), static_cast<double>(bins[i].imag()));
                EXPECT_EQ(m[i], static_cast<float>(want)) << static_cast<int>(set) << " n " << n << " bin " << i;
            }
            EXPECT_EQ(m[n], -1.0f) << static_cast<int>(set) << " n " << n;
        }
    }
    force_bin_loop_set(chosen);
}

// The magnitude is sqrt(re^2 + im^2) in double precision rounded to float, in every set,
// where the root is hard to round: roots that are float midpoints exactly (parts a 2^s,
// b 2^s with a^2 + b^2 = M^2, M odd of 25 bits: the double root is M 2^s, which rounds
// to even), roots near midpoints (the second part moved a few units from such a
// triple's), and bins of random bits (NaN, inf, zeros and subnormals among them), over
// many binades.
TEST(ArrayMath, MagnitudesOfHardToRoundRoots) {
    std::vector<std::complex<float>> bins;
    int triples = 0;
    for (std::int64_t u = 2049; u < 4200 && triples < 40; ++u)
        for (std::int64_t v = u / 2 + (u % 2 == 0 ? 1 : 0); v < u; v += 2) {
            const std::int64_t a = u * u - v * v, b = 2 * u * v, m = u * u + v * v;
            if (a >= (1 << 24) || b >= (1 << 24) || m < (1 << 24) || m >= (1 << 25)) continue;
            ++triples;
            for (int s : {-140, -60, -20, 0, 9, 40, 100}) {
                const float fa = std::ldexp(static_cast<float>(a), s), fb = std::ldexp(static_cast<float>(b), s);
                bins.push_back({fa, fb});
                bins.push_back({-fb, fa});
                float lo = fb, hi = fb;
                for (int j = 0; j < 3; ++j) {
                    lo = std::nextafter(lo, 0.0f);
                    hi = std::nextafter(hi, std::numeric_limits<float>::infinity());
                    bins.push_back({fa, lo});
                    bins.push_back({hi, -fa});
                }
            }
            break;
        }
    ASSERT_GE(triples, 20);
    unsigned state = 2024u;
    for (int i = 0; i < 40000; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t re = state;
        state = state * 1664525u + 1013904223u;
        // Every other bin takes parts of near exponents (roots near neither part's size).
        const std::uint32_t im = i % 2 == 0 ? state : (state & 0x81ffffffu) | (re & 0x7e000000u);
        bins.push_back({std::bit_cast<float>(re), std::bit_cast<float>(im)});
    }
    const int n = static_cast<int>(bins.size());
    const BinLoopSet chosen = active_bin_loop_set();
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        std::vector<float> got(n);
        bin_loops().magnitudes(bins.data(), got.data(), n);
        for (int i = 0; i < n; ++i) {
            const double re = bins[i].real(), im = bins[i].imag();
            const float want = static_cast<float>(std::sqrt(re * re + im * im));
            // (Which NaN a sum of two NaNs keeps depends on the order the compiler gives
            // the operands: NaN results are only checked to be NaN.)
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(got[i])) << static_cast<int>(set) << " bin " << i;
            else
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want))
                    << static_cast<int>(set) << " bin " << i << " (" << bins[i].real() << ", " << bins[i].imag()
                    << ")";
        }
    }
    force_bin_loop_set(chosen);
}

// Every instruction set of the per-bin loops gives the baseline's values bit for bit, on
// data that reaches the clamps and the table ends.
TEST(BinLoops, EverySetGivesTheBaselineValues) {
    const BinLoopSet chosen = active_bin_loop_set();
    const int n = 1031;  // not a multiple of any vector width
    std::vector<std::complex<float>> bins(n);
    std::vector<float> values(n), table_cos(4097), table_sin(4097), gains(n);
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * 0x1p-24f;  // [0, 1)
    };
    for (int i = 0; i < n; ++i) {
        bins[i] = {next() * 4.0f - 2.0f, next() * 4.0f - 2.0f};
        values[i] = next() * 40.0f - 20.0f;
        gains[i] = next() * 2.0f;
    }
    for (int i = 0; i < 4097; ++i) {
        table_cos[i] = std::cos(i * 0.0015339808f);
        table_sin[i] = std::sin(i * 0.0015339808f);
    }
    struct Results {
        std::vector<float> mags, exps, logs, interp;
        std::vector<std::complex<float>> corrected, scaled, rotated, scaled_rotated, weighted_rotated;
        float sums[4];
        float magnitude_sum;
    };
    auto run = [&](const BinLoops& loops) {
        Results r;
        r.mags.resize(n);
        r.exps.resize(n);
        r.logs.resize(n);
        r.interp.assign(n, 0.0f);
        loops.magnitudes(bins.data(), r.mags.data(), n);
        loops.exp(values.data(), r.exps.data(), n);
        loops.log(r.mags.data(), r.logs.data(), n);
        loops.interp_at_steps(values.data(), 300, 0.37f, r.interp.data(), 1, n);  // runs past the end
        r.corrected = bins;
        loops.scale_by_envelope_ratios(r.corrected.data(), 0, n, r.exps.data(), 500, 0.5f, 1.7f);
        r.scaled = bins;
        loops.scale_bins(r.scaled.data(), gains.data(), n);
        r.rotated = bins;
        loops.rotate_by_table(r.rotated.data(), n, 0.011f, -1.0f, table_cos.data(), table_sin.data(), 0.0f,
                              651.89865f, 4096);
        r.scaled_rotated = bins;
        loops.scale_and_rotate_by_table(r.scaled_rotated.data(), gains.data(), n, 0.011f, -1.0f, table_cos.data(),
                                        table_sin.data(), 0.0f, 651.89865f, 4096);
        // Gains summed from three rows (one of them negative in places) by the rotation.
        const float* rows[3] = {values.data(), gains.data(), r.mags.data()};
        const float weights[3] = {0.75f, -1.5f, 2.0f};
        r.weighted_rotated = bins;
        loops.weighted_scale_and_rotate_by_table(r.weighted_rotated.data(), rows, weights, 3, n, 0.011f, -1.0f,
                                                 table_cos.data(), table_sin.data(), 0.0f, 651.89865f, 4096);
        std::vector<float> masks4(band_masks_size(n));
        for (int j = 0; j < n; ++j) {
            masks4[band_mask_offset(j, 0)] = values[j];
            masks4[band_mask_offset(j, 1)] = gains[j];
            masks4[band_mask_offset(j, 2)] = r.mags[j];
            masks4[band_mask_offset(j, 3)] = r.exps[j];
        }
        loops.band_sums4(bins.data(), n, masks4.data(), r.sums);
        r.magnitude_sum = loops.magnitude_sum(bins.data(), n);
        return r;
    };
    ASSERT_TRUE(force_bin_loop_set(BinLoopSet::baseline));
    const Results base = run(bin_loops());
    // The fused pass is the two passes in one.
    std::vector<std::complex<float>> two_passes = base.scaled;
    bin_loops().rotate_by_table(two_passes.data(), n, 0.011f, -1.0f, table_cos.data(), table_sin.data(), 0.0f,
                                651.89865f, 4096);
    for (int i = 0; i < n; ++i) EXPECT_EQ(base.scaled_rotated[i], two_passes[i]) << i;
    // So is the pass that sums its gains from weighted rows: weighted_sum, then the gains.
    {
        const float* rows[3] = {values.data(), gains.data(), base.mags.data()};
        const float weights[3] = {0.75f, -1.5f, 2.0f};
        std::vector<float> summed(n);
        bin_loops().weighted_sum(rows, weights, 3, summed.data(), n);
        std::vector<std::complex<float>> separate = bins;
        bin_loops().scale_and_rotate_by_table(separate.data(), summed.data(), n, 0.011f, -1.0f, table_cos.data(),
                                              table_sin.data(), 0.0f, 651.89865f, 4096);
        for (int i = 0; i < n; ++i) EXPECT_EQ(base.weighted_rotated[i], separate[i]) << i;
    }
    // The magnitude sum against the double-precision sum of the exact magnitudes: within
    // the rounding of n single-precision terms and additions.
    double exact_sum = 0.0;
    for (const auto& b : bins) exact_sum += std::hypot(static_cast<double>(b.real()), static_cast<double>(b.imag()));
    EXPECT_NEAR(base.magnitude_sum, exact_sum, exact_sum * 1e-5);
    for (BinLoopSet set : {BinLoopSet::avx2, BinLoopSet::avx512}) {
        if (!force_bin_loop_set(set)) continue;
        const Results other = run(bin_loops());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(other.mags[i], base.mags[i]) << i;
            EXPECT_EQ(other.exps[i], base.exps[i]) << i;
            EXPECT_EQ(other.logs[i], base.logs[i]) << i;
            EXPECT_EQ(other.interp[i], base.interp[i]) << i;
            EXPECT_EQ(other.corrected[i], base.corrected[i]) << i;
            EXPECT_EQ(other.scaled[i], base.scaled[i]) << i;
            EXPECT_EQ(other.rotated[i], base.rotated[i]) << i;
            EXPECT_EQ(other.scaled_rotated[i], base.scaled_rotated[i]) << i;
            EXPECT_EQ(other.weighted_rotated[i], base.weighted_rotated[i]) << i;
        }
        for (int b = 0; b < 4; ++b) EXPECT_EQ(other.sums[b], base.sums[b]) << b;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(other.magnitude_sum), std::bit_cast<std::uint32_t>(base.magnitude_sum));
    }
    force_bin_loop_set(chosen);
}

// Single-precision magnitudes and the division of values by one divisor are the plain
// float formulas bin for bin in every set, on lengths off every vector width and on
// zeros, infinities, NaN and values whose squares leave the float range.
TEST(BinLoops, SingleMagnitudesAndDivisionAreThePlainFloatFormulas) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::complex<float>> bins(101);
    for (int i = 0; i < 101; ++i)
        bins[i] = {std::sin(0.37f * static_cast<float>(i)) * 5.0f, std::cos(1.3f * static_cast<float>(i)) * 0.1f};
    bins[3] = {3.0f, 4.0f};
    bins[5] = {0.0f, -0.0f};
    bins[18] = {-inf, 1.0f};
    bins[20] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
    bins[33] = {3e38f, 3e38f};
    bins[40] = {1e-30f, -1e-30f};
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {101, 64, 33, 16, 15, 1}) {
            std::vector<float> got(n + 1, -1.0f);
            bin_loops().single_magnitudes(bins.data(), got.data(), n);
            for (int k = 0; k < n; ++k) {
                const float re = bins[k].real(), im = bins[k].imag();
                const float want = std::sqrt(re * re + im * im);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want)) << n << " " << k;
            }
            EXPECT_EQ(got[n], -1.0f) << n;  // nothing written past n
            for (float divisor : {3.0f, 0.1f, 1e-38f, inf}) {
                std::vector<float> x(got.begin(), got.begin() + n);
                x.push_back(-1.0f);
                bin_loops().divide_values(x.data(), n, divisor);
                for (int k = 0; k < n; ++k) {
                    const float want = got[k] / divisor;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(x[k]), std::bit_cast<std::uint32_t>(want)) << n << " " << k;
                }
                EXPECT_EQ(x[n], -1.0f) << n;
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The peak refinement of every set is the plain definition peak by peak (the dB levels
// from the lin2db table, the vertex of their parabola, its level through the db2lin
// table) on peaks that bend down, saturate the table (flat in dB), are no local maxima,
// have a zero or NaN neighbour, lie below the table or whose vertex rises above 0 dB;
// and the vertex of a Gaussian lobe (a parabola in dB) is its centre.
TEST(BinLoops, RefinePeaksIsTheDbParabolaVertex) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float fs = 44100.0f, fft_size = 4096.0f;
    std::vector<float> m(120);
    for (int k = 0; k < 120; ++k) m[k] = 0.5f * std::exp(-0.125f * (k - 10.3f) * (k - 10.3f)) + 0.001f * (k % 7);
    const std::vector<std::pair<int, std::array<float, 3>>> cases = {
        {20, {0.2f, 0.5f, 0.3f}},                                       // bends down
        {23, {1.5f, 2.0f, 1.2f}},                                       // above the table: flat in dB
        {26, {0.5f, 0.4f, 0.3f}},                                       // falling, no local maximum
        {29, {0.0f, 0.5f, 0.3f}},                                       // zero neighbour
        {32, {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.3f}},  // NaN neighbour
        {35, {1e-9f, 2e-9f, 1.5e-9f}},                                  // below the table's first entry
        {38, {0.2f, 0.999f, 0.99f}},                                    // vertex above 0 dB
        {41, {0.9f, 0.95f, 0.1f}},
    };
    std::vector<std::int32_t> bins = {10};
    for (const auto& [c, v] : cases) {
        m[c - 1] = v[0];
        m[c] = v[1];
        m[c + 1] = v[2];
        bins.push_back(c);
    }
    for (int c = 44; c < 116; c += 3) bins.push_back(c);  // past two vector widths
    auto plain = [&](int c, float& freq, float& amp) {
        const float left = m[c - 1], centre = m[c], right = m[c + 1];
        freq = static_cast<float>(c) * fs / fft_size;
        amp = centre;
        if (centre > left && centre > right && left > 0.0f && centre > 0.0f && right > 0.0f) {
            const float dl = lin2db_table.interpolate(left);
            const float dc = lin2db_table.interpolate(centre);
            const float dr = lin2db_table.interpolate(right);
            const float a = (dl + dr) * 0.5f - dc;
            if (a < 0.0f) {
                const float b = (dr - dl) * 0.5f;
                const float delta = -b / (2.0f * a);
                freq = (static_cast<float>(c) + delta) * fs / fft_size;
                amp = db2lin_table.interpolate(std::clamp(a * (delta * delta) + b * delta + dc, -300.0f, 0.0f));
            }
        }
    };
    const LookupTable& up = lin2db_table;
    const LookupTable& down = db2lin_table;
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {static_cast<int>(bins.size()), 17, 16, 9, 1}) {
            std::vector<float> freqs(n + 1, -1.0f), amps(n + 1, -1.0f);
            bin_loops().refine_peaks(m.data(), bins.data(), n, fs, fft_size, up.data.get(), up.count, up.x_min,
                                     up.scale, down.data.get(), down.count, down.x_min, down.scale, freqs.data(),
                                     amps.data());
            for (int k = 0; k < n; ++k) {
                float freq, amp;
                plain(bins[k], freq, amp);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(freqs[k]), std::bit_cast<std::uint32_t>(freq)) << n << " " << k;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(amps[k]), std::bit_cast<std::uint32_t>(amp)) << n << " " << k;
            }
            EXPECT_EQ(freqs[n], -1.0f) << n;  // nothing written past n
            EXPECT_EQ(amps[n], -1.0f) << n;
            // The Gaussian lobe's vertex: its centre and its peak level.
            EXPECT_NEAR(freqs[0] * fft_size / fs, 10.3f, 0.02f);
            EXPECT_NEAR(amps[0], 0.5f + 0.001f * 3, 0.01f);
        }
    }
    force_bin_loop_set(chosen);
}

// The largest magnitude of each four bins is the largest of what `magnitudes` gives
// them, in every set: groups of equal powers, of magnitudes one rounding apart, zeros,
// infinities and lengths off the vector width; a NaN anywhere is reported.
TEST(BinLoops, GroupMagnitudeMaximaAreTheLargestMagnitudes) {
    const BinLoopSet chosen = active_bin_loop_set();
    const int groups = 77;
    std::vector<std::complex<float>> bins(4 * groups);
    for (int i = 0; i < 4 * groups; ++i)
        bins[i] = {std::sin(0.37f * static_cast<float>(i)) * 5.0f, std::cos(1.3f * static_cast<float>(i)) * 0.1f};
    bins[4] = bins[5] = bins[6] = bins[7] = {3.0f, 4.0f};                        // equal powers
    bins[8] = {1.0f, 0.0f};
    bins[9] = {std::nextafter(1.0f, 2.0f), 0.0f};                                  // one rounding apart
    bins[10] = {0.0f, 1.0f};
    bins[11] = {-1.0f, 0.0f};
    for (int j = 12; j < 16; ++j) bins[j] = {0.0f, -0.0f};                         // all zero
    bins[17] = {-std::numeric_limits<float>::infinity(), 1.0f};
    bins[22] = {3e38f, 3e38f};                                                      // power beyond float
    bins[25] = {1e-30f, 1e-30f};                                                    // power below float
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        std::vector<float> mags(4 * groups);
        bin_loops().magnitudes(bins.data(), mags.data(), 4 * groups);
        for (int count : {groups, 16, 9, 1}) {
            std::vector<float> got(groups, -1.0f);
            ASSERT_EQ(bin_loops().group_magnitude_maxima(bins.data(), got.data(), count), 0);
            for (int g = 0; g < groups; ++g) {
                const float expected =
                    g < count ? std::max(std::max(mags[4 * g], mags[4 * g + 1]), std::max(mags[4 * g + 2], mags[4 * g + 3]))
                              : -1.0f;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[g]), std::bit_cast<std::uint32_t>(expected))
                    << static_cast<int>(set) << " count " << count << " group " << g;
            }
        }
        for (int at : {0, 3, 130, 4 * groups - 1}) {
            std::vector<std::complex<float>> with_nan = bins;
            with_nan[at] = {1.0f, std::numeric_limits<float>::quiet_NaN()};
            std::vector<float> got(groups);
            EXPECT_EQ(bin_loops().group_magnitude_maxima(with_nan.data(), got.data(), groups), -1)
                << static_cast<int>(set) << " NaN at " << at;
        }
    }
    force_bin_loop_set(chosen);
}

// The envelope's iteration step over a Perm layout, in every set, is its scalar
// definition: real slots 0, 1 and the even ones from 2 compared and raised, the
// imaginary slots untouched; NaN differences passed over, negative ones and -0 give 0.
TEST(BinLoops, PermTargetRaisedOverTheRealSlots) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n : {2, 4, 18, 1024}) {
        std::vector<float> decimated(n), smoothed(n), target(n);
        for (int j = 0; j < n; ++j) {
            decimated[j] = std::sin(0.91f * static_cast<float>(j)) - 3.0f;
            smoothed[j] = std::cos(0.53f * static_cast<float>(j)) - 3.0f;
            target[j] = (j & 1) && j != 1 ? 0.0f : decimated[j];
        }
        if (n > 8) {
            smoothed[4] = nan;   // a NaN difference, and a NaN smoothed value to raise to
            decimated[7] = 50.0f;  // an imaginary slot: not compared
            smoothed[6] = decimated[6] + 0.0f;  // a zero difference
        }
        auto bits = [](float x) { return std::bit_cast<std::int32_t>(x); };
        std::int32_t want = 0;
        std::vector<float> raised = target;
        for (int j = 0; j < n; ++j) {
            if ((j & 1) && j != 1) continue;
            const float x = decimated[j] - smoothed[j];
            if (x == x) want = std::max(want, bits(x));
            raised[j] = std::max(target[j], smoothed[j]);
        }
        for (BinLoopSet set : ALL_SETS) {
            if (!force_bin_loop_set(set)) continue;
            std::vector<float> got = target;
            EXPECT_EQ(bin_loops().raise_perm_target(decimated.data(), smoothed.data(), got.data(), n), want)
                << static_cast<int>(set) << " n " << n;
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(bits(got[j]), bits(raised[j])) << static_cast<int>(set) << " n " << n << " slot " << j;
        }
    }
    force_bin_loop_set(chosen);
}

// Flooring in every set is std::max(x, floor) element by element: values below the
// floor (zeros of both signs, negatives, -inf) take it, NaN stays, lengths off the width.
TEST(BinLoops, ProductsAreElementwise) {
    const BinLoopSet chosen = active_bin_loop_set();
    std::vector<float> a(61), b(61);
    for (int k = 0; k < 61; ++k) {
        a[k] = std::sin(0.7f * static_cast<float>(k)) * 1e3f;
        b[k] = std::cos(0.3f * static_cast<float>(k)) + 1e-3f;
    }
    a[4] = std::numeric_limits<float>::infinity();
    b[4] = 0.0f;  // NaN
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {61, 16, 5}) {
            std::vector<float> got(61, -7.0f), in_place = a;
            bin_loops().multiply(a.data(), b.data(), got.data(), n);
            bin_loops().multiply(in_place.data(), b.data(), in_place.data(), n);
            for (int k = 0; k < 61; ++k) {
                const float want = a[k] * b[k];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(k < n ? want : -7.0f))
                    << static_cast<int>(set) << " n " << n << " at " << k;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(in_place[k]), std::bit_cast<std::uint32_t>(k < n ? want : a[k]))
                    << static_cast<int>(set) << " in place, n " << n << " at " << k;
            }
        }
    }
    force_bin_loop_set(chosen);
}

TEST(BinLoops, FlooringIsTheElementwiseMaximum) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float floor = 1.1920929e-07f;
    std::vector<float> x(53);
    for (int k = 0; k < 53; ++k) x[k] = std::ldexp(1.0f, -30 + k) * (k % 3 == 0 ? -1.0f : 1.0f);
    x[5] = 0.0f;
    x[6] = -0.0f;
    x[7] = std::numeric_limits<float>::quiet_NaN();
    x[8] = -std::numeric_limits<float>::infinity();
    x[9] = floor;
    x[10] = std::nextafter(floor, 0.0f);
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {53, 16, 3}) {
            std::vector<float> got = x;
            bin_loops().floor_values(got.data(), n, floor);
            for (int k = 0; k < 53; ++k) {
                const float want = k < n ? std::max(x[k], floor) : x[k];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want))
                    << static_cast<int>(set) << " n " << n << " at " << k;
            }
        }
    }
    force_bin_loop_set(chosen);
}

// exp_floored is exp then floor_values, bit for bit, in every set: results below, at and
// above the floor, the clamped ends of exp, infinities and NaN, a floor of -0 and of a
// NaN-free negative value, lengths off the vector widths, in place too; nothing written
// past n.
TEST(BinLoops, FlooredExpIsExpThenFloor) {
    const BinLoopSet chosen = active_bin_loop_set();
    // Values 71 on are ordinary ones, whole steps of several vectors of them (64 values at
    // the widest), on both sides of the floor.
    constexpr int size = 199;
    std::vector<float> x(size);
    for (int k = 0; k < size; ++k) x[k] = -20.0f + 0.37f * static_cast<float>(k % 71);
    x[3] = std::log(1.1920929e-07f);
    x[4] = std::nextafter(x[3], 0.0f);
    x[5] = -std::numeric_limits<float>::infinity();
    x[6] = std::numeric_limits<float>::infinity();
    x[7] = std::numeric_limits<float>::quiet_NaN();
    x[8] = -90.0f;
    x[9] = 89.0f;
    x[10] = -0.0f;
    x[40] = -104.5f;
    for (float floor : {1.1920929e-07f, -0.0f, -3.0f, 2.0f}) {
        for (BinLoopSet set : ALL_SETS) {
            if (!force_bin_loop_set(set)) continue;
            for (int n : {size, 71, 64, 17, 16, 5}) {
                std::vector<float> want(size + 1, 7.0f);
                bin_loops().exp(x.data(), want.data(), n);
                bin_loops().floor_values(want.data(), n, floor);
                std::vector<float> got(size + 1, 7.0f);
                bin_loops().exp_floored(x.data(), got.data(), n, floor);
                std::vector<float> in_place = x;
                in_place.push_back(7.0f);
                bin_loops().exp_floored(in_place.data(), in_place.data(), n, floor);
                for (int k = 0; k < n; ++k) {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
                        << static_cast<int>(set) << " n " << n << " at " << k << " floor " << floor;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(in_place[k]), std::bit_cast<std::uint32_t>(want[k]))
                        << static_cast<int>(set) << " n " << n << " at " << k;
                }
                for (int k = n; k < size; ++k) ASSERT_EQ(got[k], 7.0f) << n;
                EXPECT_EQ(in_place[size], 7.0f);
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The constant gain multiplies every value once, in every set: zeros, infinities, NaN,
// subnormal results and lengths off the vector widths.
TEST(BinLoops, ConstantGainMultipliesEveryValue) {
    const BinLoopSet chosen = active_bin_loop_set();
    std::vector<float> x(67);
    for (int k = 0; k < 67; ++k) x[k] = std::ldexp(1.0f, -140 + 4 * k) * (k % 3 == 0 ? -1.0f : 1.0f);
    x[5] = 0.0f;
    x[6] = -0.0f;
    x[7] = std::numeric_limits<float>::quiet_NaN();
    x[8] = -std::numeric_limits<float>::infinity();
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (float gain : {1e-10f, -3.5f, 0.0f}) {
            for (int n : {67, 32, 5}) {
                std::vector<float> got = x;
                bin_loops().scale_values(got.data(), n, gain);
                for (int k = 0; k < 67; ++k) {
                    const float want = k < n ? x[k] * gain : x[k];
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want))
                        << static_cast<int>(set) << " gain " << gain << " n " << n << " at " << k;
                }
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The loops that read tables at rising positions (blocks of bins whose reads fall
// within a few table values take them with contiguous loads) give, in every set, what
// the plain element-by-element definition gives: for slow and fast rising positions,
// positions clamped at the table's end, at its start (zero, -0, tiny and negative
// steps), short tables and lengths off the block size; steps of up to two values a lane
// (the envelope read at a raised pitch on the frame's grid) read within two vectors.
TEST(BinLoops, TableReadsMatchElementwiseDefinition) {
    const BinLoopSet chosen = active_bin_loop_set();
    auto interp = [](const std::vector<float>& v, int n, float pos) {
        const float last = static_cast<float>(n - 1);
        float p = pos > 0.0f ? pos : 0.0f;
        p = p < last ? p : last;
        const int i = std::min(static_cast<int>(p), n - 2);
        const float f = p - static_cast<float>(i);
        return (1.0f - f) * v[i] + f * v[i + 1];
    };
    std::vector<float> table(700), table_cos(1000), table_sin(1000);
    for (int i = 0; i < 700; ++i) table[i] = 1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i)) + 1e-3f * i;
    for (int i = 0; i < 1000; ++i) {
        table_cos[i] = std::cos(static_cast<float>(i) * 0.0062894f);
        table_sin[i] = std::sin(static_cast<float>(i) * 0.0062894f);
    }
    const int n = 1029;
    std::vector<std::complex<float>> bins(n);
    std::vector<float> gains(n);
    for (int i = 0; i < n; ++i) {
        bins[i] = {std::sin(0.3f * static_cast<float>(i)) * 3.0f, std::cos(0.7f * static_cast<float>(i)) - 0.2f};
        gains[i] = 0.5f + 0.001f * static_cast<float>(i);
    }
    struct Case {
        int table_length;
        float grid, factor;
    };
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (const Case& c : {Case{700, 0.5f, 1.5f}, Case{700, 0.5f, 0.75f}, Case{700, 0.25f, 3.7f},
                              Case{700, 1.0f, 1.0f}, Case{700, 0.37f, 2.9f}, Case{12, 0.5f, 1.2f}, Case{2, 0.5f, 1.0f},
                              Case{700, 0.25f, 3.5f}, Case{17, 0.5f, 1.75f}, Case{18, 0.5f, 0.8f},
                              Case{700, 0.5f, 0.0f}, Case{700, 0.5f, -0.0f}, Case{700, 0.5f, 1e-38f},
                              Case{700, 0.37f, 2.2f}, Case{700, -0.5f, 1.5f}, Case{700, 1.0f, 1.5f},
                              Case{40, 1.0f, 1.9f}}) {
            // The whole range, and the range in pieces that start on and off the blocks
            // (bins outside a call's range are left as they are).
            for (int cut : {0, 5, 16, 37, 1000}) {
                std::vector<std::complex<float>> got = bins;
                bin_loops().scale_by_envelope_ratios(got.data(), cut, n, table.data(), c.table_length, c.grid,
                                                     c.factor);
                for (int i = 0; i < cut; ++i) ASSERT_EQ(got[i], bins[i]) << "cut " << cut << " bin " << i;
                bin_loops().scale_by_envelope_ratios(got.data(), cut / 3, cut, table.data(), c.table_length, c.grid,
                                                     c.factor);
                for (int i = 0; i < cut / 3; ++i) ASSERT_EQ(got[i], bins[i]) << "cut " << cut << " bin " << i;
                for (int i = cut / 3; i < n; ++i) {
                    const float g = c.grid * static_cast<float>(i);
                    const float ratio =
                        interp(table, c.table_length, g * c.factor) / interp(table, c.table_length, g);
                    ASSERT_EQ(got[i], std::complex<float>(bins[i].real() * ratio, bins[i].imag() * ratio))
                        << c.table_length << " " << c.grid << " " << c.factor << " cut " << cut << " bin " << i;
                }
            }
            std::vector<float> steps(n, -1.0f);
            bin_loops().interp_at_steps(table.data(), c.table_length, c.grid, steps.data(), 3, n);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(steps[k], k < 3 ? -1.0f : interp(table, c.table_length, static_cast<float>(k) * c.grid))
                    << c.table_length << " " << c.grid << " at " << k;
        }
        // Angle steps from a small fraction of a table entry per bin (the synchronisation's)
        // to several entries per bin, both signs, up to the table's end (long and short
        // tables); no gains, a gain array, and gains summed from 1 to 5 weighted rows (in
        // row order from 0; some weights negative, zero rows at the start).
        std::vector<std::vector<float>> rows_data(5, std::vector<float>(n));
        const float* rows[5];
        const float weights[5] = {0.75f, -1.5f, 2.0f, 1.25f, -0.375f};
        for (int r = 0; r < 5; ++r) {
            for (int i = 0; i < n; ++i)
                rows_data[r][i] = i < 100 * r ? 0.0f : std::cos(0.11f * static_cast<float>((r + 1) * i)) + 1.1f;
            rows[r] = rows_data[r].data();
        }
        for (int last : {999, 300, 15})
        for (float step : {0.00031f, 0.0021f, 0.0055f, 0.011f, 0.0f}) {
            for (float sign : {1.0f, -1.0f}) {
                // -1 no gains, 0 the gain array, else the count of weighted rows.
                for (int gain_rows : {-1, 0, 1, 2, 3, 4, 5}) {
                    std::vector<std::complex<float>> got = bins;
                    if (gain_rows > 0)
                        bin_loops().weighted_scale_and_rotate_by_table(got.data(), rows, weights, gain_rows, n, step,
                                                                       sign, table_cos.data(), table_sin.data(), 0.0f,
                                                                       158.99f, last);
                    else if (gain_rows == 0)
                        bin_loops().scale_and_rotate_by_table(got.data(), gains.data(), n, step, sign, table_cos.data(),
                                                              table_sin.data(), 0.0f, 158.99f, last);
                    else
                        bin_loops().rotate_by_table(got.data(), n, step, sign, table_cos.data(), table_sin.data(),
                                                    0.0f, 158.99f, last);
                    for (int w = 0; w < n; ++w) {
                        float t = (static_cast<float>(w) * step - 0.0f) * 158.99f + 0.5f;
                        t = std::min(std::max(t, 0.0f), static_cast<float>(last));
                        const int idx = static_cast<int>(t);
                        const float co = table_cos[idx], si = sign * table_sin[idx];
                        float re = bins[w].real(), im = bins[w].imag();
                        if (gain_rows >= 0) {
                            float g = gains[w];
                            if (gain_rows > 0) {
                                g = 0.0f;
                                for (int r = 0; r < gain_rows; ++r) g += weights[r] * rows[r][w];
                            }
                            re *= g;
                            im *= g;
                        }
                        ASSERT_EQ(got[w], std::complex<float>(re * co - im * si, re * si + im * co))
                            << last << " " << step << " " << sign << " " << gain_rows << " bin " << w;
                    }
                }
            }
        }
    }
    force_bin_loop_set(chosen);
}

// Sum over j of |bins[j]| * m_band[j] in double precision.
static double band_sum_in_double(const std::vector<std::complex<float>>& bins, const std::vector<float>& masks4, int band) {
    double sum = 0.0;
    for (std::size_t j = 0; j < bins.size(); ++j)
        sum += std::abs(std::complex<double>(bins[j])) *
               static_cast<double>(masks4[band_mask_offset(static_cast<int>(j), band)]);
    return sum;
}

// The band sum as documented, one scalar operation at a time: the single-precision
// magnitude times the mask added to chain j mod 8 in bin order, then the chains joined
// as ((s_0 + s_1) + (s_2 + s_3)) + ((s_4 + s_5) + (s_6 + s_7)).
static float band_sum_by_chains(const std::vector<std::complex<float>>& bins, const std::vector<float>& masks4,
                                int band) {
    float s[8] = {};
    for (std::size_t j = 0; j < bins.size(); ++j) {
        const float re = bins[j].real(), im = bins[j].imag();
        const float p = re * re + im * im;
        const float mag = std::sqrt(p);
        const float term = mag * masks4[band_mask_offset(static_cast<int>(j), band)];
        s[j % 8] = s[j % 8] + term;
    }
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// The paired band sums are the two single band sums, bit for bit, in every set; both are
// the plain chain-by-chain definition bit for bit, and the sums of the masked magnitudes
// within the rounding of their partial sums (n / 8 additions each, then three levels
// joining them).
TEST(BinLoops, PairedBandSumsAreTheSingleSums) {
    const BinLoopSet chosen = active_bin_loop_set();
    for (int n : {1, 7, 8, 9, 16, 24, 255, 257, 2049}) {
        std::vector<std::complex<float>> a(n), b(n);
        std::vector<float> ma(band_masks_size(n)), mb(band_masks_size(n));
        for (int j = 0; j < n; ++j) {
            a[j] = {std::sin(0.01f * j) * 3.0f, std::cos(0.3f * j)};
            b[j] = {0.5f - 0.001f * j, std::sin(0.07f * j) * 1e-3f};
            for (int k = 0; k < 4; ++k) {
                ma[band_mask_offset(j, k)] = 1.0f / (1.0f + std::exp(0.01f * (j - 300.0f * k)));
                mb[band_mask_offset(j, k)] = 0.25f + 0.1f * std::sin(0.002f * j * (k + 1));
            }
        }
        for (BinLoopSet set : ALL_SETS) {
            if (!force_bin_loop_set(set)) continue;
            float single_a[4], single_b[4], pair[8];
            bin_loops().band_sums4(a.data(), n, ma.data(), single_a);
            bin_loops().band_sums4(b.data(), n, mb.data(), single_b);
            bin_loops().band_sums4_pair(a.data(), ma.data(), b.data(), mb.data(), n, pair);
            const double bound = (n / 8 + 8) * 0x1p-24;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(pair[k], single_a[k]) << n << " " << k;
                EXPECT_EQ(pair[4 + k], single_b[k]) << n << " " << k;
                EXPECT_EQ(single_a[k], band_sum_by_chains(a, ma, k)) << n << " " << k;
                EXPECT_EQ(single_b[k], band_sum_by_chains(b, mb, k)) << n << " " << k;
                const double exact_a = band_sum_in_double(a, ma, k);
                const double exact_b = band_sum_in_double(b, mb, k);
                EXPECT_LE(std::abs(single_a[k] - exact_a), bound * exact_a) << n << " " << k;
                EXPECT_LE(std::abs(single_b[k] - exact_b), bound * exact_b) << n << " " << k;
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The cepstral update of every set is the element-wise definition, bit for bit, with the
// doubled range empty, partial or whole and lengths off every vector width; the
// coefficients are left as they are.
TEST(BinLoops, LifterStepIsTheElementwiseUpdate) {
    const BinLoopSet chosen = active_bin_loop_set();
    const int most = 300;
    std::vector<float> c(most), sum0(most), lifter(most);
    for (int j = 0; j < most; ++j) {
        c[j] = std::sin(0.37f * static_cast<float>(j) + 0.5f) * 3.0f;
        sum0[j] = std::cos(0.11f * static_cast<float>(j)) - 0.25f;
        lifter[j] = 1.0f - static_cast<float>(j) / static_cast<float>(most);
    }
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {0, 1, 2, 7, 17, 40, 257, 300}) {
            for (int doubled_end : {0, 1, n / 2, n - 1, n}) {
                std::vector<float> sum = sum0;
                const std::vector<float> c_before = c;
                bin_loops().lifter_step(c.data(), sum.data(), lifter.data(), n, doubled_end);
                for (int j = 0; j < most; ++j) {
                    float want = sum0[j];
                    if (j < n) {
                        const float cj = j >= 1 && j < doubled_end ? 2.0f * c[j] : c[j];
                        want = sum0[j] + (cj - sum0[j]) * lifter[j];
                    }
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(sum[j]), std::bit_cast<std::uint32_t>(want))
                        << n << " " << doubled_end << " at " << j;
                }
                ASSERT_EQ(c, c_before);
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The resampling loop gives, in every set, the plain sums of its plan, for read steps
// whose blocks read within 20 samples (taken with contiguous loads) and steps whose
// blocks do not, with short kernels at both ends, lengths off the block size, even and
// odd runs of contiguous blocks, and plans that mark only some of them contiguous; with
// every block's weights, or the first block's standing for all (block stride 0).
TEST(BinLoops, ResampleMatchesItsPlan) {
    const BinLoopSet chosen = active_bin_loop_set();
    const int W = 400;
    std::vector<float> x(W);
    for (int i = 0; i < W; ++i) x[i] = std::sin(0.13f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
    constexpr int B = RESAMPLE_BLOCK, T = RESAMPLE_TAPS;
    for (int n : {203, 195})
    for (int unmarked : {0, 3})  // every third block left unmarked, or none
    for (float step : {0.75f, 1.0f, 1.5f, 1.9f, 2.6f}) {
        const int blocks = (n + B - 1) / B;
        std::vector<std::int32_t> first(blocks * B), count(blocks * B), contiguous(blocks);
        std::vector<float> weights(blocks * B * T);
        for (int j = 0; j < n; ++j) {
            const int lo = static_cast<int>(static_cast<float>(j) * step) - 3;
            const int hi = std::min(lo + T - 1, W - 1);
            first[j] = std::max(lo, 0);
            count[j] = std::max(hi - first[j] + 1, 0);
            for (int t = 0; t < T; ++t)
                weights[B * T * (j / B) + B * t + j % B] = 0.1f * static_cast<float>(t + 1) - 0.013f * (j % 5);
        }
        for (int b = 0; b < blocks; ++b) {
            bool c = b * B + B <= n && first[b * B] + 20 <= W;
            for (int k = 0; c && k < B; ++k) {
                const int d = first[b * B + k] - first[b * B];
                c = count[b * B + k] == T && d >= 0 && d <= 15;
            }
            contiguous[b] = c && !(unmarked > 0 && b % unmarked == 1);
        }
        for (BinLoopSet set : ALL_SETS) {
            if (!force_bin_loop_set(set)) continue;
            for (int stride : {B * T, 0}) {
                std::vector<float> out(n + 1, -7.0f);
                bin_loops().resample(x.data(), first.data(), count.data(), weights.data(), stride, contiguous.data(),
                                     out.data(), n);
                for (int j = 0; j < n; ++j) {
                    float want = 0.0f;
                    for (int t = 0; t < count[j]; ++t)
                        want += weights[stride * (j / B) + B * t + j % B] * x[first[j] + t];
                    ASSERT_EQ(out[j], want) << "n " << n << " unmarked " << unmarked << " step " << step << " stride "
                                            << stride << " at " << j;
                }
                EXPECT_EQ(out[n], -7.0f);
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The spectral envelope takes the log of the largest magnitude of a group of bins for
// the largest log: the logarithm of every set never decreases from one float to the
// next (runs of consecutive floats from the envelope's floor 2^-21 up to infinity).
TEST(BinLoops, LogNeverDecreases) {
    const BinLoopSet chosen = active_bin_loop_set();
    const std::uint32_t lo = std::bit_cast<std::uint32_t>(0x1p-21f);
    const std::uint32_t hi = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
    const int run = 4096;
    std::vector<float> x(run), y(run);
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        // 600 runs spread evenly over the range, the last ending at infinity.
        for (int r = 0; r < 600; ++r) {
            const std::uint32_t start = lo + static_cast<std::uint32_t>((static_cast<std::uint64_t>(hi - lo - run + 1) * r) / 599);
            for (int i = 0; i < run; ++i) x[i] = std::bit_cast<float>(start + static_cast<std::uint32_t>(i));
            bin_loops().log(x.data(), y.data(), run);
            for (int i = 1; i < run; ++i) ASSERT_LE(y[i - 1], y[i]) << x[i - 1] << " " << x[i];
        }
    }
    force_bin_loop_set(chosen);
}

// The any-order sum of squares of every set stays within n 2^-24 (relative) of the exact
// sum, for lengths around the vector widths and with values spread over many octaves.
TEST(BinLoops, SumOfSquaresWithinItsBound) {
    const BinLoopSet chosen = active_bin_loop_set();
    std::vector<float> x(1700);
    unsigned state = 777u;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = std::ldexp(static_cast<float>(state >> 8) * 0x1p-24f - 0.5f, static_cast<int>(state % 24) - 12);
    }
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {0, 1, 15, 16, 17, 33, 1604, 1700}) {
            double exact = 0.0;
            for (int i = 0; i < n; ++i) exact += static_cast<double>(x[i]) * x[i];
            const double got = bin_loops().sum_squares_any_order(x.data(), n);
            EXPECT_LE(std::fabs(got - exact), n * 0x1p-24 * exact) << n;
        }
    }
    force_bin_loop_set(chosen);
}

// The largest-value search gives, in every set, the index a running "is greater" scan
// stops at last: the first of equal largest values, NaN passed over, nothing above the
// floor (or a NaN floor) giving -1, for ranges around the vector width and four times it.
TEST(BinLoops, FirstLargestIsTheRunningScan) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto scan = [](const std::vector<float>& x, int begin, int end, float floor) {
        int k_best = -1;
        float best = floor;
        for (int k = begin; k < end; ++k)
            if (x[k] > best) {
                best = x[k];
                k_best = k;
            }
        return k_best;
    };
    std::vector<std::vector<float>> inputs;
    for (int n : {1, 7, 8, 9, 16, 33, 37, 64, 65, 130, 803}) {
        std::vector<float> x(n);
        for (int i = 0; i < n; ++i) x[i] = std::sin(0.7f * static_cast<float>(i)) * static_cast<float>(i % 13);
        inputs.push_back(x);
        // Ties of the largest value, a NaN before and after it, signed zeros only.
        std::vector<float> ties(n, 1.0f);
        ties[n / 2] = ties[n - 1] = 5.0f;
        if (n > 2) ties[0] = nan;
        ties[n - 1] = nan;
        inputs.push_back(ties);
        std::vector<float> zeros(n, -0.0f);
        zeros[n / 3] = 0.0f;
        inputs.push_back(zeros);
    }
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (const std::vector<float>& x : inputs) {
            const int n = static_cast<int>(x.size());
            for (float floor : {-1e30f, 0.0f, -0.0f, 2.0f, 5.0f, nan})
                for (int begin : {0, 1, n / 2})
                    for (int end : {n, n - 1, begin}) {
                        if (end < begin) continue;
                        ASSERT_EQ(bin_loops().first_largest_above(x.data(), begin, end, floor),
                                  scan(x, begin, end, floor))
                            << "n " << n << " floor " << floor << " [" << begin << ", " << end << ")";
                    }
        }
    }
    force_bin_loop_set(chosen);
}

// Scaling by a lookup table gives, in every set, the table's own clamped reads: steps that
// fall (the roll-offs) slowly and fast through the whole table and past its first entry,
// a step that rises past its last entry, and lengths off the block size.
TEST(BinLoops, TableScalingMatchesTheTableReads) {
    const BinLoopSet chosen = active_bin_loop_set();
    const LookupTable& table = db2lin_table;
    std::vector<std::complex<float>> bins(1029);
    for (int i = 0; i < 1029; ++i) bins[i] = {std::sin(0.3f * static_cast<float>(i)) + 0.1f, std::cos(0.11f * i)};
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (float step : {-0.215f, -1.08f, -0.0003f, 0.37f, 0.0f}) {
            for (int n : {1029, 13}) {
                std::vector<std::complex<float>> got = bins;
                bin_loops().scale_by_table(got.data(), n, step, table.data.get(), table.count, table.x_min,
                                           table.scale);
                for (int k = 0; k < 1029; ++k) {
                    const float g = k < n ? table.interpolate(static_cast<float>(k) * step) : 1.0f;
                    ASSERT_EQ(got[k], k < n ? bins[k] * g : bins[k]) << step << " " << n << " bin " << k;
                }
            }
        }
    }
    force_bin_loop_set(chosen);
}

// The weighted sum of rows adds, in every set, the rows' terms in row order from 0 for
// each index, as the plain loop does (lengths that end in the blocks of four vectors, in
// single vectors and in single bins of every width).
TEST(BinLoops, WeightedSumAddsRowsInOrder) {
    const BinLoopSet chosen = active_bin_loop_set();
    const int longest = 1031;
    std::vector<std::vector<float>> rows(4, std::vector<float>(longest));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < longest; ++k)
            rows[r][k] = 1.0f / (1.0f + std::exp(0.02f * (k - 250.0f * r))) + 1e-7f * k;
    const float* pointers[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    const float weights[4] = {0.5f, 1.7f, 1e-3f, 3.3f};
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (auto [count, n] : {std::pair{1, 1031}, std::pair{4, 1031}, std::pair{4, 1000}, std::pair{3, 60}}) {
            std::vector<float> got(n + 1, -7.0f);
            bin_loops().weighted_sum(pointers, weights, count, got.data(), n);
            for (int k = 0; k < n; ++k) {
                float want = 0.0f;
                for (int r = 0; r < count; ++r) want += weights[r] * rows[r][k];
                ASSERT_EQ(got[k], want) << count << " at " << k;
            }
            EXPECT_EQ(got[n], -7.0f);
        }
    }
    force_bin_loop_set(chosen);
}

// The product with the conjugate gives, in every set, the two products and one sum or
// difference per component, each rounded (no fused multiply-add), for lengths around the
// vector widths.
TEST(BinLoops, ConjugateProductRoundsEveryOperation) {
    const BinLoopSet chosen = active_bin_loop_set();
    std::vector<std::complex<float>> a(2049), b(2049);
    for (int k = 0; k < 2049; ++k) {
        a[k] = {std::sin(0.37f * static_cast<float>(k)) * 3.1f, std::cos(0.11f * static_cast<float>(k)) - 0.3f};
        b[k] = {std::cos(0.23f * static_cast<float>(k)) + 0.7f, std::sin(0.51f * static_cast<float>(k)) * 1e-3f};
    }
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {1, 3, 4, 7, 8, 9, 2047}) {
            std::vector<std::complex<float>> got = b;
            bin_loops().multiply_conjugate(a.data(), got.data(), n);
            for (int k = 0; k < 2049; ++k) {
                volatile float p1 = a[k].real() * b[k].real(), p2 = a[k].imag() * b[k].imag();
                volatile float p3 = a[k].imag() * b[k].real(), p4 = a[k].real() * b[k].imag();
                const std::complex<float> want = k < n ? std::complex<float>(p1 + p2, p3 - p4) : b[k];
                ASSERT_EQ(got[k], want) << n << " at " << k;
            }
        }
    }
    force_bin_loop_set(chosen);
}

// Accumulation adds element by element in every set, also onto a copy of itself shifted
// by one (overlapping arrays read as the sequential loop reads them).
TEST(BinLoops, AccumulateAddsElementwise) {
    const BinLoopSet chosen = active_bin_loop_set();
    std::vector<float> base(1031), x(1031);
    for (int k = 0; k < 1031; ++k) {
        base[k] = std::sin(0.1f * static_cast<float>(k));
        x[k] = 1e-3f * static_cast<float>(k % 17) - 0.007f;
    }
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int n : {0, 1, 15, 16, 17, 1030}) {
            std::vector<float> got = base;
            bin_loops().accumulate(got.data(), x.data(), n);
            for (int k = 0; k < 1031; ++k) ASSERT_EQ(got[k], k < n ? base[k] + x[k] : base[k]) << n << " at " << k;
            std::vector<float> shifted = base, want = base;
            bin_loops().accumulate(shifted.data() + 1, shifted.data(), n);
            for (int k = 0; k < n; ++k) want[k + 1] += want[k];
            for (int k = 0; k < 1031; ++k) ASSERT_EQ(shifted[k], want[k]) << "overlapping " << n << " at " << k;
        }
    }
    force_bin_loop_set(chosen);
}

// The local maxima listed by every set are those of the plain definition, in order:
// ties with a neighbour, values at and below the floor and NaN neighbours left out, ranges
// around the vector widths.
TEST(BinLoops, LocalMaximaAsDefined) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> m(600);
    for (int c = 0; c < 600; ++c) m[c] = 0.5f + 0.4f * std::sin(0.9f * static_cast<float>(c)) * std::cos(0.13f * c);
    m[40] = m[41] = 2.0f;  // plateau
    m[100] = nan;
    m[203] = 0.01f;  // exactly the floor used below, a local maximum
    m[202] = m[204] = 0.0f;
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (int begin : {1, 5, 17}) {
            for (int end : {begin, begin + 15, begin + 16, begin + 17, 599}) {
                std::vector<std::int32_t> got(end - begin + 1, -1), want;
                for (int c = begin; c < end; ++c)
                    if (m[c] >= 0.01f && m[c] > m[c - 1] && m[c] > m[c + 1]) want.push_back(c);
                const int count = bin_loops().local_maxima(m.data(), begin, end, 0.01f, got.data());
                ASSERT_EQ(count, static_cast<int>(want.size())) << begin << " " << end;
                for (int q = 0; q < count; ++q) ASSERT_EQ(got[q], want[q]) << begin << " " << end << " at " << q;
            }
        }
    }
    force_bin_loop_set(chosen);
}

// Scaling bins while they stay within a limit, and the range check, against plain
// loops: values in [0.5, 2) with one value set early, late or in the tail off the vector
// length -- larger ones of either sign, NaN (within the scaling's limit, failing the
// check), infinities, signed zeros, values on the range's ends -- and no values at all.
// The scaling stops at the bin holding the value beyond the limit or up to a vector of
// bins before it, every bin before that scaled, the rest untouched.
TEST(BinLoops, ScaleBinsWithinAndRangeCheck) {
    const BinLoopSet chosen = active_bin_loop_set();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int n, at;
        float value;
        int stop;     // the first bin beyond the limit of 3 (n when none)
        bool within;  // whether every value is within [0.25, 4]
    };
    const Case cases[] = {
        {37, 3, -3.5f, 1, false},   {37, 73, 3.75f, 36, true}, {16, 31, 1e30f, 15, false},
        {100, 50, nan, 100, false}, {100, 197, -inf, 98, false}, {7, 2, -0.0f, 7, false},
        {33, 64, 4.0f, 32, true},   {64, 0, 0.25f, 64, true},  {48, 20, inf, 10, false},
        {0, -1, 0.0f, 0, true},
    };
    for (BinLoopSet set : ALL_SETS) {
        if (!force_bin_loop_set(set)) continue;
        for (const Case& c : cases) {
            std::vector<float> x(static_cast<std::size_t>(2 * c.n));
            for (int k = 0; k < 2 * c.n; ++k) x[k] = 0.5f + 0.025f * static_cast<float>(k % 60);
            if (c.at >= 0) x[c.at] = c.value;
            int stop = c.n;
            bool within = true;
            for (int k = 0; k < 2 * c.n; ++k) {
                if (std::fabs(x[k]) > 3.0f && stop == c.n) stop = k / 2;
                within = within && x[k] >= 0.25f && x[k] <= 4.0f;
            }
            ASSERT_EQ(stop, c.stop) << "case oracle, n " << c.n;
            ASSERT_EQ(within, c.within) << "case oracle, n " << c.n;
            EXPECT_EQ(bin_loops().all_within(x.data(), 2 * c.n, 0.25f, 4.0f), within)
                << static_cast<int>(set) << " n " << c.n;
            std::vector<float> y = x;
            const int done =
                bin_loops().scale_bins_within(reinterpret_cast<std::complex<float>*>(y.data()), c.n, -0.5f, 3.0f);
            EXPECT_LE(done, stop) << static_cast<int>(set) << " n " << c.n;
            EXPECT_GE(done, stop - 7) << static_cast<int>(set) << " n " << c.n;
            for (int k = 0; k < 2 * c.n; ++k) {
                const float want = k < 2 * done ? x[k] * -0.5f : x[k];
                ASSERT_EQ(std::memcmp(&y[k], &want, sizeof want), 0) << static_cast<int>(set) << " n " << c.n << " at " << k;
            }
        }
    }
    force_bin_loop_set(chosen);
}
