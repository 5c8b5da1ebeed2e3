// The mixed-radix pass kernels of the 512-bit any-length engines (AVX-512,
// APX), one at a time: the first pass of every factor and the twiddle pass of
// every radix, both directions, against double-precision DFTs, over a table of
// strides, leg counts, block counts and offsets; every element outside what a
// kernel may write is checked untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "anylen/anylen_api.h"
#include "anylen_kernel_support.h"
#include "wide_variants.h"

namespace {

using anylentest::cd;
using anylentest::errorBound;
using anylentest::root;
using anylentest::rootTable;
using anylentest::signal;

struct KernelVariant {
    const char* name;
    int index;
    void (*firstPass)(int, int, const float*, std::int64_t, float*, float*, int, int, const std::int32_t*,
                      const float*);
    void (*twiddlePass)(int, int, float*, float*, std::int64_t, int, const float*, const float*);
};
const KernelVariant kVariants[] = {
    {"avx512", 2, &fps::avx512::mixedRadixFirstPass, &fps::avx512::mixedRadixTwiddlePass},
    {"apx", 3, &fps::apx::mixedRadixFirstPass, &fps::apx::mixedRadixTwiddlePass},
};
void PrintTo(const KernelVariant& v, std::ostream* os) { *os << v.name; }
std::string nameOf(const ::testing::TestParamInfo<KernelVariant>& info) { return info.param.name; }

constexpr float kGuard = 1234.5f;
constexpr int kGuardCount = 37;

// Real and imaginary parts with kGuardCount guard elements before and after
// the `count` elements a kernel may write.
struct SplitBuffer {
    std::vector<float> re, im;
    explicit SplitBuffer(std::size_t count)
        : re(count + 2 * kGuardCount, kGuard), im(count + 2 * kGuardCount, kGuard) {}
    float* r() { return re.data() + kGuardCount; }
    float* i() { return im.data() + kGuardCount; }
    bool guardsIntact() const {
        for (int g = 0; g < kGuardCount; ++g)
            if (re[g] != kGuard || im[g] != kGuard || re[re.size() - 1 - g] != kGuard ||
                im[im.size() - 1 - g] != kGuard)
                return false;
        return true;
    }
};

double relRms(const std::vector<cd>& got, const std::vector<cd>& ref) {
    double num = 0, den = 0;
    for (std::size_t k = 0; k < ref.size(); ++k) {
        num += std::norm(got[k] - ref[k]);
        den += std::norm(ref[k]);
    }
    return std::sqrt(num / den);
}

class AnyLenKernels : public ::testing::TestWithParam<KernelVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }
};

// Every factor with a butterfly of its own (2 to 16) and odd factors through
// the root table (17, 19, 29, 41); per case: legs per block R, blocks G, the
// input stride and the block offsets (ascending, permuted, with gaps).
TEST_P(AnyLenKernels, FirstPassOfEveryFactor) {
    struct Shape {
        int R, G;
        std::int64_t stride;
        std::vector<std::int32_t> offsets;
    };
    const Shape shapes[] = {
        {1, 1, 1, {0}},                        // one DFT
        {3, 1, 1, {0}},                        // fewer instances than lanes
        {16, 1, 1, {0}},                       // one full vector of instances
        {5, 4, 3, {0, 2, 1, 40}},              // blocks in any order, gaps between them
        {7, 3, 2, {0, 1, 5}},                  // vectors that straddle blocks, then a remainder
        {17, 2, 1, {0, 3}},                    // a vector and a remainder of one
        {9, 7, 5, {0, 1, 2, 3, 4, 300, 150}},  // 63 instances
    };
    for (int f : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 29, 41}) {
        const std::vector<float> roots = f > 16 ? rootTable(f) : std::vector<float>();
        for (const Shape& sh : shapes) {
            std::int64_t srcCount = 0;
            for (std::int32_t o : sh.offsets)
                srcCount = std::max<std::int64_t>(srcCount, o + (sh.R - 1 + std::int64_t(f - 1) * sh.R) * sh.stride + 1);
            std::vector<float> src(2 * srcCount);
            for (std::int64_t k = 0; k < 2 * srcCount; ++k) src[k] = float(signal(std::uint32_t(k), f));
            for (int direction : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "f " << f << " R " << sh.R << " G " << sh.G << " stride "
                                                  << sh.stride << " direction " << direction);
                const std::size_t outCount = std::size_t(sh.G) * sh.R * f;
                SplitBuffer out(outCount);
                const std::vector<float> before = src;
                GetParam().firstPass(f, direction, src.data(), sh.stride, out.r(), out.i(), sh.R, sh.G,
                                     sh.offsets.data(), roots.empty() ? nullptr : roots.data());
                EXPECT_EQ(src, before);  // the source is only read
                EXPECT_TRUE(out.guardsIntact());
                std::vector<cd> got(outCount), ref(outCount);
                for (int g = 0; g < sh.G; ++g)
                    for (int s = 0; s < sh.R; ++s)
                        for (int k = 0; k < f; ++k) {
                            cd acc = 0;
                            for (int l = 0; l < f; ++l) {
                                const std::int64_t at = sh.offsets[g] + (s + std::int64_t(l) * sh.R) * sh.stride;
                                acc += cd(src[2 * at], src[2 * at + 1]) * root(std::int64_t(l) * k, f, direction != 1);
                            }
                            const std::size_t o = (std::size_t(g) * sh.R + s) * f + k;
                            ref[o] = acc;
                            got[o] = cd(out.r()[o], out.i()[o]);
                        }
                EXPECT_LE(relRms(got, ref), errorBound(f));
            }
        }
    }
}

// Every radix with a butterfly of its own (2 to 16) and odd radices through
// the root table (17, 23), on leg lengths below, at and beyond the vector
// width, one and several blocks, in place on a split buffer.
TEST_P(AnyLenKernels, TwiddlePassOfEveryRadix) {
    struct Shape {
        std::int64_t m;
        int B;
    };
    const Shape shapes[] = {{1, 1}, {1, 20}, {3, 7}, {8, 1}, {5, 9}, {16, 2}, {21, 3}, {40, 1}};
    for (int r : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23}) {
        const std::vector<float> roots = r > 16 ? rootTable(r) : std::vector<float>();
        for (const Shape& sh : shapes) {
            const std::int64_t m = sh.m, n = r * m;
            // w(t, k) = e^(-2 pi i tk / (r m)): real parts, then imaginary parts.
            std::vector<float> tw(2 * (r - 1) * m);
            for (int t = 1; t < r; ++t)
                for (std::int64_t k = 0; k < m; ++k) {
                    const cd w = root(t * k, n, false);
                    tw[(t - 1) * m + k] = float(w.real());
                    tw[(r - 1) * m + (t - 1) * m + k] = float(w.imag());
                }
            for (int direction : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "r " << r << " m " << m << " B " << sh.B << " direction "
                                                  << direction);
                const bool inverse = direction != 1;
                SplitBuffer buf(std::size_t(sh.B) * n);
                std::vector<cd> x(sh.B * n);
                for (std::int64_t e = 0; e < sh.B * n; ++e) {
                    x[e] = cd(float(signal(std::uint32_t(2 * e), r)), float(signal(std::uint32_t(2 * e + 1), r)));
                    buf.r()[e] = float(x[e].real());
                    buf.i()[e] = float(x[e].imag());
                }
                GetParam().twiddlePass(r, direction, buf.r(), buf.i(), m, sh.B, tw.data(),
                                       roots.empty() ? nullptr : roots.data());
                EXPECT_TRUE(buf.guardsIntact());
                std::vector<cd> got(sh.B * n), ref(sh.B * n);
                for (int b = 0; b < sh.B; ++b)
                    for (int q = 0; q < r; ++q)
                        for (std::int64_t k = 0; k < m; ++k) {
                            cd acc = 0;
                            for (int t = 0; t < r; ++t)
                                acc += x[b * n + k + t * m] * root(t * (k + q * m), n, inverse);
                            const std::int64_t o = b * n + k + q * m;
                            ref[o] = acc;
                            got[o] = cd(buf.r()[o], buf.i()[o]);
                        }
                EXPECT_LE(relRms(got, ref), errorBound(int(n)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, AnyLenKernels, ::testing::ValuesIn(kVariants), nameOf);

}  // namespace
