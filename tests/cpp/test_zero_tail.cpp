// The forward real FFT of a frame that is zero from `count` samples on
// (fps/zero_tail.h), with each variant forced: its spectrum is the plain
// forward's on the zero-padded frame (equal values; only the sign of an exact
// zero may differ), it reads nothing from `count` on, and it agrees with a
// double-precision DFT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/test_seam.h"
#include "fps/fps.h"
#include "fps/zero_tail.h"
#include "ref_dft.h"

namespace {

constexpr const char* kVariantNames[] = {"sse", "avx2", "avx512", "apx"};
constexpr double kEps = 5.9604645e-8;  // 2^-24

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;
Block block(int bytes) {
    const std::size_t size = static_cast<std::size_t>((std::max(bytes, 64) + 63) / 64 * 64);
    return Block(static_cast<unsigned char*>(std::aligned_alloc(64, size)));
}

// A plan of the variant forced at the time it is built.
struct Plan {
    Block spec, init, work;
    FFTSpec_R_32f* p = nullptr;
    Plan(int order, int flag) {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        EXPECT_EQ(fpsFFTGetSize_R_32f(order, flag, FPS_ALG_HINT_NONE, &specBytes, &initBytes, &workBytes), STATUS_OK);
        spec = block(specBytes);
        init = block(initBytes);
        work = block(workBytes);
        EXPECT_EQ(fpsFFTInit_R_32f(&p, order, flag, FPS_ALG_HINT_NONE, spec.get(), init.get()), STATUS_OK);
    }
};

// The leading-sample counts worth a case at N: none, one, an odd count, the
// ends of the first three eighths and one sample past each (the radix
// kernels' first pass reads rows of N/8 samples up to the last one), half,
// one more than half, more than half, all but one, all.
std::vector<int> countsOf(int n) {
    const std::set<int> counts = {0,     1,         (n / 3) | 1,           n / 8,     n / 8 + 1, n / 4, n / 4 + 1,
                                  3 * n / 8, 3 * n / 8 + 1, n / 2, n / 2 + 1, n / 2 + 3 * n / 8 + 1, n - 1, n};
    std::vector<int> out;
    for (int c : counts)
        if (c <= n) out.push_back(c);
    return out;
}

// The source pointer of a frame of src.size() leading samples (a non-null one
// for none: the entry refuses a null source).
const float* sourceOf(const std::vector<float>& src) {
    static const float none = 0.0f;
    return src.empty() ? &none : src.data();
}

class ZeroTail : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!fps::testing::variantRunsHere(GetParam()))
            GTEST_SKIP() << "processor without " << kVariantNames[GetParam()];
        fps::testing::forceVariant(GetParam());
    }
    void TearDown() override { fps::testing::resetDispatch(); }
};

// Every kind of plan (the small real transforms, the complex codelets, the
// radix kernels on both sides of their folded first pass, the eight-lane radix
// orders of the 512-bit plans and the cache-blocked recursion), both scalings
// of the forward: the spectrum from the leading samples alone, out of place
// and in place over a frame whose tail holds NaNs, equals the forward of the
// zero-padded frame.  The out-of-place source is exactly `count` floats long,
// so a read past it is also a sanitizer finding.
TEST_P(ZeroTail, EqualsTheForwardOfTheZeroPaddedFrame) {
    std::mt19937 rng(77);
    refdft::UniformFloats u{-1.0f, 1.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int order : {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20}) {
        const int n = 1 << order;
        for (int flag : {FLAG_SCALE_INV, FLAG_SCALE_FWD}) {
            Plan plan(order, flag);
            for (int count : countsOf(n)) {
                SCOPED_TRACE(::testing::Message() << "order " << order << " count " << count << " flag " << flag);
                std::vector<float> padded(n, 0.0f);
                for (int i = 0; i < count; ++i) padded[i] = u(rng);
                std::vector<float> want(n);
                ASSERT_EQ(fpsFFTFwd_RToPerm_32f(padded.data(), want.data(), plan.p, plan.work.get()), STATUS_OK);

                std::vector<float> src(padded.begin(), padded.begin() + count), got(n, nan);
                ASSERT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(sourceOf(src), count, got.data(), plan.p, plan.work.get()),
                          STATUS_OK);
                std::vector<float> inPlace(padded.begin(), padded.end());
                std::fill(inPlace.begin() + count, inPlace.end(), nan);
                ASSERT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(inPlace.data(), count, inPlace.data(), plan.p,
                                                        plan.work.get()),
                          STATUS_OK);
                int wrong = 0, wrongInPlace = 0;
                for (int i = 0; i < n; ++i) {
                    wrong += !(got[i] == want[i]);
                    wrongInPlace += !(inPlace[i] == want[i]);
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(wrongInPlace, 0);
            }
        }
    }
}

// Against the double-precision DFT of the zero-padded frame (unscaled).
TEST_P(ZeroTail, AgreesWithTheDoublePrecisionDft) {
    std::mt19937 rng(5);
    refdft::UniformFloats u{-1.0f, 1.0f};
    for (int order : {4, 7, 10, 12, 13}) {
        const int n = 1 << order;
        Plan plan(order, FLAG_SCALE_INV);
        for (int count : countsOf(n)) {
            SCOPED_TRACE(::testing::Message() << "order " << order << " count " << count);
            std::vector<float> src(count);
            for (float& v : src) v = u(rng);
            std::vector<double> padded(n, 0.0);
            std::copy(src.begin(), src.end(), padded.begin());
            const std::vector<double> want = refdft::realForwardPerm(padded);
            std::vector<float> got(n);
            ASSERT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(sourceOf(src), count, got.data(), plan.p, plan.work.get()),
                      STATUS_OK);
            EXPECT_LE(refdft::relRms(got.data(), want), kEps * (2.0 + 0.25 * order));
        }
    }
}

// A count outside 0..N and the missing pointers are refused, and nothing is
// written then.
TEST_P(ZeroTail, RefusesBadArgumentsWithoutWriting) {
    for (int order : {3, 9, 13, 20}) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        Plan plan(order, FLAG_SCALE_INV);
        std::vector<float> src(n, 1.0f), dst(n, 5.0f);
        EXPECT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(src.data(), -1, dst.data(), plan.p, plan.work.get()),
                  STATUS_BAD_LENGTH);
        EXPECT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(src.data(), n + 1, dst.data(), plan.p, plan.work.get()),
                  STATUS_BAD_LENGTH);
        EXPECT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(nullptr, 1, dst.data(), plan.p, plan.work.get()),
                  STATUS_NULL_POINTER);
        EXPECT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(src.data(), 1, nullptr, plan.p, plan.work.get()),
                  STATUS_NULL_POINTER);
        EXPECT_EQ(fpsFFTFwdZeroTail_RToPerm_32f(src.data(), 1, dst.data(), nullptr, plan.work.get()),
                  STATUS_NULL_POINTER);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 5.0f), n);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZeroTail, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return kVariantNames[info.param]; });

}  // namespace
