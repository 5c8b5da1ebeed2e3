// The large-order complex FFT (generic/fft_large.h: the cache-blocked
// recursion, its plan builder and size rule) at small sizes.  The wide plans
// run it from complex order 17 on (WideLargeShape); its split-8 levels with
// the largest leaves (orders 16 to 18: the wide variants' real orders 25 to
// 27) and its two-level recursion (complex orders 27 and 28: the AVX2 plan's
// real orders 28 and 29) need gigabytes and run only in the opt-in large
// tests.  Here the same templates are instantiated for this test's own
// instruction set with a shape whose orders are those of WideLargeShape less
// 8: leaves up to order 10, splits of 4 with coarse last-stage twiddles at
// orders 11 to 14, of 8 at orders 15 to 22, so that the split-8 levels over
// leaves of orders 8 to 10 and the recursion through a split-4 level run at
// 2^15 to 2^20 points, against a double-precision FFT, in place and out of
// place, with the plan inside its stated size.
#define FPS_VARIANT largeseam
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "core/pow2_plan.h"
#include "ref_dft.h"

extern "C" double sqrtDouble_largeseam(double x) { return __builtin_sqrt(x); }
extern "C" int vecSin_largeseam(const float*, float*, int) { return -1; }  // no sine table is built here
extern "C" int vecCos_largeseam(const float*, float*, int) { return -1; }

#include "generic/fft_rfft.h"
#include "generic/vecf_sse.h"

namespace {

using namespace fps;
using namespace fps::largeseam;
using cd = std::complex<double>;

// WideLargeShape's orders less 8, on the four-lane schedule of this build.
struct LoweredShape {
    static int split(int c) { return c >= 11 && c <= 14 ? 4 : c >= 15 && c <= 22 ? 8 : 0; }
    static bool coarseLevels(int c) { return c >= 11 && c <= 14; }
    static constexpr int leafMaxOrder = 10;
    using Schedule = SseSchedule;
};
using V = VecF<4>;

struct Freer {
    void operator()(void* p) const { std::free(p); }
};
std::unique_ptr<unsigned char, Freer> block(std::int64_t bytes) {
    return std::unique_ptr<unsigned char, Freer>(
        static_cast<unsigned char*>(std::aligned_alloc(64, static_cast<std::size_t>((bytes + 63) & ~63))));
}

TEST(LargeOrdersLowered, RecursionAgainstTheReference) {
    // Orders 12 and 14: a split-4 level with coarse twiddles (complex orders
    // 20 and 22); 15 to 18: a split-8 level over leaves of orders 7 to 10
    // (23 to 26); 19 and 20: a split-8 level over split-4 levels (27, 28).
    for (int c : {12, 14, 15, 16, 17, 18, 19, 20}) {
        SCOPED_TRACE(::testing::Message() << "complex order " << c);
        const std::int64_t n = std::int64_t(1) << c;
        // The quarter-wave sine table of order c in double precision.
        std::vector<float> sine(static_cast<std::size_t>(n / 4 + 1));
        for (std::int64_t j = 0; j <= n / 4; ++j) sine[j] = float(std::sin(2.0 * M_PI * double(j) / double(n)));
        const SineSource src{sine.data(), c};

        std::int64_t specBytes = 0, initBytes = 0, workBytes = 0;
        cfftLargeGetSizesRec<LoweredShape>(c, specBytes, initBytes, workBytes);
        EXPECT_EQ(initBytes, 0);
        auto mem = block(specBytes);
        Pow2RealPlan plan{};
        const unsigned char* end = cfftLargePlanInit<LoweredShape>(&plan, c, V::width, src, 0, mem.get());
        EXPECT_LE(end - mem.get(), specBytes);
        EXPECT_EQ(plan.levelTwiddles[1] != nullptr, c >= 19) << "a second level from order 19 on";
        EXPECT_LE(plan.workBytes, workBytes);
        const std::int64_t usable = std::max<std::int64_t>(plan.workBytes, 65536);  // the bit reversal's two tiles
        auto work = block(usable);
        const LargeTables tables{plan.radixTwiddles, plan.levelTwiddles, usable};

        std::vector<float> x(static_cast<std::size_t>(2 * n));
        std::mt19937 gen(c);
        refdft::UniformFloats u{-1.0f, 1.0f};
        for (float& e : x) e = u(gen);
        for (bool inverse : {false, true}) {
            std::vector<cd> want(static_cast<std::size_t>(n));
            for (std::int64_t k = 0; k < n; ++k) want[k] = cd(x[2 * k], x[2 * k + 1]);
            refdft::fftDouble(want, inverse);
            std::vector<double> ref(static_cast<std::size_t>(2 * n));
            for (std::int64_t k = 0; k < n; ++k) {
                ref[2 * k] = want[k].real();
                ref[2 * k + 1] = want[k].imag();
            }
            std::vector<float> out(x.size()), inPlace = x;
            auto* w = reinterpret_cast<float*>(work.get());
            if (inverse) {
                cfftLarge<V, true, LoweredShape>(tables, x.data(), out.data(), c, w, false, 1.0f);
                cfftLarge<V, true, LoweredShape>(tables, inPlace.data(), inPlace.data(), c, w, false, 1.0f);
            } else {
                cfftLarge<V, false, LoweredShape>(tables, x.data(), out.data(), c, w, false, 1.0f);
                cfftLarge<V, false, LoweredShape>(tables, inPlace.data(), inPlace.data(), c, w, false, 1.0f);
            }
            const double bound = 5.9604645e-8 * (4.0 + c);
            EXPECT_LE(refdft::relRms(out.data(), ref), bound) << (inverse ? "inverse" : "forward");
            EXPECT_EQ(out, inPlace) << (inverse ? "inverse" : "forward") << " in place";
        }
    }
}

}  // namespace
