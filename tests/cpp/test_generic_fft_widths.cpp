// The generic real-FFT algorithm instantiated over eight-lane AVX vectors
// (with four-lane SSE vectors for the complex orders the wide kernels leave
// to them): the wide variants build on this instantiation, so it must match
// the double-precision reference at every order just as the SSE path does.
// It runs only on a processor that reports AVX2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "fps/fps.h"
#include "ref_dft.h"

#include "avx2/rfft/pow2_rfft8_avx2.h"

namespace {

constexpr double kEps = 5.9604645e-8;
double errorBound(int m) { return kEps * (1.0 + 0.25 * m); }

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;
Block allocBlock(std::size_t bytes) {
    return Block(static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64)));
}

}  // namespace

TEST(GenericFftWidths, EightLaneInstantiationMatchesReference) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "processor without AVX2";
    using namespace fps::avx2;
    for (int m = 0; m <= 22; ++m) {
        SCOPED_TRACE(m);
        int sb, ib, wb;
        pow2Sizes8(m, &sb, &ib, &wb);
        Block spec = allocBlock(sb), initb = allocBlock(ib), work = allocBlock(wb + 8);
        // plan memory must not be touched beyond its reported size
        std::memset(spec.get(), 0xEE, (sb + 63) / 64 * 64 + 64);
        std::memset(spec.get(), 0, 144);
        reinterpret_cast<std::int32_t*>(spec.get())[0] = 6;
        reinterpret_cast<std::int32_t*>(spec.get())[1] = m;
        ASSERT_TRUE(pow2SetScaling8(spec.get(), m, FLAG_SCALE_INV));
        pow2BuildTables8(spec.get(), ib ? initb.get() : nullptr);
        bool guard = true;
        for (std::size_t b = sb; b < std::size_t(sb) + 64; ++b) guard &= spec.get()[b] == 0xEE;
        EXPECT_TRUE(guard);
        const std::size_t n = std::size_t(1) << m;
        std::mt19937 rng(m);
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<float> x(n), y(n), z(n);
        for (auto& v : x) v = u(rng);
        unsigned char* w = wb ? work.get() + 8 : nullptr;  // off its alignment
        pow2Forward8(spec.get(), x.data(), y.data(), w);
        const std::vector<double> X = refdft::realForwardPerm(std::vector<double>(x.begin(), x.end()));
        EXPECT_LE(refdft::relRms(y.data(), X), errorBound(m));
        pow2Inverse8(spec.get(), y.data(), z.data(), w);
        EXPECT_LE(refdft::relRms(z.data(), std::vector<double>(x.begin(), x.end())), 2 * errorBound(m));
        // in place gives the same values
        std::vector<float> ip = x;
        pow2Forward8(spec.get(), ip.data(), ip.data(), w);
        EXPECT_EQ(0, std::memcmp(ip.data(), y.data(), n * 4));
    }
}
