// The mixed-radix pass kernels of the 512-bit any-length engines (AVX-512, APX)
// over interleaved complex data: every twiddle pass (radix 2 to 16 and the
// generic radix) and every first pass (the factors with a kernel of their own
// and the generic factor), both directions, against double-precision DFTs,
// over tables of cases that pin the contracts: sub-lengths and group counts
// around the vector width, strides, permutation tables, in and out of place,
// misaligned buffers, guard values around every output, sources unchanged,
// table entries that must not matter poisoned with NaN.  Then whole chains of
// passes, as a driver runs them, against the DFT of the whole length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "anylen/mixed_radix_kernels.h"
#include "core/test_seam.h"
#include "anylen_kernel_support.h"
#include "ref_dft.h"

namespace {

using anylentest::cd;
using anylentest::errorBound;
using anylentest::root;
using fps::Complex32f;

// ---- the kernels of one variant, by radix or factor ----------------------------

struct Kernels {
    const char* name;
    int index;  // dispatch variant index
    fps::MixedRadixTwiddleKernel* twiddle[2][17] = {};  // [inverse][radix]
    fps::MixedRadixTwiddleGenericKernel* twiddleGeneric[2] = {};
    fps::MixedRadixFirstKernel* first[2][17] = {};  // [inverse][factor], null where none
    fps::MixedRadixFirstGenericKernel* firstGeneric[2] = {};
};

#define KERNELS_TWIDDLE(r, v)                             \
    k.twiddle[1][r] = &fps::mixedRadixInvTwiddle##r##_##v; \
    k.twiddle[0][r] = &fps::mixedRadixFwdTwiddle##r##_##v;
#define KERNELS_FIRST(f, v)                             \
    k.first[1][f] = &fps::mixedRadixInvFirst##f##_##v; \
    k.first[0][f] = &fps::mixedRadixFwdFirst##f##_##v;
#define KERNELS_OF(v, idx)                                            \
    [] {                                                              \
        Kernels k;                                                    \
        k.name = #v;                                                  \
        k.index = idx;                                                \
        FPS_MIXED_RADIX_TWIDDLE_RADICES(KERNELS_TWIDDLE, v)           \
        FPS_MIXED_RADIX_FIRST_FACTORS(KERNELS_FIRST, v)               \
        k.twiddleGeneric[1] = &fps::mixedRadixInvTwiddleGeneric_##v;  \
        k.twiddleGeneric[0] = &fps::mixedRadixFwdTwiddleGeneric_##v;  \
        k.firstGeneric[1] = &fps::mixedRadixInvFirstGeneric_##v;      \
        k.firstGeneric[0] = &fps::mixedRadixFwdFirstGeneric_##v;      \
        return k;                                                     \
    }()

const Kernels kAvx512 = KERNELS_OF(avx512, 2);
const Kernels kApx = KERNELS_OF(apx, 3);
const Kernels kVariants[] = {kAvx512, kApx};

void PrintTo(const Kernels& k, std::ostream* os) { *os << k.name; }
std::string nameOf(const ::testing::TestParamInfo<Kernels>& info) { return info.param.name; }

bool runsHere(const Kernels& k) { return fps::testing::variantRunsHere(k.index); }

// ---- data and tables ---------------------------------------------------------

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kGuardCount = 24;

// Value e of the test signal `seed`.
Complex32f sample(std::int64_t e, std::uint32_t seed) {
    return {float(anylentest::signal(std::uint32_t(2 * e), seed)),
            float(anylentest::signal(std::uint32_t(2 * e + 1), seed))};
}

Complex32f toC(cd v) { return {float(v.real()), float(v.imag())}; }
cd toCd(Complex32f v) { return {v.re, v.im}; }

// `count` complex values starting `misalign` values after a 64-byte boundary,
// with kGuardCount guard values on both sides (all filled with the pattern).
class Guarded {
public:
    static constexpr float kPattern = 1234.5f;
    Guarded(std::size_t count, int misalign) : count_(count), raw_(count + 2 * kGuardCount + 16) {
        std::size_t first = kGuardCount;
        while ((reinterpret_cast<std::uintptr_t>(raw_.data() + first) % 64) != std::uintptr_t(8 * misalign)) ++first;
        start_ = first;
        for (Complex32f& c : raw_) c = {kPattern, kPattern};
    }
    Complex32f* data() { return raw_.data() + start_; }
    const Complex32f* data() const { return raw_.data() + start_; }
    // True when every value outside [from, to) of the data, and every guard, holds the pattern.
    bool untouchedOutside(std::size_t from, std::size_t to) const {
        for (std::size_t i = start_ - kGuardCount; i < start_ + count_ + kGuardCount; ++i) {
            const std::size_t at = i - start_;
            if (i >= start_ && at >= from && at < to) continue;
            if (raw_[i].re != kPattern || raw_[i].im != kPattern) return false;
        }
        return true;
    }
    std::vector<Complex32f> copy(std::size_t n) const { return {data(), data() + n}; }

private:
    std::size_t count_, start_;
    std::vector<Complex32f> raw_;
};

// Empty ranges compare equal without touching their pointers (an empty vector's may be null).
bool sameBits(const Complex32f* a, const Complex32f* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(Complex32f)) == 0;
}

double relRms(const std::vector<cd>& got, const std::vector<cd>& ref) {
    double num = 0, den = 0;
    for (std::size_t k = 0; k < ref.size(); ++k) {
        num += std::norm(got[k] - ref[k]);
        den += std::norm(ref[k]);
    }
    return den == 0 ? std::sqrt(num) : std::sqrt(num / den);
}

// The blocked twiddle table of a radix up to 16 (per 8 columns, r-1 runs of 8,
// leg 1 first), its spare entries (columns n and beyond) NaN.
std::vector<Complex32f> blockedTable(int r, std::int64_t n) {
    const std::int64_t blocks = (n + 7) / 8;
    std::vector<Complex32f> t(std::size_t(std::max<std::int64_t>(blocks, 1) * (r - 1) * 8), Complex32f{kNaN, kNaN});
    for (std::int64_t k = 0; k < n; ++k)
        for (int j = 1; j < r; ++j) t[(k / 8) * (r - 1) * 8 + (j - 1) * 8 + k % 8] = toC(root(j * k, r * n, false));
    return t;
}

// The column table of a radix above 16 (w_j(k) at r k + j); the entries the
// kernels do not read (leg 0, column 0) NaN.
std::vector<Complex32f> columnTable(int r, std::int64_t n) {
    std::vector<Complex32f> t(std::size_t(r * std::max<std::int64_t>(n, 1)), Complex32f{kNaN, kNaN});
    for (std::int64_t k = 1; k < n; ++k)
        for (int j = 1; j < r; ++j) t[k * r + j] = toC(root(j * k, r * n, false));
    return t;
}

// The table of a generic radix or factor: r roots, two rows of integers, the
// r x r DFT matrix.  Only what a kernel reads is filled; the rest is NaN.
std::vector<Complex32f> genericTable(int r, bool roots, bool matrix) {
    std::vector<Complex32f> t(std::size_t(r + 2) * r, Complex32f{kNaN, kNaN});
    if (roots)
        for (int j = 1; j < r; ++j) t[j] = toC(root(j, r, false));
    if (matrix)
        for (int q = 0; q < r; ++q)
            for (int l = 0; l < r; ++l) t[2 * r + q * r + l] = toC(root(std::int64_t(q) * l, r, false));
    return t;
}

// ---- one twiddle pass ------------------------------------------------------

// A twiddle pass of radix r (generic kernel above 16, called once per group),
// sub-length n, G groups.
struct TwiddleRun {
    const Kernels& k;
    int r;
    bool inverse;
    std::vector<Complex32f> table, roots;

    TwiddleRun(const Kernels& kernels, int radix, std::int64_t n, bool inv)
        : k(kernels), r(radix), inverse(inv),
          table(radix > 16 ? columnTable(radix, n) : blockedTable(radix, n)),
          roots(radix > 16 ? genericTable(radix, true, false) : std::vector<Complex32f>()) {}

    void operator()(const Complex32f* src, Complex32f* dst, std::int64_t n, std::int64_t G) const {
        if (r <= 16) {
            k.twiddle[inverse][r](src, dst, std::uint32_t(n), std::uint32_t(G), table.data());
        } else {
            std::vector<Complex32f> scratch(r);
            for (std::int64_t g = 0; g < G; ++g)
                k.twiddleGeneric[inverse](src + g * r * n, dst + g * r * n, r, int(n), roots.data(), table.data(),
                                          scratch.data());
        }
    }
};

// The formula of a twiddle pass over the first G groups of x.
std::vector<cd> twiddleReference(const std::vector<Complex32f>& x, int r, std::int64_t n, std::int64_t G,
                                 bool inverse) {
    std::vector<cd> y(std::size_t(G * r * n));
    for (std::int64_t g = 0; g < G; ++g)
        for (std::int64_t k = 0; k < n; ++k)
            for (int q = 0; q < r; ++q) {
                cd acc = 0;
                for (int j = 0; j < r; ++j)
                    acc += toCd(x[g * r * n + j * n + k]) * root(j * k, r * n, inverse) * root(j * q, r, inverse);
                y[g * r * n + q * n + k] = acc;
            }
    return y;
}

class MixedRadixKernels : public ::testing::TestWithParam<Kernels> {
protected:
    void SetUp() override {
        if (!runsHere(GetParam())) GTEST_SKIP() << GetParam().name << " code cannot run on this processor";
    }
};

// Every radix, both directions, over sub-lengths below, at and beyond the
// vector width (tails of 1 .. 7 and full blocks) and one or several groups:
// out of place (source unchanged, nothing outside the groups written, the
// destination 8 bytes off a 64-byte boundary) and in place (the same bits).
// Radix 2 transforms exactly one group whatever the count (zero included).
TEST_P(MixedRadixKernels, TwiddlePassOfEveryRadix) {
    struct Shape {
        std::int64_t n, G;
    };
    const Shape shapes[] = {{1, 1}, {5, 3}, {8, 1}, {13, 3}, {16, 2}, {24, 1}, {31, 2}, {40, 1}, {0, 2}, {3, 0}};
    // 149: the largest generic radix the planner gives.
    for (int r : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 149}) {
        for (const Shape& sh : shapes) {
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "r " << r << " n " << sh.n << " G " << sh.G
                                                  << (inverse ? " inverse" : " forward"));
                const std::int64_t n = sh.n, groupsIn = std::max<std::int64_t>(sh.G, 1);
                const std::int64_t written = (r == 2 ? 1 : sh.G) * r * n;
                const std::size_t size = std::size_t(groupsIn * r * n);
                const TwiddleRun run(GetParam(), r, n, inverse);
                Guarded src(size, 0), dst(size, 1), inPlace(size, 0);
                for (std::size_t e = 0; e < size; ++e)
                    src.data()[e] = inPlace.data()[e] = sample(e, r);
                const std::vector<Complex32f> before = src.copy(size);
                run(src.data(), dst.data(), n, sh.G);
                run(inPlace.data(), inPlace.data(), n, sh.G);
                EXPECT_TRUE(sameBits(src.data(), before.data(), size));
                EXPECT_TRUE(dst.untouchedOutside(0, written));
                EXPECT_TRUE(sameBits(inPlace.data(), dst.data(), written));
                EXPECT_TRUE(inPlace.untouchedOutside(0, size));
                if (written == 0) continue;
                const std::vector<cd> ref = twiddleReference(before, r, n, written / (r * n), inverse);
                std::vector<cd> got(ref.size());
                for (std::size_t e = 0; e < got.size(); ++e) got[e] = toCd(dst.data()[e]);
                EXPECT_LE(relRms(got, ref), errorBound(int(r * n)));
            }
        }
    }
}

// ---- one first pass ------------------------------------------------------

struct FirstShape {
    std::int64_t m, G, s;
    std::vector<std::int32_t> perm;
    const char* what;
};

// The first pass of factor f (generic kernel where f has none of its own,
// called once per group with the group's offset applied, as a driver does).
struct FirstRun {
    const Kernels& k;
    int f;
    bool inverse;
    std::vector<Complex32f> matrix;

    FirstRun(const Kernels& kernels, int factor, bool inv)
        : k(kernels), f(factor), inverse(inv),
          matrix(factor <= 16 && kernels.first[0][factor] ? std::vector<Complex32f>()
                                                          : genericTable(factor, false, true)) {}
    bool generic() const { return !matrix.empty(); }

    void operator()(const Complex32f* src, Complex32f* dst, const FirstShape& sh) const {
        if (!generic()) {
            k.first[inverse][f](src, std::uint32_t(sh.s), dst, std::uint32_t(sh.m), std::uint32_t(sh.G),
                                sh.perm.data());
            return;
        }
        for (std::int64_t g = 0; g < sh.G; ++g)
            k.firstGeneric[inverse](src + offsetOf(sh, g), int(sh.s), dst + g * sh.m * f, f, int(sh.m),
                                    matrix.data(), nullptr);
    }
    // The offset of group g as the formula takes it: with one group and unit
    // stride the permutation table is not read.
    static std::int64_t offsetOf(const FirstShape& sh, std::int64_t g) {
        return sh.G == 1 && sh.s == 1 ? 0 : sh.perm[g];
    }
};

// Every factor with a kernel of its own and factors through the generic
// kernel (even ones and odd primes, below, at and beyond the vector width),
// both directions, over the three lane orders: one group with unit stride
// (the table not read: its entry is out of range), fewer groups than the
// stride (gathered; the table entries past the groups poisoned), as many
// groups as the stride or more with a permutation (contiguous, fewer and more
// groups than lanes); offsets that are no permutation still give the formula;
// zero counts write nothing.  The source is unchanged, nothing outside the
// outputs is written.
TEST_P(MixedRadixKernels, FirstPassOfEveryFactor) {
    const std::int32_t bad = 1 << 29;
    // 600 groups at stride 600 through the permutation (7 g mod 600), as the
    // first pass of a long plan reads them.
    std::vector<std::int32_t> perm600(600);
    for (int g = 0; g < 600; ++g) perm600[g] = (7 * g) % 600;
    const FirstShape shapes[] = {
        {9, 1, 1, {bad}, "one group, unit stride, 16 + tail"},
        {17, 1, 1, {0}, "one group, 17 transforms"},
        {5, 5, 8, {3, 0, 6, 1, 4, bad, bad, bad}, "gathered, 5 of 8 lanes"},
        {2, 1, 7, {5}, "one group with a stride (a sub-transform)"},
        {3, 19, 20, {0, 10, 5, 15, 1, 11, 6, 16, 2, 12, 7, 17, 3, 13, 8, 18, 4, 14, 9, bad}, "gathered, 19 groups"},
        {4, 10, 10, {0, 5, 2, 7, 4, 9, 1, 6, 3, 8}, "permutation, 10 groups"},
        {3, 20, 20, {0, 10, 5, 15, 1, 11, 6, 16, 2, 12, 7, 17, 3, 13, 8, 18, 4, 14, 9, 19}, "permutation, 20 groups"},
        {1, 600, 600, perm600, "permutation, 600 groups"},
        {3, 3, 1, {2, 0, 1}, "permutation, more groups than the stride"},
        {2, 4, 4, {0, 1, 1, 2}, "no permutation"},
        {0, 3, 3, {0, 1, 2}, "no transforms"},
        {4, 0, 3, {0, 1, 2}, "no groups"},
    };
    // 149: the largest first-pass factor the planner gives.
    for (int f : {3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 1, 2, 4, 10, 15, 17, 32, 33, 47, 149}) {
        for (const FirstShape& sh : shapes) {
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "f " << f << ", " << sh.what
                                                  << (inverse ? ", inverse" : ", forward"));
                const FirstRun run(GetParam(), f, inverse);
                std::int64_t srcCount = 1;
                for (std::int64_t g = 0; g < sh.G; ++g)
                    srcCount = std::max(srcCount, FirstRun::offsetOf(sh, g) + (sh.m - 1 + (f - 1) * sh.m) * sh.s + 1);
                const std::size_t outCount = std::size_t(sh.G * sh.m * f);
                Guarded src(std::size_t(srcCount), 1), dst(std::max<std::size_t>(outCount, 1), 0);
                for (std::int64_t e = 0; e < srcCount; ++e)
                    src.data()[e] = sample(e, f);
                const std::vector<Complex32f> before = src.copy(std::size_t(srcCount));
                run(src.data(), dst.data(), sh);
                EXPECT_TRUE(sameBits(src.data(), before.data(), before.size()));
                EXPECT_TRUE(dst.untouchedOutside(0, outCount));
                if (outCount == 0) continue;
                std::vector<cd> got(outCount), ref(outCount);
                for (std::int64_t g = 0; g < sh.G; ++g)
                    for (std::int64_t t = 0; t < sh.m; ++t)
                        for (int l = 0; l < f; ++l) {
                            cd acc = 0;
                            for (int q = 0; q < f; ++q)
                                acc += toCd(before[FirstRun::offsetOf(sh, g) + (t + q * sh.m) * sh.s]) *
                                       root(std::int64_t(q) * l, f, inverse);
                            const std::size_t o = std::size_t((g * sh.m + t) * f + l);
                            ref[o] = acc;
                            got[o] = toCd(dst.data()[o]);
                        }
                EXPECT_LE(relRms(got, ref), errorBound(f));
            }
        }
    }
}

// A twiddle pass whose twiddles are all 1 runs, at every position k of its
// sub-length, the first pass's DFT of the r values x[j n + k]: bit for bit
// the first pass of the same factor over the same values (n transforms, one
// group, unit stride; its outputs transposed), for every radix that has both
// kernels, over sub-lengths that take the vector paths and the tails.
TEST_P(MixedRadixKernels, TwiddlePassWithUnitTwiddlesIsTheFirstPass) {
    const Kernels& k = GetParam();
    for (int r = 2; r <= 16; ++r) {
        if (!k.first[0][r]) continue;
        for (std::int64_t n : {1, 3, 8, 13, 16, 21, 40}) {
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "r " << r << " n " << n << (inverse ? " inverse" : " forward"));
                const std::size_t size = std::size_t(r * n);
                std::vector<Complex32f> x(size), viaTwiddle(size), viaFirst(size);
                for (std::size_t e = 0; e < size; ++e) x[e] = sample(e, 31 * r + std::uint32_t(n));
                const std::vector<Complex32f> ones(std::size_t((n + 7) / 8 * (r - 1) * 8), Complex32f{1.0f, 0.0f});
                k.twiddle[inverse][r](x.data(), viaTwiddle.data(), std::uint32_t(n), 1, ones.data());
                const FirstShape sh{n, 1, 1, {0}, "unit twiddles"};
                FirstRun(k, r, inverse)(x.data(), viaFirst.data(), sh);
                std::vector<Complex32f> transposed(size);
                for (std::int64_t t = 0; t < n; ++t)
                    for (int q = 0; q < r; ++q) transposed[q * n + t] = viaFirst[t * r + q];
                EXPECT_TRUE(sameBits(viaTwiddle.data(), transposed.data(), size));
            }
        }
    }
}

// ---- whole transforms ----------------------------------------------------

// The passes of a plan with the twiddle radices r_0 (outermost) .. r_L and the
// first factor f, run as a driver's level loop: the first pass (stride and
// groups r_0 .. r_(L-1), the digit-reversed offsets), then the twiddle passes
// from the deepest level out, in place, the outermost one into the output.
struct Chain {
    std::vector<int> radices;
    int f;
};

std::vector<cd> runChain(const Kernels& k, const Chain& c, const std::vector<Complex32f>& x, bool inverse) {
    const int L = int(c.radices.size()) - 1;
    std::int64_t N = c.f;
    for (int r : c.radices) N *= r;
    // Digit reversal of the groups of the deepest level: g = ((g_0 r_1 + g_1) r_2 + ...),
    // P[g] = g_0 + r_0 (g_1 + r_1 (g_2 + ...)).
    std::int64_t G = 1;
    for (int i = 0; i < L; ++i) G *= c.radices[i];
    FirstShape first{c.radices[L], G, G, std::vector<std::int32_t>(std::size_t(G)), "chain"};
    for (std::int64_t g = 0; g < G; ++g) {
        std::int64_t rest = g, p = 0, scale = 1;
        std::vector<std::int64_t> digits(static_cast<std::size_t>(L));
        for (int i = L - 1; i >= 0; --i) {
            digits[i] = rest % c.radices[i];
            rest /= c.radices[i];
        }
        for (int i = 0; i < L; ++i) {
            p += digits[i] * scale;
            scale *= c.radices[i];
        }
        first.perm[g] = std::int32_t(p);
    }
    std::vector<Complex32f> work(static_cast<std::size_t>(N)), out(static_cast<std::size_t>(N));
    FirstRun(k, c.f, inverse)(x.data(), work.data(), first);
    std::int64_t n = c.f;
    for (int i = L; i >= 0; --i) {
        const int r = c.radices[i];
        const std::int64_t groups = N / (r * n);
        const TwiddleRun run(k, r, n, inverse);
        run(work.data(), i == 0 ? out.data() : work.data(), n, groups);
        n *= r;
    }
    std::vector<cd> y(out.size());
    for (std::size_t e = 0; e < y.size(); ++e) y[e] = toCd(out[e]);
    return y;
}

// Chains that together run every radix and factor as a level and as a first
// pass (composite ones, primes, the generic radix and factor), against the
// DFT of the whole length.
TEST_P(MixedRadixKernels, ChainsGiveTheWholeTransform) {
    const Chain chains[] = {
        {{6, 6, 6}, 6},   // 1296
        {{3, 9}, 9},      // 243
        {{2, 16, 4}, 13}, // 1664
        {{17}, 5},        // the generic radix on top
        {{5, 7}, 17},     // the generic factor
        {{4, 12}, 7},     // 336
        {{10, 14}, 11},   // 1540
        {{15, 8}, 16},    // 1920
        {{11, 13, 3}, 3}, // 1287
        {{8}, 14},        // 112
        {{2}, 12},        // 24
    };
    for (const Chain& c : chains) {
        std::int64_t N = c.f;
        for (int r : c.radices) N *= r;
        std::vector<Complex32f> x(static_cast<std::size_t>(N));
        std::vector<cd> xd(x.size());
        for (std::size_t e = 0; e < x.size(); ++e) {
            x[e] = sample(e, 99);
            xd[e] = toCd(x[e]);
        }
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "N " << N << " f " << c.f << (inverse ? " inverse" : " forward"));
            EXPECT_LE(relRms(runChain(GetParam(), c, x, inverse), refdft::dftDirect(xd, inverse)),
                      2 * errorBound(int(N)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, MixedRadixKernels, ::testing::ValuesIn(kVariants), nameOf);

// The APX kernels run the AVX-512 kernels' arithmetic: the same bits for every
// kernel on the same data.
TEST(MixedRadixKernelsApx, SameBitsAsAvx512) {
    if (!runsHere(kAvx512) || !runsHere(kApx)) GTEST_SKIP() << "needs both the AVX-512 and the APX code";
    const std::int64_t n = 21, G = 3;
    for (bool inverse : {false, true}) {
        for (int r : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19}) {
            SCOPED_TRACE(::testing::Message() << "twiddle pass r " << r << (inverse ? " inverse" : " forward"));
            std::vector<Complex32f> x(std::size_t(G * r * n)), a(x.size()), b(x.size());
            for (std::size_t e = 0; e < x.size(); ++e) x[e] = sample(e, 5);
            TwiddleRun(kAvx512, r, n, inverse)(x.data(), a.data(), n, G);
            TwiddleRun(kApx, r, n, inverse)(x.data(), b.data(), n, G);
            EXPECT_TRUE(sameBits(a.data(), b.data(), a.size()));
        }
        const FirstShape sh{5, 6, 6, {0, 3, 1, 4, 2, 5}, "permutation"};
        for (int f : {3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 19}) {
            SCOPED_TRACE(::testing::Message() << "first pass f " << f << (inverse ? " inverse" : " forward"));
            std::vector<Complex32f> x(std::size_t(sh.G * sh.m * f)), a(x.size()), b(x.size());
            for (std::size_t e = 0; e < x.size(); ++e) x[e] = sample(e, 6);
            FirstRun(kAvx512, f, inverse)(x.data(), a.data(), sh);
            FirstRun(kApx, f, inverse)(x.data(), b.data(), sh);
            EXPECT_TRUE(sameBits(a.data(), b.data(), a.size()));
        }
    }
}

}  // namespace
