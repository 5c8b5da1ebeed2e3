// Forward and inverse SSE real FFT against a double-precision reference, the
// Perm layout, scaling flags, in-place and unaligned operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "ref_dft.h"
#include "sse_fft_fixture.h"

using namespace ssefft;

namespace {

constexpr double kEps = 5.9604645e-8;  // 2^-24

// Relative RMS error allowed at real order m: single-precision level, growing
// at most linearly in log2 N.
double errorBound(int m) { return kEps * (1.0 + 0.25 * m); }

std::vector<double> toDouble(const std::vector<float>& x) { return std::vector<double>(x.begin(), x.end()); }

}  // namespace

// Forward and inverse against the double-precision reference for every order
// the CI covers.
TEST(SseRfft, AccuracyAgainstDoubleReferenceEveryOrder) {
    for (int m = 0; m <= 24; ++m) {
        SCOPED_TRACE(m);
        Spec s(m, FLAG_NO_SCALE);
        const std::size_t n = s.n();
        const std::vector<float> x = randomSignal(n, 100 + m);
        std::vector<float> y(n), z(n);
        ASSERT_EQ(fwd(x.data(), y.data(), s.spec, s.work), STATUS_OK);
        const std::vector<double> X = refdft::realForwardPerm(toDouble(x));
        EXPECT_LE(refdft::relRms(y.data(), X), errorBound(m));

        // Inverse of an exact-in-float spectrum against the double inverse.
        std::vector<float> Xf(X.begin(), X.end());
        ASSERT_EQ(inv(Xf.data(), z.data(), s.spec, s.work), STATUS_OK);
        const std::vector<double> xr = refdft::realInverseFromPerm(toDouble(Xf));
        EXPECT_LE(refdft::relRms(z.data(), xr), errorBound(m));
    }
}

// The tests' random inputs are the standard distribution's values, the top
// outputs included (those that round to 2^32 are taken just below 1).
TEST(SseRfft, UniformFloatsAreTheStandardDistributions) {
    struct Fixed {  // a generator of the given outputs, then counting up
        using result_type = std::uint32_t;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 0xFFFFFFFFu; }
        std::vector<result_type> outputs;
        std::size_t next = 0;
        result_type operator()() { return next < outputs.size() ? outputs[next++] : result_type(next++); }
    };
    const std::vector<std::uint32_t> edges = {0, 1, 0x7FFFFFFFu, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (auto [a, b] : {std::pair{-1.0f, 1.0f}, {-20.0f, 20.0f}, {0.0f, 1.0f}, {50.0f, 4000.0f}, {-1e4f, 1e4f}}) {
        SCOPED_TRACE(::testing::Message() << a << " to " << b);
        std::uniform_real_distribution<float> standard(a, b);
        const refdft::UniformFloats uniform{a, b};
        Fixed ours{edges}, theirs{edges};
        for (std::size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(uniform(ours), standard(theirs)) << "output " << edges[i];
        }
        std::mt19937 ours32(7), theirs32(7);
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(uniform(ours32), standard(theirs32)) << i;
    }
}

// The double reference itself: its FFT path agrees with the direct sum.
TEST(SseRfft, ReferenceFftMatchesDirectDft) {
    for (int m : {6, 7, 9}) {
        const std::size_t n = std::size_t(1) << m;
        std::vector<refdft::cd> x(n);
        const std::vector<float> r = randomSignal(2 * n, m);
        for (std::size_t i = 0; i < n; ++i) x[i] = refdft::cd(r[2 * i], r[2 * i + 1]);
        for (bool inverse : {false, true}) {
            std::vector<refdft::cd> a = x;
            refdft::fftDouble(a, inverse);
            const std::vector<refdft::cd> b = refdft::dftDirect(x, inverse);
            double err = 0;
            for (std::size_t i = 0; i < n; ++i) err = std::max(err, std::abs(a[i] - b[i]));
            EXPECT_LT(err, 1e-11) << m;
        }
    }
    // The real helpers: Perm of the direct complex DFT, and back to N x.
    for (int m : {0, 1, 2, 5, 7}) {
        const std::size_t n = std::size_t(1) << m;
        const std::vector<double> x = toDouble(randomSignal(n, 40 + m));
        std::vector<refdft::cd> xc(x.begin(), x.end());
        const std::vector<refdft::cd> X = refdft::dftDirect(xc, false);
        const std::vector<double> perm = refdft::realForwardPerm(x);
        double err = std::abs(perm[0] - X[0].real());
        if (n > 1) err = std::max(err, std::abs(perm[1] - X[n / 2].real()));
        for (std::size_t k = 1; k < n / 2; ++k)
            err = std::max({err, std::abs(perm[2 * k] - X[k].real()), std::abs(perm[2 * k + 1] - X[k].imag())});
        EXPECT_LT(err, 1e-11) << m;
        const std::vector<double> back = refdft::realInverseFromPerm(perm);
        double err2 = 0;
        for (std::size_t j = 0; j < n; ++j) err2 = std::max(err2, std::abs(back[j] - double(n) * x[j]));
        EXPECT_LT(err2, 1e-10) << m;
    }
    // Single bins summed directly agree with the full reference.
    {
        const std::vector<float> x = randomSignal(std::size_t(1) << 13, 3);
        const std::vector<double> perm = refdft::realForwardPerm(toDouble(x));
        for (std::int64_t k : {1, 77, 1024, 4095}) {
            const refdft::cd b = refdft::realDftBin(x.data(), 8192, k);
            EXPECT_NEAR(b.real(), perm[2 * k], 1e-9) << k;
            EXPECT_NEAR(b.imag(), perm[2 * k + 1], 1e-9) << k;
        }
    }
}

// Signals with known spectra pin the Perm layout: DC and Nyquist first, then
// (Re, Im) pairs with the e^(-i...) sign convention.
TEST(SseRfft, PermLayoutOfKnownSignals) {
    struct Case {
        const char* name;
        int minOrder;  // bin 1 is a separate bin only from N = 4 on
        double (*signal)(std::size_t j, std::size_t n);
        // expected Perm value at float index i
        double (*perm)(std::size_t i, std::size_t n);
    };
    const Case cases[] = {
        {"constant", 0, [](std::size_t, std::size_t) { return 1.0; },
         [](std::size_t i, std::size_t n) { return i == 0 ? double(n) : 0.0; }},
        {"alternating", 0, [](std::size_t j, std::size_t) { return j % 2 ? -1.0 : 1.0; },
         [](std::size_t i, std::size_t n) { return (n == 1 ? i == 0 : i == 1) ? double(n) : 0.0; }},
        {"impulse", 0, [](std::size_t j, std::size_t) { return j == 0 ? 1.0 : 0.0; },
         [](std::size_t i, std::size_t n) { return (i < 2 || i % 2 == 0 || n == 1) ? 1.0 : 0.0; }},
        {"cosine at bin 1", 2, [](std::size_t j, std::size_t n) { return std::cos(2 * M_PI * j / n); },
         [](std::size_t i, std::size_t n) { return i == 2 ? n / 2.0 : 0.0; }},
        {"sine at bin 1", 2, [](std::size_t j, std::size_t n) { return std::sin(2 * M_PI * j / n); },
         [](std::size_t i, std::size_t n) { return i == 3 ? -(n / 2.0) : 0.0; }},
    };
    for (int m = 0; m <= 20; ++m) {
        const std::size_t n = std::size_t(1) << m;
        Spec s(m, FLAG_NO_SCALE);
        for (const Case& c : cases) {
            if (m < c.minOrder) continue;
            SCOPED_TRACE(testing::Message() << c.name << " m=" << m);
            std::vector<float> x(n), y(n);
            for (std::size_t j = 0; j < n; ++j) x[j] = static_cast<float>(c.signal(j, n));
            ASSERT_EQ(fwd(x.data(), y.data(), s.spec, s.work), STATUS_OK);
            double worst = 0;
            for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(y[i] - c.perm(i, n)));
            EXPECT_LE(worst, 1e-5 * n) << "worst deviation";
        }
    }
}

TEST(SseRfft, SmallOrdersExactly) {
    {
        Spec s(2, FLAG_NO_SCALE);
        const float x[4] = {1, 2, 3, 4};
        float y[4], z[4];
        ASSERT_EQ(fwd(x, y, s.spec, s.work), STATUS_OK);
        EXPECT_EQ(std::vector<float>(y, y + 4), (std::vector<float>{10, -2, -2, 2}));
        ASSERT_EQ(inv(y, z, s.spec, s.work), STATUS_OK);
        EXPECT_EQ(std::vector<float>(z, z + 4), (std::vector<float>{4, 8, 12, 16}));
    }
    for (int flag : {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE}) {
        Spec s0(0, flag), s1(1, flag);
        const float x[2] = {3.0f, 5.0f};
        float y[2];
        ASSERT_EQ(fwd(x, y, s0.spec, s0.work), STATUS_OK);
        EXPECT_EQ(y[0], 3.0f) << flag;
        ASSERT_EQ(inv(x, y, s0.spec, s0.work), STATUS_OK);
        EXPECT_EQ(y[0], 3.0f) << flag;
        const float f = flag == FLAG_SCALE_SQRT ? 0.70710677f : 1.0f;
        ASSERT_EQ(fwd(x, y, s1.spec, s1.work), STATUS_OK);
        const float ff = flag == FLAG_SCALE_FWD ? 0.5f : f;
        EXPECT_FLOAT_EQ(y[0], 8.0f * ff) << flag;
        EXPECT_FLOAT_EQ(y[1], -2.0f * ff) << flag;
        ASSERT_EQ(inv(x, y, s1.spec, s1.work), STATUS_OK);
        const float fi = flag == FLAG_SCALE_INV ? 0.5f : f;
        EXPECT_FLOAT_EQ(y[0], 8.0f * fi) << flag;
        EXPECT_FLOAT_EQ(y[1], -2.0f * fi) << flag;
    }
}

// Each flag scales the direction it names: the forward output against the
// unscaled one, and the round trip against the input.
TEST(SseRfft, ScalingFlags) {
    struct Flag {
        int flag;
        double fwd;     // forward factor times N^p: 1 / N^fwd
        double inv;
    };
    const Flag flags[] = {{FLAG_SCALE_FWD, 1.0, 0.0}, {FLAG_SCALE_INV, 0.0, 1.0},
                          {FLAG_SCALE_SQRT, 0.5, 0.5}, {FLAG_NO_SCALE, 0.0, 0.0}};
    for (int m : {0, 1, 3, 4, 5, 6, 7, 11, 17, 18, 19, 20, 21}) {
        const std::size_t n = std::size_t(1) << m;
        const std::vector<float> x = randomSignal(n, 7 + m);
        const std::vector<double> X = refdft::realForwardPerm(toDouble(x));
        for (const Flag& f : flags) {
            SCOPED_TRACE(testing::Message() << "m=" << m << " flag=" << f.flag);
            Spec s(m, f.flag);
            std::vector<float> y(n), z(n);
            ASSERT_EQ(fwd(x.data(), y.data(), s.spec, s.work), STATUS_OK);
            EXPECT_LE(refdft::relRms(y.data(), X, std::pow(double(n), -f.fwd)), errorBound(m));
            ASSERT_EQ(inv(y.data(), z.data(), s.spec, s.work), STATUS_OK);
            EXPECT_LE(refdft::relRms(z.data(), toDouble(x), std::pow(double(n), 1.0 - f.fwd - f.inv)),
                      2 * errorBound(m));
        }
    }
}

// In place equals out of place bit for bit, and out of place leaves the source
// unchanged.
TEST(SseRfft, InPlaceEqualsOutOfPlace) {
    for (int m = 0; m <= 22; ++m) {
        SCOPED_TRACE(m);
        Spec s(m, FLAG_SCALE_INV);
        const std::size_t n = s.n();
        const std::vector<float> x = randomSignal(n, 300 + m);
        for (bool forward : {true, false}) {
            auto run = forward ? fwd : inv;
            std::vector<float> src = x, out(n), inplace = x;
            ASSERT_EQ(run(src.data(), out.data(), s.spec, s.work), STATUS_OK);
            EXPECT_EQ(src, x) << "source modified";
            ASSERT_EQ(run(inplace.data(), inplace.data(), s.spec, s.work), STATUS_OK);
            EXPECT_EQ(0, std::memcmp(out.data(), inplace.data(), n * sizeof(float))) << forward;
        }
    }
}

// Source, destination and work buffers off their alignment give the same
// result as aligned ones, bit for bit.
TEST(SseRfft, UnalignedBuffersGiveTheAlignedResult) {
    for (int m : {2, 4, 5, 6, 7, 8, 10, 13, 17, 18, 19, 20, 21}) {
        const std::size_t n = std::size_t(1) << m;
        Spec aligned(m, FLAG_SCALE_FWD);
        const std::vector<float> x = randomSignal(n, 500 + m);
        for (bool forward : {true, false}) {
            auto run = forward ? fwd : inv;
            std::vector<float> want(n);
            ASSERT_EQ(run(x.data(), want.data(), aligned.spec, aligned.work), STATUS_OK);
            for (int off : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "m=" << m << " fwd=" << forward << " off=" << off);
                Spec shifted(m, FLAG_SCALE_FWD, 4 * off + 8);  // spec and work off 64-byte boundaries too
                Block sb = allocBlock((n + 8) * 4), db = allocBlock((n + 8) * 4);
                float* src = reinterpret_cast<float*>(sb.get()) + off;
                float* dst = reinterpret_cast<float*>(db.get()) + (4 - off);
                std::memcpy(src, x.data(), n * 4);
                ASSERT_EQ(run(src, dst, shifted.spec, shifted.work), STATUS_OK);
                EXPECT_EQ(0, std::memcmp(dst, want.data(), n * 4));
                ASSERT_EQ(run(src, src, shifted.spec, shifted.work), STATUS_OK);
                EXPECT_EQ(0, std::memcmp(src, want.data(), n * 4)) << "in place";
            }
        }
    }
}

// Orders 25 to 29 need gigabytes: run with LURVANTO_LARGE_FFT_TESTS=1.
TEST(SseRfft, LargeOrdersOptIn) {
    const char* opt = std::getenv("LURVANTO_LARGE_FFT_TESTS");
    if (!opt || std::strcmp(opt, "1") != 0) GTEST_SKIP() << "set LURVANTO_LARGE_FFT_TESTS=1";
    for (int m = 25; m <= 29; ++m) {
        SCOPED_TRACE(m);
        Spec s(m, FLAG_SCALE_INV);
        const std::size_t n = s.n();
        std::vector<float> x = randomSignal(n, 900 + m), y(n);
        ASSERT_EQ(fwd(x.data(), y.data(), s.spec, s.work), STATUS_OK);
        // Spot bins against direct double sums.
        double num = 0, den = 0;
        for (std::int64_t k : {std::int64_t(1), std::int64_t(3), std::int64_t(n / 4), std::int64_t(n / 2 - 1),
                               std::int64_t(n / 3), std::int64_t(12345)}) {
            const refdft::cd X = refdft::realDftBin(x.data(), n, k);
            const double dr = y[2 * k] - X.real(), di = y[2 * k + 1] - X.imag();
            num += dr * dr + di * di;
            den += std::norm(X);
        }
        EXPECT_LE(std::sqrt(num / den), 4 * errorBound(m));
        // Round trip in place.
        ASSERT_EQ(inv(y.data(), y.data(), s.spec, s.work), STATUS_OK);
        EXPECT_LE(refdft::relRms(y.data(), toDouble(x)), 2 * errorBound(m));
    }
}
