#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/test_seam.h"
#include "core/vtrig.h"
#include "fps/fps.h"

namespace {

std::uint32_t bitsOf(float x) { std::uint32_t b; std::memcpy(&b, &x, 4); return b; }
float fromBits(std::uint32_t b) { float x; std::memcpy(&x, &b, 4); return x; }

// Distance from the exact value in units of the last place of the float result.
double ulpError(float got, double exact) {
    const double a = std::fabs(exact);
    const double ulp = a < 0x1p-126 ? 0x1p-149 : std::ldexp(1.0, std::ilogb(a) - 23);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

enum Method { A, B, C };
struct Impl {
    const char* name;
    fps::TrigFunction fn;
    bool sine;
    Method method;
    int variant;
};

const Impl kImpls[] = {
    {"sinA_sse", vecSinImplA_sse, true, A, 0},       {"sinB_sse", vecSinImplB_sse, true, B, 0},
    {"sinC_sse", vecSinImplC_sse, true, C, 0},       {"cosA_sse", vecCosImplA_sse, false, A, 0},
    {"cosB_sse", vecCosImplB_sse, false, B, 0},      {"cosC_sse", vecCosImplC_sse, false, C, 0},
    {"sinA_avx2", vecSinImplA_avx2, true, A, 1},     {"sinB_avx2", vecSinImplB_avx2, true, B, 1},
    {"sinC_avx2", vecSinImplC_avx2, true, C, 1},     {"cosA_avx2", vecCosImplA_avx2, false, A, 1},
    {"cosB_avx2", vecCosImplB_avx2, false, B, 1},    {"cosC_avx2", vecCosImplC_avx2, false, C, 1},
    {"sinA_avx512", vecSinImplA_avx512, true, A, 2}, {"sinB_avx512", vecSinImplB_avx512, true, B, 2},
    {"sinC_avx512", vecSinImplC_avx512, true, C, 2}, {"cosA_avx512", vecCosImplA_avx512, false, A, 2},
    {"cosB_avx512", vecCosImplB_avx512, false, B, 2}, {"cosC_avx512", vecCosImplC_avx512, false, C, 2},
    {"sinA_apx", vecSinImplA_apx, true, A, 3},       {"sinB_apx", vecSinImplB_apx, true, B, 3},
    {"sinC_apx", vecSinImplC_apx, true, C, 3},       {"cosA_apx", vecCosImplA_apx, false, A, 3},
    {"cosB_apx", vecCosImplB_apx, false, B, 3},      {"cosC_apx", vecCosImplC_apx, false, C, 3},
};

// The AVX-512 and APX implementations compute with fused multiply-adds
// throughout; the SSE and AVX2 ones round A's and C's products separately
// (the AVX2 table method for large arguments is the fused one).
bool fused(const Impl& impl) { return impl.variant >= 2; }

// The largest argument of an implementation's fast path: 2^19 for method B of
// the AVX2, AVX-512 and APX variants and for method A of the fused ones,
// 10000 elsewhere.
float fastLimit(const Impl& impl) {
    const bool longPath = impl.method == B ? impl.variant >= 1 : impl.method == A && fused(impl);
    return longPath ? 524288.0f : 10000.0f;
}

// The implementation of one function and method in one variant.
const Impl& implOf(int variant, bool sine, Method method) {
    for (const Impl& k : kImpls)
        if (k.variant == variant && k.sine == sine && k.method == method) return k;
    ADD_FAILURE() << "no implementation";
    return kImpls[0];
}

class VecTrig : public ::testing::TestWithParam<Impl> {
protected:
    void SetUp() override {
        if (!fps::testing::variantRunsHere(GetParam().variant))
            GTEST_SKIP() << "this processor cannot run variant " << GetParam().variant;
    }
    std::vector<float> run(const std::vector<float>& x, int* status = nullptr) {
        std::vector<float> y(x.size());
        const int st = GetParam().fn(x.data(), y.data(), static_cast<int>(x.size()));
        if (status) *status = st;
        return y;
    }
};

// Arguments: a dense sweep over a few periods, random ones up to 10000 and
// across the whole exponent range, and the boundaries of the fast path.
std::vector<float> fastArguments() {
    std::vector<float> x;
    for (int i = -200000; i <= 200000; ++i) x.push_back(static_cast<float>(i) * 6.2e-5f);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> wide(-10000.0f, 10000.0f);
    for (int i = 0; i < 200000; ++i) x.push_back(wide(gen));
    for (float v : {10000.0f, -10000.0f, 3.1415927f, 1.5707964f, 1e-30f, 1e-40f, -1e-45f}) x.push_back(v);
    return x;
}
std::vector<float> largeArguments() {
    std::vector<float> x;
    std::mt19937 gen(11);
    std::uniform_int_distribution<std::uint32_t> bits(bitsOf(10000.0f) + 1, 0x7F7FFFFFu);
    for (int i = 0; i < 200000; ++i) {
        const float v = fromBits(bits(gen));
        x.push_back(i % 2 ? -v : v);
    }
    for (float v : {std::nextafter(10000.0f, 2e4f), 3.4028235e38f, -3.4028235e38f, 1e22f, 16777216.0f, 65536.0f})
        x.push_back(v);
    return x;
}

TEST_P(VecTrig, AccuracyAgainstDoublePrecision) {
    const Impl& impl = GetParam();
    struct Range { const char* name; std::vector<float> x; bool fast; };
    const Range ranges[] = {{"fast path", fastArguments(), true}, {"large path", largeArguments(), false}};
    for (const Range& range : ranges) {
        int status = -1;
        const std::vector<float> y = run(range.x, &status);
        EXPECT_EQ(status, 0) << range.name;
        double worst = 0, worstFarFast = 0;
        float worstAt = 0, worstFarFastAt = 0;
        for (std::size_t i = 0; i < range.x.size(); ++i) {
            const double xd = range.x[i];
            const double exact = impl.sine ? std::sin(xd) : std::cos(xd);
            const bool onFastPath = std::fabs(range.x[i]) <= fastLimit(impl);
            double err;
            if (impl.method == C && onFastPath)  // about twelve correct bits
                err = fused(impl) ? std::fabs(y[i] - exact) / 1.6e-4
                                  : std::fabs(y[i] - exact) / (0x1p-12 * std::fabs(exact) + 0x1p-24);
            else
                err = ulpError(y[i], exact);
            if (!range.fast && onFastPath) {
                if (err > worstFarFast) { worstFarFast = err; worstFarFastAt = range.x[i]; }
            } else if (err > worst) {
                worst = err;
                worstAt = range.x[i];
            }
        }
        // B below one ulp everywhere (about 0.6); A within three ulp, the fused
        // one within two and a half; C within 2^-12 relative, the fused one
        // within 1.6e-4 absolute (about 1.51e-4 at worst); the table method
        // that all share for large arguments below one ulp.
        const double fastBound = impl.method == B ? 0.65 : impl.method == C ? 1.0 : fused(impl) ? 2.5 : 3.0;
        EXPECT_LE(worst, range.fast ? fastBound : 0.65) << range.name << " worst at " << worstAt;
        // A fast path that runs beyond 10000 keeps its accuracy to its end.
        EXPECT_LE(worstFarFast, impl.method == B ? 1.0 : fastBound)
            << "fast path above 10000, worst at " << worstFarFastAt;
    }
}

// Beyond its fast path every method gives the bits of the table method that
// all share (method C's results above 10000); method A of the fused variants
// runs its own fast path up to 2^19 and differs from the table method there.
TEST(VecTrigPaths, EveryMethodSharesTheTableMethodBeyondItsFastPath) {
    std::vector<float> beyond = largeArguments(), below;
    for (float v : {524288.0625f, -524288.0625f, 1e6f, 1e10f, 1048576.0f, 3.4028235e38f}) beyond.push_back(v);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> mid(10001.0f, 524288.0f);
    for (int i = 0; i < 4096; ++i) below.push_back(mid(gen));
    for (const Impl& impl : kImpls) {
        if (impl.method == C || !fps::testing::variantRunsHere(impl.variant)) continue;
        const Impl& c = implOf(impl.variant, impl.sine, C);
        for (const std::vector<float>* x : {&beyond, &below}) {
            std::vector<float> y(x->size()), ref(x->size());
            ASSERT_EQ(impl.fn(x->data(), y.data(), static_cast<int>(x->size())), 0);
            ASSERT_EQ(c.fn(x->data(), ref.data(), static_cast<int>(x->size())), 0);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < x->size(); ++i) {
                if (std::fabs((*x)[i]) > fastLimit(impl)) {
                    ASSERT_EQ(bitsOf(y[i]), bitsOf(ref[i])) << impl.name << " at " << (*x)[i];
                } else {
                    differing += bitsOf(y[i]) != bitsOf(ref[i]);
                }
            }
            if (x == &below && impl.method == A && fused(impl)) {
                EXPECT_GT(differing, 0u) << impl.name << ": its own fast path runs up to 2^19";
            }
        }
    }
}

// 10000 is the last argument of the fast path: the short method C shows which
// path ran (hundreds of ulp on its own path, below one on the table path).
TEST(VecTrigPaths, FastPathEndsAtTenThousand) {
    struct Case { float x; bool fast; };
    const Case cases[] = {{10000.0f, true},
                          {-10000.0f, true},
                          {std::nextafter(10000.0f, 2e4f), false},
                          {std::nextafter(-10000.0f, -2e4f), false}};
    for (const Impl& impl : kImpls) {
        if (impl.method != C || !fps::testing::variantRunsHere(impl.variant)) continue;
        for (const Case& k : cases) {
            float y;
            ASSERT_EQ(impl.fn(&k.x, &y, 1), 0);
            const double x = k.x;
            const double err = ulpError(y, impl.sine ? std::sin(x) : std::cos(x));
            if (k.fast)
                EXPECT_GT(err, 100.0) << impl.name << " " << k.x;
            else
                EXPECT_LE(err, 0.65) << impl.name << " " << k.x;
        }
    }
}

// Each variant computes with its own vector width: the 512-bit variants with
// sixteen lanes in every build, the emulated one included.
TEST(VecTrigLanes, EachVariantComputesWithItsOwnWidth) {
    const int expected[4] = {4, 8, 16, 16};
    for (int v = 0; v < 4; ++v) EXPECT_EQ(fps::testing::trigLanes(v), expected[v]) << "variant " << v;
}

// The AVX2 implementations give the SSE ones' bits wherever both run the same
// fast path; method B of the fused variants gives the AVX2 B's bits everywhere
// (the same double-precision fast path, the same fused table method).
TEST_P(VecTrig, SameResultsAsTheNarrowerImplementation) {
    const Impl& impl = GetParam();
    if (impl.variant == 0) GTEST_SKIP() << "the reference itself";
    if (fused(impl) && impl.method != B) GTEST_SKIP() << "its own arithmetic";
    const Impl& twin = implOf(fused(impl) ? 1 : 0, impl.sine, impl.method);
    std::vector<float> x = fastArguments();
    const std::vector<float> large = largeArguments();
    x.insert(x.end(), large.begin(), large.end());
    x.resize(x.size() - 5);  // leave a ragged tail
    std::vector<float> ref(x.size());
    ASSERT_EQ(twin.fn(x.data(), ref.data(), static_cast<int>(x.size())), 0);
    const std::vector<float> y = run(x);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float a = std::fabs(x[i]);
        if (!fused(impl) && a > 10000.0f) continue;
        ASSERT_EQ(bitsOf(y[i]), bitsOf(ref[i])) << impl.name << " at " << x[i];
    }
}

// Every APX implementation returns its AVX-512 namesake's status and bits:
// fast and large arguments, infinities, NaNs, denormals and signed zeros, over
// every tail length up to a whole block.
TEST(VecTrigApx, SameBitsAndStatusAsAvx512) {
    if (!fps::testing::variantRunsHere(2) || !fps::testing::variantRunsHere(3))
        GTEST_SKIP() << "processor without AVX-512 and APX";
    std::vector<float> x = fastArguments();
    const std::vector<float> large = largeArguments();
    x.insert(x.end(), large.begin(), large.end());
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {inf,   -inf, std::numeric_limits<float>::quiet_NaN(), fromBits(0xFFC12345u),
                              fromBits(0x7F812345u), 1e-40f, -0.0f, 0.0f, 524288.0f, 524288.0625f};
    for (std::size_t i = 0; i < std::size(specials); ++i) x.insert(x.begin() + static_cast<std::ptrdiff_t>(97 * i), specials[i]);
    for (const Impl& apx : kImpls) {
        if (apx.variant != 3) continue;
        const Impl* avx512 = nullptr;
        for (const Impl& k : kImpls)
            if (k.variant == 2 && k.sine == apx.sine && k.method == apx.method) avx512 = &k;
        ASSERT_NE(avx512, nullptr);
        std::vector<int> lengths = {static_cast<int>(x.size())};
        for (int n = 1; n <= 33; ++n) lengths.push_back(n);
        for (int n : lengths) {
            std::vector<float> a(n), b(n);
            const int sa = avx512->fn(x.data(), a.data(), n);
            const int sb = apx.fn(x.data(), b.data(), n);
            ASSERT_EQ(sb, sa) << apx.name << " n " << n;
            for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(b[i]), bitsOf(a[i])) << apx.name << " at " << x[i];
        }
    }
}

// Method B comes within a hair of the float nearest the exact value at the
// ends of its fast path and at the arguments where single precision is most
// delicate (cos 1 and cos 524288.0625 lie 0.49 ulp from a float, and come out
// as its neighbour), and exactly at the quarter and half turn; so does the
// table method every implementation runs beyond its fast path.
TEST_P(VecTrig, NearestFloatAtTelltaleArguments) {
    const Impl& impl = GetParam();
    const float limit = fastLimit(impl);
    std::vector<float> x = {524288.0625f, -524288.0625f, 1e6f, 1e10f, 1048576.0f, fromBits(0x7F7FFFFF),
                            fromBits(0xFF7FFFFF)};
    if (impl.method == B)
        x.insert(x.end(), {1.0f, limit, std::nextafter(limit, 2 * limit), -limit, fromBits(0x40490FDB),
                           fromBits(0x3FC90FDB), 524288.0f, 0.25f, 0.5f, 0.78539819f, 2.0f, 3.0f, 100.0f, 1000.0f});
    const std::vector<float> y = run(x);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double exact = impl.sine ? std::sin(double(x[i])) : std::cos(double(x[i]));
        EXPECT_LE(ulpError(y[i], exact), 0.51) << x[i];
    }
    if (impl.method != B) return;
    const std::vector<float> exactOnes = run({impl.sine ? fromBits(0x3FC90FDB) : fromBits(0x40490FDB)});
    EXPECT_EQ(exactOnes[0], impl.sine ? 1.0f : -1.0f);
}

TEST_P(VecTrig, SymmetryAndZeros) {
    const Impl& impl = GetParam();
    std::vector<float> x = fastArguments();
    const std::vector<float> large = largeArguments();
    x.insert(x.end(), large.begin(), large.end());
    std::vector<float> neg(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) neg[i] = -x[i];
    const std::vector<float> y = run(x), yn = run(neg);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float expected = impl.sine ? -y[i] : y[i];
        ASSERT_EQ(bitsOf(yn[i]), bitsOf(expected)) << x[i];
    }
    // Exact results of B; A keeps those of the sine, C (its linear coefficient
    // not 1) only the signed zeros of the sine; the fused cosines A and C give
    // exactly 1 below 2^-24, and B up to 2^-13.
    struct Case { float x; float sine, cosine; bool zero; };
    const Case cases[] = {{0.0f, 0.0f, 1.0f, true},
                          {-0.0f, -0.0f, 1.0f, true},
                          {1e-40f, 1e-40f, 1.0f, false},
                          {-1e-45f, -1e-45f, 1.0f, false},
                          {-5.9e-8f, -5.9e-8f, 1.0f, false},
                          {0x1p-13f, 0x1p-13f, 1.0f, false}};
    for (const Case& k : cases) {
        const bool fusedCosineOne = fused(impl) && !impl.sine && std::fabs(k.x) < 0x1p-24f;
        if (impl.method == A && !impl.sine && !fusedCosineOne) continue;
        if (impl.method == C && !(impl.sine && k.zero) && !fusedCosineOne) continue;
        std::vector<float> one = run({k.x});
        EXPECT_EQ(bitsOf(one[0]), bitsOf(impl.sine ? k.sine : k.cosine)) << k.x;
    }
}

struct HookCall { int status, index; const float *src, *src2; float *dst, *dst2; int* word; float seen; };
std::vector<HookCall> hookCalls;
void recordingHook(int status, int index, const float* src, const float* src2, float* dst, float* dst2,
                   int* word) {
    hookCalls.push_back({status, index, src, src2, dst, dst2, word, dst[index]});
    dst[index] = 5.0f;  // the implementation takes the element back from dst
}

TEST_P(VecTrig, SpecialValuesAndTheErrorHook) {
    const Impl& impl = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = fromBits(0x7FC12345u), snan = fromBits(0xFF800001u);
    struct Case {
        std::vector<float> x;
        int status;
        std::vector<int> hookIndices;
    };
    std::vector<float> longer(40, 1.0f);
    longer[33] = -inf;
    longer[34] = snan;
    const Case cases[] = {
        {{1.0f, inf, nan, -inf}, STATUS_TRIG_DOMAIN, {1, 3}},
        {{nan, snan, 2.0f}, STATUS_OK, {}},
        {longer, STATUS_TRIG_DOMAIN, {33}},
    };
    fps::testing::setTrigErrorHook(recordingHook);
    for (const Case& k : cases) {
        hookCalls.clear();
        std::vector<float> y(k.x.size(), -7.0f);
        EXPECT_EQ(impl.fn(k.x.data(), y.data(), static_cast<int>(k.x.size())), k.status);
        ASSERT_EQ(hookCalls.size(), k.hookIndices.size());
        for (std::size_t c = 0; c < hookCalls.size(); ++c) {
            const HookCall& h = hookCalls[c];
            EXPECT_EQ(h.status, STATUS_TRIG_DOMAIN);
            EXPECT_EQ(h.index, k.hookIndices[c]);
            EXPECT_EQ(h.src, k.x.data());
            EXPECT_EQ(h.src2, k.x.data());
            EXPECT_EQ(h.dst, y.data());
            EXPECT_EQ(h.dst2, y.data());
            EXPECT_NE(h.word, nullptr);
            EXPECT_EQ(bitsOf(h.seen), 0xFFC00000u);  // the default NaN, written before the call
            EXPECT_EQ(y[h.index], 5.0f);              // taken back from dst
        }
        for (std::size_t i = 0; i < k.x.size(); ++i) {
            const std::uint32_t b = bitsOf(k.x[i]);
            if ((b & 0x7F800000u) == 0x7F800000u && (b & 0x7FFFFFu) != 0) {
                EXPECT_EQ(bitsOf(y[i]), b | 0x400000u) << "a NaN comes back quieted";
            }
        }
    }
    fps::testing::setTrigErrorHook(nullptr);
    // With the library's own hook an infinity gives NaN.
    std::vector<float> y(2);
    const std::vector<float> x{inf, 0.5f};
    EXPECT_EQ(impl.fn(x.data(), y.data(), 2), STATUS_TRIG_DOMAIN);
    EXPECT_TRUE(std::isnan(y[0]));
}

TEST_P(VecTrig, LengthAndPointerChecks) {
    const Impl& impl = GetParam();
    float in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    struct Case { const float* src; float* dst; int len; int status; };
    const Case cases[] = {
        {nullptr, nullptr, 0, STATUS_BAD_LENGTH}, {in, out, 0, STATUS_BAD_LENGTH},
        {in, out, -5, STATUS_BAD_LENGTH},         {nullptr, out, 4, STATUS_NULL_POINTER},
        {in, nullptr, 4, STATUS_NULL_POINTER},    {nullptr, nullptr, 1, STATUS_NULL_POINTER},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(impl.fn(k.src, k.dst, k.len), k.status) << k.len;
        for (float v : out) EXPECT_EQ(v, 9.0f);
    }
}

TEST_P(VecTrig, InPlaceAndLengthsAroundBlocks) {
    const Impl& impl = GetParam();
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-30000.0f, 30000.0f);
    for (int len : {1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 47, 64, 100}) {
        std::vector<float> x(len);
        for (float& v : x) v = dist(gen);
        std::vector<float> separate(len + 1, 123.0f);
        ASSERT_EQ(impl.fn(x.data(), separate.data(), len), 0);
        EXPECT_EQ(separate[len], 123.0f) << "nothing written beyond len " << len;
        std::vector<float> inPlace = x;
        ASSERT_EQ(impl.fn(inPlace.data(), inPlace.data(), len), 0);
        for (int i = 0; i < len; ++i) ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(separate[i])) << len << " " << i;
    }
}

std::uint32_t readMxcsr() { return _mm_getcsr(); }
unsigned short readX87() { unsigned short cw; __asm__ volatile("fnstcw %0" : "=m"(cw)); return cw; }
// Loads an x87 control word, pending x87 exceptions (say from long double
// arithmetic elsewhere) cleared first so that unmasking raises none.
void loadX87(unsigned short cw) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }

// The caller's control and status register and x87 control word are exactly
// as they were after the call, and the results do not depend on them.
TEST_P(VecTrig, CallerFloatingPointStateIsKept) {
    const Impl& impl = GetParam();
    const std::vector<float> x{1.0f, 0.3f, 1e-40f, 12345.6f, -2.5f, std::numeric_limits<float>::infinity(),
                               2e30f, -1e-39f, 0.0f, 7.0f};
    std::vector<float> ref(x.size()), y(x.size());
    impl.fn(x.data(), ref.data(), static_cast<int>(x.size()));
    const std::uint32_t defaultCsr = readMxcsr();
    const unsigned short defaultCw = readX87();
    struct Case { const char* name; std::uint32_t mxcsr; unsigned short x87; };
    const Case cases[] = {
        {"defaults", 0x1F80, 0x037F},
        {"flags already raised", 0x1F80 | 0x3F, 0x037F},
        {"round toward zero", 0x7F80, 0x037F},
        {"round up, precision flag", 0x5F80 | 0x20, 0x037F},
        {"flush to zero and denormals are zero", 0x9FC0, 0x037F},
        {"exceptions unmasked", 0x0000, 0x0340},
        {"x87 partly unmasked, rounding down", 0x3F80, 0x0772},
    };
    for (const Case& k : cases) {
        _mm_setcsr(k.mxcsr);
        loadX87(k.x87);
        const int status = impl.fn(x.data(), y.data(), static_cast<int>(x.size()));
        const std::uint32_t csrAfter = readMxcsr();
        const unsigned short cwAfter = readX87();
        loadX87(defaultCw);
        _mm_setcsr(defaultCsr);
        EXPECT_EQ(csrAfter, k.mxcsr) << k.name;
        EXPECT_EQ(cwAfter, k.x87) << k.name;
        EXPECT_EQ(status, STATUS_TRIG_DOMAIN) << k.name;
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(bitsOf(y[i]), bitsOf(ref[i])) << k.name << " " << x[i];
    }
}

INSTANTIATE_TEST_SUITE_P(AllImplementations, VecTrig, ::testing::ValuesIn(kImpls),
                         [](const ::testing::TestParamInfo<Impl>& info) { return std::string(info.param.name); });

TEST(VecTrigRecords, StubsReachImplementationB) {
    struct Row {
        fps::TrigFunction a, b, c;
        float fa, fb, fc;
        fps::TrigFunction stub;
        bool sine;
        int variant;
    };
    const Row rows[8] = {
        {vecSinImplA_sse, vecSinImplB_sse, vecSinImplC_sse, 4.6f, 7.98f, 3.86f, vecSin_sse, true, 0},
        {vecCosImplA_sse, vecCosImplB_sse, vecCosImplC_sse, 5.35f, 8.41f, 4.35f, vecCos_sse, false, 0},
        {vecSinImplA_avx2, vecSinImplB_avx2, vecSinImplC_avx2, 1.492f, 3.004f, 1.237f, vecSin_avx2, true, 1},
        {vecCosImplA_avx2, vecCosImplB_avx2, vecCosImplC_avx2, 1.822f, 3.019f, 1.477f, vecCos_avx2, false, 1},
        {vecSinImplA_avx512, vecSinImplB_avx512, vecSinImplC_avx512, 0.746f, 1.481f, 0.674f, vecSin_avx512, true, 2},
        {vecCosImplA_avx512, vecCosImplB_avx512, vecCosImplC_avx512, 0.815f, 1.563f, 0.737f, vecCos_avx512, false, 2},
        {vecSinImplA_apx, vecSinImplB_apx, vecSinImplC_apx, 0.77f, 1.57f, 0.689f, vecSin_apx, true, 3},
        {vecCosImplA_apx, vecCosImplB_apx, vecCosImplC_apx, 0.858f, 1.699f, 0.766f, vecCos_apx, false, 3},
    };
    const std::vector<float> x{0.0f, 0.7853982f, 1.0f, 2.5f, 1e5f, std::numeric_limits<float>::infinity(), -3.0f};
    for (int r = 0; r < 8; ++r) {
        const fps::TrigImplRecord& rec = fps::trigImplRecords[r];
        EXPECT_EQ(rec.singlePrecision, rows[r].a) << r;
        EXPECT_EQ(rec.accurate, rows[r].b) << r;
        EXPECT_EQ(rec.shortPolynomial, rows[r].c) << r;
        EXPECT_EQ(rec.singlePrecisionFigure, rows[r].fa) << r;
        EXPECT_EQ(rec.accurateFigure, rows[r].fb) << r;
        EXPECT_EQ(rec.shortPolynomialFigure, rows[r].fc) << r;
        if (!fps::testing::variantRunsHere(rows[r].variant)) continue;
        std::vector<float> viaStub(x.size()), direct(x.size());
        EXPECT_EQ(rows[r].stub(x.data(), viaStub.data(), static_cast<int>(x.size())),
                  rows[r].b(x.data(), direct.data(), static_cast<int>(x.size())));
        EXPECT_EQ(std::memcmp(viaStub.data(), direct.data(), x.size() * 4), 0) << r;
        EXPECT_EQ(bitsOf(viaStub[0]), bitsOf(rows[r].sine ? 0.0f : 1.0f)) << r;
        EXPECT_EQ(rows[r].stub(nullptr, nullptr, 0), STATUS_BAD_LENGTH) << r;
    }
}

// What the quarter-wave table builders hand to the stubs: angles in [0, pi/4],
// sines of entries 0..E and cosines of the rest, in place.
TEST(VecTrigRecords, QuarterWaveTableInPlace) {
    for (int order : {11, 14}) {
        const int n = 1 << order, q = n / 4, e = n / 8;
        const double step = 2.0 * M_PI / n;
        std::vector<float> table(q + 1);
        for (int k = 0; k <= q; ++k) table[k] = static_cast<float>((k <= e ? k : q - k) * step);
        const std::vector<float> angles = table;
        vecSin_sse(table.data(), table.data(), e + 1);
        vecCos_sse(table.data() + e + 1, table.data() + e + 1, q - e);
        EXPECT_EQ(bitsOf(table[0]), 0u);
        EXPECT_EQ(table[q], 1.0f);
        for (int k = 0; k <= q; ++k) {
            const double exact = k <= e ? std::sin(static_cast<double>(angles[k])) : std::cos(static_cast<double>(angles[k]));
            ASSERT_LT(ulpError(table[k], exact), 1.0) << order << " " << k;
        }
    }
}

// The tables of the large-argument path: sample rows of the 1/(2 pi) windows,
// and the step table's entries, its power-of-two cosine heads (+-1 at the
// four entries where abs(cos) is the square root of one half) and its
// symmetries, on which the cosine's evenness rests.
TEST(VecTrigRecords, LargeArgumentTables) {
    struct Row { int e; std::uint32_t w[3]; };
    const Row rows[] = {{56, {0, 0, 0}},
                        {57, {0, 0, 1}},
                        {150, {0x28BE60DB, 0x9391054A, 0x7F09D5F4}},
                        {152, {0xA2F9836E, 0x4E441529, 0xFC2757D1}},
                        {255, {0x9A6EE06D, 0xB14ACC9E, 0x21C820FF}}};
    for (const Row& r : rows)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fps::invTwoPiWindows[r.e][k], r.w[k]) << r.e << " " << k;
    const std::uint32_t entry1[4] = {0xB99DE7DF, 0x3CC90AB0, 0xB005C998, 0x3F800000};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bitsOf(fps::sinStepTable[1][k]), entry1[k]) << k;
    for (int j = 0; j < 256; ++j) {
        const float* e = fps::sinStepTable[j];
        const long double t = 2.0L * 3.141592653589793238462643383279503L * j / 256;
        const double c = static_cast<double>(std::cos(t)), sn = static_cast<double>(std::sin(t));
        const double head = j % 64 == 32 ? std::copysign(1.0, c)  // the exact ties
                            : std::fabs(c) < 1e-12 ? 0.0
                                                   : std::copysign(std::exp2(std::floor(std::log2(std::fabs(c)) + 0.5)), c);
        EXPECT_EQ(e[3], static_cast<float>(head)) << j;
        // The tails are the remainders rounded: within half a unit of their last place.
        auto halfUlp = [](float v) { return v == 0.0f ? 1e-300 : std::ldexp(1.0, std::ilogb(v) - 24); };
        EXPECT_NEAR(double(e[3]) + e[0], c, halfUlp(e[0]) + 1e-16) << j;
        EXPECT_NEAR(double(e[1]) + e[2], sn, halfUlp(e[2]) + 1e-16) << j;
        const float* m = fps::sinStepTable[(256 - j) & 255];
        const float* q = fps::sinStepTable[(128 - j) & 255];
        EXPECT_TRUE(m[0] == e[0] && m[1] == -e[1] && m[2] == -e[2] && m[3] == e[3]) << j;
        EXPECT_TRUE(q[0] == -e[0] && q[1] == e[1] && q[2] == e[2] && q[3] == -e[3]) << j;
    }
}

TEST(VecTrigRecords, SpecialValueRoutines) {
    struct Case { std::uint32_t x; int status; bool writes; std::uint32_t result; };
    const Case cases[] = {
        {0x3F800000u, 0, false, 0},                        // finite: nothing written
        {0x7F800000u, STATUS_TRIG_DOMAIN, true, 0xFFC00000u},
        {0xFF800000u, STATUS_TRIG_DOMAIN, true, 0xFFC00000u},
        {0x7F800123u, 0, true, 0x7FC00123u},               // quieted, payload kept
        {0xFFC00042u, 0, true, 0xFFC00042u},
    };
    for (auto routine : {trigSpecialValue_sse, trigSpecialValueCos_sse}) {
        for (const Case& k : cases) {
            float out = fromBits(0x12345678u);
            EXPECT_EQ(routine(fromBits(k.x), &out), k.status) << std::hex << k.x;
            EXPECT_EQ(bitsOf(out), k.writes ? k.result : 0x12345678u) << std::hex << k.x;
        }
    }
}

}  // namespace
