// The any-length DFT engines of the AVX2, AVX-512 and APX variants: factor
// planners, size queries, real and complex transforms of every method against
// a double-precision DFT, argument checks, the descriptor route for lengths
// that are not powers of two, and the results the engines share.  Each check
// runs with each variant forced; the 512-bit ones run where the processor has
// AVX-512 or in the emulated build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "anylen/anylen_api.h"
#include "core/cpu_features.h"
#include "core/descriptor.h"
#include "core/wide_plans.h"
#include "guarded_block.h"
#include "ref_dft.h"
#include "wide_variants.h"

namespace {

using namespace fps;
using cd = std::complex<double>;
using widetest::GuardedBlock;

using RealEntry = int (*)(const float*, float*, const AnyLenRealPlan*, unsigned char*);
using ComplexEntry = int (*)(const float*, float*, const AnyLenComplexPlan*, unsigned char*);
using SizeQuery = int (*)(int, int, int, int*, int*, int*);

// One variant's any-length engine.
struct AnyLenVariant {
    const char* name;
    int index;  // dispatch variant index
    bool wideRules;  // the AVX-512 / APX plan rules (special factor lists, padded tables)
    bool apxRules;   // the APX engine's own size rules
    SizeQuery getSize, complexGetSize;
    int (*init)(int, int, int, unsigned char*, unsigned char*);
    int (*complexInit)(int, int, int, AnyLenComplexPlan*, unsigned char*);
    RealEntry fwdPerm, invPerm, fwdPacked, invPacked, fwdHalf, invHalf;
    ComplexEntry complexFwd, complexInv;
    int (*complexMul)(const float*, const float*, float*, int);
    int (*complexMulInPlace)(const float*, float*, int);
    SizeQuery pow2GetSize;
    int (*descGetSize)(const std::int64_t*, int, double, double, std::int64_t*, std::int64_t*, std::int64_t*);
    int (*descSetupReal1D)(const std::int64_t*, int, unsigned char*, unsigned char*);
    double (*cosDouble)(double);
    double (*sinDouble)(double);
    AnyLenFillLimits (*fillLimits)();
    int (*fillBytes)(int, void*, int, const AnyLenFillLimits&);
    void* (*fillStreaming)(int, void*, int, const AnyLenFillLimits&);
    int (*zeroComplex)(float*, int, const AnyLenFillLimits&);
};

#define ANYLEN_VARIANT(v, idx, wide, apx)                                                                      \
    AnyLenVariant {                                                                                           \
        #v, idx, wide, apx, &v::anyLenGetSize, &v::anyLenComplexGetSize, &v::anyLenInit, &v::anyLenComplexInit, \
            &v::anyLenFwdPerm, &v::anyLenInvPerm, &v::anyLenFwdPacked, &v::anyLenInvPacked,                   \
            &v::anyLenFwdHalfSpectrum, &v::anyLenInvHalfSpectrum, &v::anyLenComplexFwd, &v::anyLenComplexInv, \
            &v::complexMul, &v::complexMulInPlace, &v::pow2GetSize, &v::descGetSize, &v::descSetupReal1D,     \
            &v::cosDouble, &v::sinDouble, &v::anyLenFillLimits, &v::fillBytesWithLimits,                      \
            &v::byteFillStreamingWithLimits, &v::zeroComplexWithLimits                                        \
    }

const AnyLenVariant kAvx2 = ANYLEN_VARIANT(avx2, 1, false, false);
const AnyLenVariant kAvx512 = ANYLEN_VARIANT(avx512, 2, true, false);
const AnyLenVariant kApx = ANYLEN_VARIANT(apx, 3, true, true);
#undef ANYLEN_VARIANT

void PrintTo(const AnyLenVariant& v, std::ostream* os) { *os << v.name; }
std::string nameOf(const ::testing::TestParamInfo<AnyLenVariant>& info) { return info.param.name; }

class AnyLen : public ::testing::TestWithParam<AnyLenVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }
    const AnyLenVariant& v() const { return GetParam(); }
};

constexpr double kEps = 5.9604645e-8;  // 2^-24
// Relative RMS error allowed for n points: single-precision level, growing
// with log2 n.
double errorBound(std::int64_t n) { return kEps * (3.0 + std::log2(double(n > 1 ? n : 2))); }

constexpr int kFlags[] = {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE};

double fwdScaleOf(int flag, std::int64_t n) {
    return flag == FLAG_SCALE_FWD ? 1.0 / n : flag == FLAG_SCALE_SQRT ? 1.0 / std::sqrt(double(n)) : 1.0;
}
double invScaleOf(int flag, std::int64_t n) {
    return flag == FLAG_SCALE_INV ? 1.0 / n : flag == FLAG_SCALE_SQRT ? 1.0 / std::sqrt(double(n)) : 1.0;
}

// Unscaled DFT of a complex sequence through a table of roots.
std::vector<cd> dft(const std::vector<cd>& x, bool inverse) { return refdft::dftTable(x, inverse); }

// Bin k of the forward DFT of real samples.
cd realBin(const std::vector<float>& x, std::int64_t k) {
    return refdft::realDftBin(x.data(), static_cast<std::int64_t>(x.size()), k);
}

std::vector<float> testSignal(std::int64_t n, unsigned seed) {
    std::vector<float> x(n);
    std::uint32_t s = 2463534242u + seed;
    for (auto& v : x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = static_cast<float>(s % 20001) / 10000.0f - 1.0f;
    }
    return x;
}

// Layout helpers: the float index of Re and Im of bin k (0 < k < n/2) and of
// bin 0 and the Nyquist bin.
enum Layout { PERM, PACKED, HALF };
const char* layoutName(Layout l) { return l == PERM ? "Perm" : l == PACKED ? "Packed" : "HalfSpectrum"; }
std::size_t layoutFloats(Layout l, std::int64_t n) { return l == HALF ? (n % 2 ? n + 1 : n + 2) : n; }

// Packs the bins 0..n/2 of a spectrum into a layout.
std::vector<float> pack(const std::vector<cd>& bins, std::int64_t n, Layout l) {
    std::vector<float> out(layoutFloats(l, n), 0.0f);
    const std::int64_t half = n / 2;
    for (std::int64_t k = 0; k <= half; ++k) {
        const float re = float(bins[k].real()), im = float(bins[k].imag());
        if (k == 0) {
            out[0] = re;
        } else if (n % 2 == 0 && k == half) {
            if (l == PERM) out[1] = re;
            else if (l == PACKED) out[n - 1] = re;
            else out[n] = re;
        } else {
            const std::int64_t at = (l == HALF || (l == PERM && n % 2 == 0)) ? 2 * k : 2 * k - 1;
            out[at] = re;
            out[at + 1] = im;
        }
    }
    return out;
}

// The bins 0..n/2 read back from a layout.
std::vector<cd> unpack(const float* v, std::int64_t n, Layout l) {
    std::vector<cd> bins(n / 2 + 1);
    const std::int64_t half = n / 2;
    for (std::int64_t k = 0; k <= half; ++k) {
        if (k == 0) {
            bins[0] = v[0];
        } else if (n % 2 == 0 && k == half) {
            bins[k] = l == PERM ? v[1] : l == PACKED ? v[n - 1] : v[n];
        } else {
            const std::int64_t at = (l == HALF || (l == PERM && n % 2 == 0)) ? 2 * k : 2 * k - 1;
            bins[k] = cd(v[at], v[at + 1]);
        }
    }
    return bins;
}

double relRms(const std::vector<cd>& got, const std::vector<cd>& ref) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        num += std::norm(got[i] - ref[i]);
        den += std::norm(ref[i]);
    }
    return den > 0 ? std::sqrt(num / den) : std::sqrt(num);
}

double relRms(const float* got, const std::vector<float>& ref, double scale) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const double r = ref[i] * scale, d = got[i] - r;
        num += d * d;
        den += r * r;
    }
    return den > 0 ? std::sqrt(num / den) : std::sqrt(num);
}

// A real or complex plan in guarded caller memory.
struct Plan {
    widetest::Sizes sizes;
    std::unique_ptr<GuardedBlock> spec, init, work;
    unsigned char* record = nullptr;
    int status = -99;

    Plan(const AnyLenVariant& v, bool complex, int n, int flag) {
        const int q = (complex ? v.complexGetSize : v.getSize)(n, flag, 0, &sizes.spec, &sizes.init, &sizes.work);
        EXPECT_EQ(q, STATUS_OK) << n;
        if (q != STATUS_OK) return;
        spec = std::make_unique<GuardedBlock>(sizes.spec, 0);
        init = std::make_unique<GuardedBlock>(sizes.init, 0);
        work = std::make_unique<GuardedBlock>(sizes.work, 3);
        // The initialisers expect a 64-byte aligned record; the size query's
        // 64 bytes of room allow for aligning the caller's block.
        record = spec->data() + ((64 - reinterpret_cast<std::uintptr_t>(spec->data()) % 64) % 64);
        status = complex ? v.complexInit(n, flag, 0, reinterpret_cast<AnyLenComplexPlan*>(record), init->data())
                         : v.init(n, flag, 0, record, init->data());
    }
    const AnyLenPlanRecord* rec() const { return reinterpret_cast<const AnyLenPlanRecord*>(record); }
    const AnyLenRealPlan* real() const { return reinterpret_cast<const AnyLenRealPlan*>(record); }
    const AnyLenComplexPlan* cplx() const { return reinterpret_cast<const AnyLenComplexPlan*>(record); }
    bool guardsIntact() const {
        return spec->firstTouchedGuard() == -1 && init->firstTouchedGuard() == -1 &&
               work->firstTouchedGuard() == -1;
    }
};

RealEntry forwardEntry(const AnyLenVariant& v, Layout l) {
    return l == PERM ? v.fwdPerm : l == PACKED ? v.fwdPacked : v.fwdHalf;
}
RealEntry inverseEntry(const AnyLenVariant& v, Layout l) {
    return l == PERM ? v.invPerm : l == PACKED ? v.invPacked : v.invHalf;
}

// ---- double-precision sine and cosine ----------------------------------------

double ulpOf(double v) {
    const double a = std::fabs(v);
    return std::nextafter(a, INFINITY) - a;
}

// Against values rounded from 2000-bit arithmetic: the core range, its edge
// at 90112, the single-constant reduction below 2^30 and the reduction through
// the bits of 4/pi up to the largest double; within one unit in the last place.
TEST_P(AnyLen, TrigKnownValuesOverTheWholeRange) {
    struct Case {
        double x, cos, sin;
    };
    const Case cases[] = {
        {0x1.56e1fc2f8f359p-997, 0x1.0000000000000p+0, 0x1.56e1fc2f8f359p-997},
        {-0x1.a636641c4df1ap-39, 0x1.0000000000000p+0, -0x1.a636641c4df1ap-39},
        {0x1.0000000000000p-33, 0x1.0000000000000p+0, 0x1.0000000000000p-33},
        {0x1.0000000000000p-1, 0x1.c1528065b7d50p-1, 0x1.eaee8744b05f0p-2},
        {-0x1.0000000000000p+0, 0x1.14a280fb5068cp-1, -0x1.aed548f090ceep-1},
        {0x1.8000000000000p+1, -0x1.fae04be85e5d2p-1, 0x1.210386db6d55bp-3},
        {0x1.921fb54442d18p+1, -0x1.0000000000000p+0, 0x1.1a62633145c07p-53},
        {0x1.921fb54442d18p+2, 0x1.0000000000000p+0, -0x1.1a62633145c07p-52},
        {0x1.921fb54442d18p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
        {0x1.9000000000000p+6, 0x1.b981dbf665fdfp-1, -0x1.03425b78c4db8p-1},
        {-0x1.34a456d5cfaadp+10, -0x1.fe7053dc31387p-1, -0x1.3fa00084ee3ddp-4},
        {0x1.fffffae147ae1p+15, -0x1.6e04814674ca8p-1, 0x1.6603f9a3e993ep-1},
        {0x1.5ffffe0000000p+16, 0x1.e7873053e2438p-4, -0x1.fc5c3c88ea7e4p-1},
        {0x1.6000000000000p+16, 0x1.03a487f06b7f8p-3, -0x1.fbde6256f07e5p-1},
        {-0x1.6000800000000p+16, 0x1.2c731f404cba6p-1, 0x1.9e93adb1dc47fp-1},
        {0x1.e848000000000p+19, 0x1.df9df9906d32cp-1, -0x1.6664b2568d867p-2},
        {0x1.d6f3454000000p+26, 0x1.1f4077c91589fp-3, 0x1.faf0521c8dc5cp-1},
        {0x1.fffffff800000p+29, -0x1.82ac4b53cde6bp-4, -0x1.fdb6a55d0ac16p-1},
        {0x1.0000000000000p+30, 0x1.92cb46a920144p-1, -0x1.3c12353728cafp-1},
        {0x1.0000000c00000p+30, -0x1.6228bc625900ap-1, 0x1.71c01655b5c27p-1},
        {-0x1.2a05f20000000p+33, 0x1.bf098901c931ap-1, 0x1.f334c7896a4e3p-2},
        {0x1.c6bf526340000p+49, -0x1.06c154609d33fp-1, 0x1.b76f88136cebap-1},
        {0x1.0f0cf064dd592p+73, 0x1.0be2cef01c8f4p-1, -0x1.b453ab76bf397p-1},
        {0x1.8000000000000p+61, 0x1.f5b713537fae2p-1, -0x1.986df85de3aeep-3},
        {0x1.249ad2594c37dp+332, 0x1.d9757496841f5p-1, -0x1.85c5e5b929359p-2},
        {0x1.7e43c8800759cp+996, -0x1.2699022adc4c1p-1, -0x1.a2c16b010e385p-1},
        {0x1.fffffffffffffp+1023, -0x1.fffe62ecfab75p-1, 0x1.452fc98b34e97p-8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << c.x);
        EXPECT_LE(std::fabs(v().cosDouble(c.x) - c.cos), ulpOf(c.cos));
        EXPECT_LE(std::fabs(v().sinDouble(c.x) - c.sin), ulpOf(c.sin));
    }
    // Signed zero, tiny arguments, infinities and NaN.
    EXPECT_TRUE(std::signbit(v().sinDouble(-0.0)));
    EXPECT_EQ(v().sinDouble(-0.0), 0.0);
    EXPECT_EQ(v().cosDouble(0.0), 1.0);
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        EXPECT_TRUE(std::isnan(v().cosDouble(bad)));
        EXPECT_TRUE(std::isnan(v().sinDouble(bad)));
    }
}

// The angles of the root tables, 2 pi k / n, against the long-double sine and
// cosine: within one unit in the last place.
TEST_P(AnyLen, TrigRootAnglesAgainstLongDouble) {
    for (int n : {7, 1000, 65537, 1 << 20}) {
        const double step = 6.283185307179586476925286766559 / n;
        for (int k = 0; k < n; k += (n > 5000 ? 37 : 1)) {
            const double a = step * k;
            const double c = static_cast<double>(cosl(static_cast<long double>(a)));
            const double s = static_cast<double>(sinl(static_cast<long double>(a)));
            ASSERT_LE(std::fabs(v().cosDouble(a) - c), ulpOf(c)) << n << " " << k;
            ASSERT_LE(std::fabs(v().sinDouble(a) - s), ulpOf(s)) << n << " " << k;
        }
    }
}

// ---- factor planner --------------------------------------------------------

struct PlannerCase {
    int L;
    std::vector<std::vector<int>> levels;  // radix, legLength, blockCount
    int firstPass;
    std::vector<int> blockOffsets;  // empty: not checked
    int workBytes;                  // 0: not checked
    bool real = false;              // a real plan of length L (else complex)
};

void checkPlanner(const AnyLenVariant& v, const std::vector<PlannerCase>& cases) {
    for (const PlannerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.real ? "real " : "complex ") << c.L);
        Plan p(v, !c.real, c.L, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK);
        const AnyLenPlanRecord* r = p.rec();
        ASSERT_EQ(r->useFactorPlan, 1);
        EXPECT_EQ(r->oddRealFactorPlan, c.real && c.L % 2 == 1);
        ASSERT_EQ(r->deepestLevel + 1, int(c.levels.size()));
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(r->levels[i].radix, c.levels[i][0]) << i;
            EXPECT_EQ(r->levels[i].legLength, c.levels[i][1]) << i;
            EXPECT_EQ(r->levels[i].blockCount, c.levels[i][2]) << i;
        }
        EXPECT_EQ(r->levels[r->deepestLevel + 1].radix, c.firstPass);
        for (std::size_t b = 0; b < c.blockOffsets.size(); ++b) EXPECT_EQ(r->blockOffsets[b], c.blockOffsets[b]) << b;
        if (c.workBytes) {
            EXPECT_EQ(r->workBytes, c.workBytes);
        }
        // Radix tables exactly for the odd radices of 15 or more.
        for (int i = 0; i <= r->deepestLevel + 1; ++i) {
            const int radix = r->levels[i].radix;
            EXPECT_EQ(r->levels[i].radixTable != nullptr, radix % 2 == 1 && radix >= 15) << i;
        }
        EXPECT_TRUE(p.guardsIntact());
    }
}

TEST_P(AnyLen, PlannerWorkedExamples) {
    if (v().wideRules) {
        // Lengths of the special table, threes merged into nines, and the
        // first factor 6, 8 or 16 exchanged with a small last factor.
        checkPlanner(v(), {
            {576, {{9, 64, 1}, {4, 16, 9}}, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 4736},
            {54, {{9, 6, 1}}, 6, {0}, 560},
            {200, {{5, 40, 1}, {5, 8, 5}}, 8, {0, 1, 2, 3, 4}, 1728},
            {1920, {{8, 240, 1}, {15, 16, 8}}, 16, {0, 1, 2, 3, 4, 5, 6, 7}, 8 * (1920 + 15) + 128},
            {18, {{6, 3, 1}}, 3, {0}, 272},
            {20, {{4, 5, 1}}, 5, {0}, 0},
            {72, {{9, 8, 1}}, 8, {0}, 0},
            {100, {{4, 25, 1}, {5, 5, 4}}, 5, {0, 1, 2, 3}, 928},
            {150, {{5, 30, 1}, {5, 6, 5}}, 6, {0, 1, 2, 3, 4}, 0},
            {243, {{9, 27, 1}, {9, 3, 9}}, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
            {3375,
             {{9, 375, 1}, {3, 125, 1}, {5, 25, 3}, {5, 5, 15}},
             5,
             {0, 27, 54, 81, 108, 9, 36, 63, 90, 117, 18, 45, 72, 99, 126},
             0},
            {596, {{4, 149, 1}}, 149, {0}, 8 * (596 + 149) + 128},
            {272, {{16, 17, 1}}, 17, {0}, 8 * (272 + 17) + 128},
            {1458, {{2, 729, 1}, {9, 81, 2}, {9, 9, 18}}, 9, {}, 0},
            // Real plans: even lengths plan their halves with the same rules,
            // odd ones their primes in ascending order.
            {54, {{9, 3, 1}}, 3, {0}, 0, true},
            {1920, {{15, 64, 1}, {8, 8, 15}}, 8, {}, 8 * (960 + 15) + 128, true},
            {27, {{3, 9, 1}, {3, 3, 3}}, 3, {0, 1, 2}, 0, true},
            {105, {{3, 35, 1}, {5, 7, 3}}, 7, {0, 1, 2}, 0, true},
            {51, {{3, 17, 1}}, 17, {0}, 672, true},
        });
        return;
    }
    std::vector<int> digits81(81);
    for (int b = 0; b < 81; ++b) {
        int r = 0, x = b;
        for (int d = 0; d < 4; ++d, x /= 3) r = 3 * r + x % 3;
        digits81[b] = 9 * r;
    }
    const PlannerCase cases[] = {
        {18, {{3, 6, 1}}, 6, {0}, 0},
        {30, {{5, 6, 1}}, 6, {0}, 0},
        {51, {{3, 17, 1}}, 17, {0}, 0},
        {96, {{3, 32, 1}, {4, 8, 3}}, 8, {0, 1, 2}, 0},
        {100, {{5, 20, 1}, {5, 4, 5}}, 4, {0, 1, 2, 3, 4}, 928},
        {212, {{53, 4, 1}}, 4, {0}, 3520},
        {192, {{3, 64, 1}, {4, 16, 3}}, 16, {0, 1, 2}, 0},
        {596, {{149, 4, 1}}, 4, {0}, 0},
        {2000, {{5, 400, 1}, {5, 80, 5}, {5, 16, 25}}, 16, {}, 0},
        {2025, {{3, 675, 1}, {3, 225, 1}, {3, 75, 3}, {3, 25, 9}, {5, 5, 27}}, 5, {}, 0},
        {2096, {{131, 16, 1}}, 16, {0}, 0},
        {2310, {{11, 210, 1}, {5, 42, 1}, {7, 6, 5}}, 6, {0, 11, 22, 33, 44}, 0},
        {6561,
         {{3, 2187, 1}, {3, 729, 1}, {3, 243, 1}, {3, 81, 3}, {3, 27, 9}, {3, 9, 27}, {3, 3, 81}},
         3,
         digits81,
         0},
    };
    checkPlanner(v(), std::vector<PlannerCase>(std::begin(cases), std::end(cases)));
}

TEST_P(AnyLen, PlannerRefusedLengthsFallBackToOtherMethods) {
    // 17 and 106 = 2 * 53 have no factor plan; 298 = 2 * 149 neither (149 > 50
    // and 4 does not divide it); 3127 = 53 * 59 stops the trial division at 49;
    // 97 is prime; 604 = 4 * 151 (151 > 150).
    for (int L : {17, 106, 298, 3127, 97, 604}) {
        Plan p(v(), true, L, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK) << L;
        EXPECT_EQ(p.rec()->useFactorPlan, 0) << L;
        EXPECT_EQ(p.rec()->directTable != nullptr, L <= 50) << L;
        EXPECT_EQ(p.rec()->convPlan != nullptr, L > 50) << L;
    }
    // Odd real lengths 159 = 3 * 53 and 477 = 9 * 53 neither: the convolution.
    for (int n : {159, 477}) {
        Plan p(v(), false, n, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK) << n;
        EXPECT_EQ(p.rec()->useFactorPlan, 0) << n;
        EXPECT_NE(p.rec()->convPlan, nullptr) << n;
    }
    // Odd real lengths with a factor plan use the odd-real twiddle layout.
    Plan odd(v(), false, 33, FLAG_NO_SCALE);
    ASSERT_EQ(odd.status, STATUS_OK);
    EXPECT_EQ(odd.rec()->useFactorPlan, 1);
    EXPECT_EQ(odd.rec()->oddRealFactorPlan, 1);
    Plan even(v(), false, 34, FLAG_NO_SCALE);  // 17 is prime: split and a direct table of 17 points
    ASSERT_EQ(even.status, STATUS_OK);
    EXPECT_EQ(even.rec()->useFactorPlan, 0);
    EXPECT_EQ(even.rec()->workBytes, 200);
    EXPECT_NE(even.rec()->directTable, nullptr);
    EXPECT_NE(even.rec()->splitFwdTwiddles, nullptr);
}

// Convolution lengths of the chirp method: M >= 2m - 1 (good lengths up to
// m = 4096, then powers of two), except odd real plans, which need only
// M >= m + (m-1)/2 and take a power of two where it is not above that length.
TEST_P(AnyLen, PlannerChirpConvolutionLengths) {
    struct Case {
        bool complex;
        int n, M;
    };
    const Case cases[] = {
        {true, 53, 128},      {true, 67, 144},  {true, 3201, 8192},    {true, 4097, 16384},
        {true, 1021, 2048},   {false, 2042, 2048},  {false, 1021, 2048},   {false, 701, 1152},
        {false, 257, 512},    {false, 53, 128},     {true, 65537, 262144}, {false, 65537, 131072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.complex ? "complex " : "real ") << c.n);
        Plan p(v(), c.complex, c.n, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK);
        EXPECT_EQ(p.rec()->useFactorPlan, 0);
        EXPECT_EQ(p.rec()->convLength, c.M);
        EXPECT_TRUE(p.guardsIntact());
    }
}

// ---- size queries ------------------------------------------------------------

struct SizeCase {
    bool complex;
    int n, flag, status, spec, init, work;
};

void checkSizes(const AnyLenVariant& v, const std::vector<SizeCase>& cases) {
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.complex ? "complex " : "real ") << c.n << " flag " << c.flag);
        int s = -1, i = -1, w = -1;
        EXPECT_EQ((c.complex ? v.complexGetSize : v.getSize)(c.n, c.flag, 0, &s, &i, &w), c.status);
        EXPECT_EQ(s, c.spec);
        EXPECT_EQ(i, c.init);
        EXPECT_EQ(w, c.work);
    }
}

TEST_P(AnyLen, SizeQueriesOfTheParts) {
    // n = 32: the power-of-two plan's sizes, rounded and with alignment room.
    int ps, pi, pw, s, i, w;
    ASSERT_EQ(v().pow2GetSize(5, FLAG_SCALE_INV, 0, &ps, &pi, &pw), STATUS_OK);
    ASSERT_EQ(v().getSize(32, FLAG_SCALE_INV, 0, &s, &i, &w), STATUS_OK);
    EXPECT_EQ(s, 832 + ((ps + 63) & ~63) + 64);
    EXPECT_EQ(i, pi > 0 ? ((pi + 63) & ~63) + 64 : 0);
    EXPECT_EQ(w, pw > 0 ? ((pw + 63) & ~63) + 64 : 0);
    if (v().wideRules) {
        // The chirp of real 53 (d = 128) counts its 106-point root table as
        // 128 bytes on AVX-512 and as 896 on APX.
        const int chirpInit = v().apxRules ? 448 + 896 + 1088 + 64 : 448 + 128 + 1088 + 64;
        checkSizes(v(), {
            {false, 16, FLAG_SCALE_FWD, 0, 896, 0, 0},
            {true, 16, FLAG_SCALE_SQRT, 0, 896, 0, 0},
            {false, 17, FLAG_NO_SCALE, 0, 3520, 256, 192},  // direct table with its 17 x 17 matrix
            {false, 18, FLAG_SCALE_INV, 0, 1024, 256, 0},
            {false, 34, FLAG_NO_SCALE, 0, 832 + 256 + 2624 + 64, 384, 256},
            {true, 100, FLAG_NO_SCALE, 0, 832 + 1024 + 320 + 64 + 64, 896, 1024},  // padded twiddles
            {false, 53, FLAG_NO_SCALE, 0, 3520, chirpInit, 1152},
            {true, 128, FLAG_NO_SCALE, 0, 1152, 0, 0},  // a codelet-order sub-plan
            {true, 256, FLAG_NO_SCALE, 0, 832 + 2688 + 64, 0, 2176},
            {true, 268435456, FLAG_NO_SCALE, STATUS_BAD_ORDER, 896, 0, 0},
            {false, 134217730, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 0, 0},
            {false, 134217727, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 1073741888, 0},
            {false, 67108879, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 536871104, 0},
            {false, 100, 3, STATUS_BAD_FLAG, 896, 0, 0},
            {true, 100, 0, STATUS_BAD_FLAG, 896, 0, 0},
        });
        return;
    }
    const SizeCase cases[] = {
        {false, 16, FLAG_SCALE_FWD, 0, 896, 0, 0},
        {true, 16, FLAG_SCALE_SQRT, 0, 896, 0, 0},
        {false, 17, FLAG_NO_SCALE, 0, 1216, 256, 192},
        {false, 18, FLAG_SCALE_INV, 0, 1024, 256, 0},
        {true, 100, FLAG_NO_SCALE, 0, 832 + 1088 + 64, 896, 1024},
        {false, 134217729, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 0, 0},
        {false, 134217727, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 1073741888, 0},
        {false, 67108879, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 536871104, 0},
        {true, 67108879, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 536871104, 0},
        {false, 100, 3, STATUS_BAD_FLAG, 896, 0, 0},
        {true, 100, 0, STATUS_BAD_FLAG, 896, 0, 0},
        // The chirp convolution of the prime 67108859 on 2^27 points needs a
        // scratch area beyond 32 bits: its sizing is refused.
        {false, 67108859, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 536870976, 0},
        {false, 134217718, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896 + 536870912, 1073741824, 0},
        {true, 67108859, FLAG_NO_SCALE, STATUS_BAD_LENGTH, 896, 536870976, 0},
    };
    checkSizes(v(), std::vector<SizeCase>(std::begin(cases), std::end(cases)));
}

// The complex plan of 2^order points above order 18, whose sub-plan is a
// radix-4 factor plan: its init share is the one the library's large-order
// FFT states for such a sub-plan (2^order + 128 bytes, more than the factor
// plan takes: none); its plan and work bytes are the factor plan's own, as it
// needs more than that FFT states (twiddle tables of about 8 * 2^order bytes
// against about 4.5 * 2^order, a pass buffer of 8 * 2^order bytes against
// column blocks of at most 1 MiB).  Plans of orders 19 and 20 built in
// exactly the bytes reported, and run, stay inside them.  The AVX2 engine's
// order 28 would need more than 2^31 bytes: refused.
TEST_P(AnyLen, ComplexPowerOfTwoSizesAboveOrder18) {
    const struct {
        int order, spec, init, work;
    } pinned[] = {
        {19, 4196352, 524480, 4194432},        {20, 8390592, 1048768, 8388736},
        {21, 16779328, 2097344, 16777344},     {22, 33556480, 4194496, 33554560},
        {23, 67111040, 8388800, 67108992},     {24, 134219840, 16777408, 134217856},
        {25, 268437696, 33554624, 268435584},  {26, 536873088, 67109056, 536871040},
        {27, 1073744128, 134217920, 1073741952},
    };
    for (const auto& c : pinned) {
        SCOPED_TRACE(c.order);
        int s = -1, i = -1, w = -1;
        ASSERT_EQ(v().complexGetSize(1 << c.order, FLAG_NO_SCALE, 0, &s, &i, &w), STATUS_OK);
        EXPECT_EQ(s, c.spec);
        EXPECT_EQ(i, c.init);
        EXPECT_EQ(w, c.work);
    }
    int s = -1, i = -1, w = -1;
    EXPECT_EQ(v().complexGetSize(1 << 28, FLAG_NO_SCALE, 0, &s, &i, &w),
              v().wideRules ? STATUS_BAD_ORDER : STATUS_BAD_LENGTH);
    EXPECT_EQ(s, 896);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, 0);
    for (int order : {19, 20}) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        Plan p(v(), true, n, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK);
        std::vector<float> x(2 * std::size_t(n), 0.0f), y(2 * std::size_t(n));
        x[2] = 1.0f;  // an impulse at 1: bin k is e^(-2 pi i k / n)
        ASSERT_EQ(v().complexFwd(x.data(), y.data(), p.cplx(), p.work->data()), STATUS_OK);
        for (int k : {0, 1, 12345, n / 2, n - 1}) {
            const double a = -2.0 * M_PI * double(k) / double(n);
            EXPECT_NEAR(y[2 * std::size_t(k)], std::cos(a), 1e-5) << k;
            EXPECT_NEAR(y[2 * std::size_t(k) + 1], std::sin(a), 1e-5) << k;
        }
        EXPECT_TRUE(p.guardsIntact());
    }
}

// Whatever the length, a size query either succeeds with sizes that hold the
// record or refuses; no total wraps around.
TEST_P(AnyLen, SizesNeverWrapAround) {
    std::vector<int> lengths;
    for (int n = 134217727; n > 134217727 - 40; --n) lengths.push_back(n);
    for (int k = 20; k <= 30; ++k)
        for (int d : {-3, -1, 1, 3}) lengths.push_back(int((std::int64_t(1) << k) + d));
    for (int n : {2147483647, 1073741823, 67108863, 67108865, 33554467, 50331653, 100663319})
        lengths.push_back(n);
    for (int n : lengths) {
        for (SizeQuery query : {v().getSize, v().complexGetSize}) {
            int s = -1, i = -1, w = -1;
            const int st = query(n, FLAG_NO_SCALE, 0, &s, &i, &w);
            EXPECT_TRUE(st == STATUS_OK || st == STATUS_BAD_LENGTH) << n << " " << st;
            EXPECT_TRUE(s >= 0 && i >= 0 && w >= 0) << n;
            if (st == STATUS_OK) {
                EXPECT_GE(s, 896) << n;
                EXPECT_GE(w, 0) << n;
            }
        }
    }
}

TEST_P(AnyLen, SizeRefusalsWriteNothing) {
    for (SizeQuery query : {v().getSize, v().complexGetSize}) {
        int s = -7, i = -7, w = -7;
        EXPECT_EQ(query(0, FLAG_NO_SCALE, 0, &s, &i, &w), STATUS_BAD_LENGTH);
        EXPECT_EQ(query(-5, FLAG_NO_SCALE, 0, &s, &i, &w), STATUS_BAD_LENGTH);
        EXPECT_EQ(query(100, FLAG_NO_SCALE, 0, nullptr, &i, &w), STATUS_NULL_POINTER);
        EXPECT_EQ(query(100, FLAG_NO_SCALE, 0, &s, &i, nullptr), STATUS_NULL_POINTER);
        EXPECT_EQ(s, -7);
        EXPECT_EQ(i, -7);
        EXPECT_EQ(w, -7);
    }
    // Initialisers: null plan, bad length, missing init buffer, bad flag.
    alignas(64) unsigned char record[1024];
    EXPECT_EQ(v().init(100, FLAG_NO_SCALE, 0, nullptr, record), STATUS_NULL_POINTER);
    EXPECT_EQ(v().init(0, FLAG_NO_SCALE, 0, record, record), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().init(17, FLAG_SCALE_FWD, 0, record, nullptr), STATUS_NULL_POINTER);
    const auto* r = reinterpret_cast<const AnyLenPlanRecord*>(record);
    EXPECT_EQ(r->kind, KIND_ANYLEN_REAL);
    EXPECT_EQ(r->scaleFwd, 1);
    EXPECT_EQ(r->scale, 1.0f / 17);
    EXPECT_EQ(v().init(16, FLAG_NO_SCALE, 0, record, nullptr), STATUS_OK);  // codelet: no init buffer
    EXPECT_EQ(r->workBytes, 0);
    EXPECT_EQ(v().init(100, 5, 0, record, record), STATUS_BAD_FLAG);
    EXPECT_EQ(v().init(134217730, FLAG_NO_SCALE, 0, record, record), STATUS_BAD_LENGTH);
}

// ---- real transforms ----------------------------------------------------------

// Forward and inverse of one real plan in every layout against the reference
// spectrum, in and out of place; reports the largest relative error.
void checkRealPlan(const AnyLenVariant& v, int n, int flag, const std::vector<cd>* fullRef) {
    SCOPED_TRACE(::testing::Message() << "n " << n << " flag " << flag);
    Plan p(v, false, n, flag);
    ASSERT_EQ(p.status, STATUS_OK);
    const std::vector<float> x = testSignal(n, n);
    const double fs = fwdScaleOf(flag, n), is = invScaleOf(flag, n);
    // Bins checked against a direct double sum when no full reference is given.
    std::vector<std::int64_t> bins;
    if (!fullRef) {
        for (std::int64_t k : {std::int64_t(0), std::int64_t(1), std::int64_t(n / 2), std::int64_t(n / 3),
                               std::int64_t(n / 2 - 1 > 0 ? n / 2 - 1 : 0), std::int64_t((7 * n) / 19)})
            bins.push_back(k);
    }
    std::vector<cd> ref(n / 2 + 1);
    if (fullRef)
        for (int k = 0; k <= n / 2; ++k) ref[k] = (*fullRef)[k] * fs;
    else
        for (std::int64_t k : bins) ref[k] = realBin(x, k) * fs;

    for (Layout l : {PERM, PACKED, HALF}) {
        SCOPED_TRACE(layoutName(l));
        const std::size_t floats = layoutFloats(l, n);
        for (bool inPlace : {false, true}) {
            std::vector<float> buf(floats + 2, 7.0f), out;
            std::copy(x.begin(), x.end(), buf.begin());
            out.assign(floats + 2, 7.0f);
            float* dst = inPlace ? buf.data() : out.data();
            ASSERT_EQ(forwardEntry(v, l)(buf.data(), dst, p.real(), p.work->data()), STATUS_OK);
            EXPECT_EQ(dst[floats], 7.0f);  // nothing written past the layout
            if (l == HALF) {
                EXPECT_EQ(dst[1], 0.0f);
                if (n % 2 == 0) {
                    EXPECT_EQ(dst[n + 1], 0.0f);
                }
            }
            const std::vector<cd> got = unpack(dst, n, l);
            if (fullRef) {
                EXPECT_LE(relRms(got, ref), errorBound(n));
            } else {
                std::vector<cd> g, r;
                for (std::int64_t k : bins) {
                    g.push_back(got[k]);
                    r.push_back(ref[k]);
                }
                EXPECT_LE(relRms(g, r), 2 * errorBound(n));
            }
            // Inverse of the reference spectrum in this layout gives n * fs * is * x.
            std::vector<float> spectrum = fullRef ? pack(ref, n, l) : std::vector<float>(dst, dst + floats);
            if (l == HALF) {  // the imaginary slots of bin 0 and the Nyquist bin are never read
                spectrum[1] = 1e30f;
                if (n % 2 == 0) spectrum[n + 1] = -1e30f;
            }
            spectrum.push_back(7.0f);
            std::vector<float> back(n + 1, 7.0f);
            float* bdst = inPlace ? spectrum.data() : back.data();
            ASSERT_EQ(inverseEntry(v, l)(spectrum.data(), bdst, p.real(), p.work->data()), STATUS_OK);
            if (!inPlace) {
                EXPECT_EQ(back[n], 7.0f);
            }
            EXPECT_LE(relRms(bdst, x, double(n) * fs * is), 2 * errorBound(n));
        }
    }
    EXPECT_TRUE(p.guardsIntact());
}

std::vector<cd> realReference(int n) {
    const std::vector<float> x = testSignal(n, n);
    std::vector<cd> z(x.begin(), x.end());
    return dft(z, false);
}

// Every length up to 600 against the full reference with every flag: the
// codelets, the direct and split paths, small factor plans and the chirp
// convolution of odd and even lengths.
TEST_P(AnyLen, RealEveryShortLengthEveryFlagAndLayout) {
    for (int n = 1; n <= 600; ++n) {
        const std::vector<cd> ref = realReference(n);
        for (int flag : kFlags) checkRealPlan(v(), n, flag, &ref);
        if (HasFatalFailure()) return;
    }
}

int flagOfLength(int n) { return kFlags[n % 4]; }

// Every length up to 4096 in the three layouts, spot-checked against direct
// double sums and inverted.
TEST_P(AnyLen, RealEveryLengthToFourThousand) {
    for (int n = 601; n <= 4096; ++n) {
        checkRealPlan(v(), n, flagOfLength(n), nullptr);
        if (HasFatalFailure()) return;
    }
}

// Longer lengths with the methods' largest radices and primes: 4192 = 2 * 2096
// (a radix-131 level), 4050 = 2 * 2025 (recursion), 4620 = 2 * 2310, 1192 =
// 2 * 4 * 149 (radix 149), 13122 = 2 * 3^8, 6561 (odd, recursion), 8194 =
// 2 * 4097 (chirp beyond the good lengths), 44100, 48000, the primes
// 10007, 20011, 40009, 65537 (chirp on power-of-two convolutions of 2^14 to
// 2^17 points, in one sweep without bit reversal) and 1000003 (on a factor
// plan), and half-lengths of 8192 or more whose level-0 pass joins the split
// pass with radix 2 (16492 on 16 lanes), 3 (16422), 4 (16440 on 16 lanes),
// 5 (48000) and 7 (44100), and whose inverse split joins the first pass with
// factor 4 (16440 on 8 lanes), 6 (44100), 8 (16464) and 16 (48000).
TEST_P(AnyLen, RealLongerLengths) {
    for (int n : {1192, 4192, 4050, 4620, 13122, 2187, 6561, 6627, 15015, 8194, 44100, 48000, 16422, 16440, 16492,
                  16464, 10007, 20011, 40009, 65537, 1000003})
        checkRealPlan(v(), n, flagOfLength(n), nullptr);
}

// ---- complex transforms ----------------------------------------------------------

TEST_P(AnyLen, ComplexTransformsOfEveryMethod) {
    // codelets, power-of-two sub-plans (codelet orders, 128, 1024, 2048), direct,
    // factor plans, chirp with good and power-of-two convolution lengths.
    std::vector<int> lengths;
    for (int n = 1; n <= 70; ++n) lengths.push_back(n);
    for (int n : {100, 128, 1024, 2048, 1021, 2025, 2310, 2096, 4097, 6561}) lengths.push_back(n);
    for (int n : lengths) {
        std::vector<cd> z(n);
        const std::vector<float> a = testSignal(n, 1), b = testSignal(n, 2);
        for (int k = 0; k < n; ++k) z[k] = cd(a[k], b[k]);
        const std::vector<cd> fwdRef = dft(z, false), invRef = dft(z, true);
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " flag " << flag);
            Plan p(v(), true, n, flag);
            ASSERT_EQ(p.status, STATUS_OK);
            for (bool inverse : {false, true}) {
                for (bool inPlace : {false, true}) {
                    std::vector<float> src(2 * n), out(2 * n);
                    for (int k = 0; k < n; ++k) {
                        src[2 * k] = a[k];
                        src[2 * k + 1] = b[k];
                    }
                    float* dst = inPlace ? src.data() : out.data();
                    const ComplexEntry entry = inverse ? v().complexInv : v().complexFwd;
                    ASSERT_EQ(entry(src.data(), dst, p.cplx(), p.work->data()), STATUS_OK);
                    const double s = inverse ? invScaleOf(flag, n) : fwdScaleOf(flag, n);
                    std::vector<cd> got(n), ref(n);
                    for (int k = 0; k < n; ++k) {
                        got[k] = cd(dst[2 * k], dst[2 * k + 1]);
                        ref[k] = (inverse ? invRef : fwdRef)[k] * s;
                    }
                    EXPECT_LE(relRms(got, ref), errorBound(n)) << inverse << inPlace;
                }
            }
            EXPECT_TRUE(p.guardsIntact());
        }
    }
}

// Complex lengths whose factor plans, between them, run every level radix
// (2 to 16 and the generic one) and the first-pass factors the planner makes,
// both directions, against the double-precision DFT.
TEST_P(AnyLen, ComplexFactorPlansOfEveryRadix) {
    const std::vector<int> lengths = {18,  24,  28,  30,  34,  36,  42,  50,  63,  66,  75,  78,  80,  84,  88,
                                      98,  100, 108, 110, 144, 174, 208, 255, 323, 384, 456, 656, 1458, 1920, 2916};
    std::vector<bool> levelRadix(17), firstFactor(17);
    bool genericLevel = false, genericFirst = false;
    for (int n : lengths) {
        SCOPED_TRACE(n);
        Plan p(v(), true, n, FLAG_NO_SCALE);
        ASSERT_EQ(p.status, STATUS_OK);
        ASSERT_EQ(p.rec()->useFactorPlan, 1);
        for (int i = 0; i <= p.rec()->deepestLevel; ++i) {
            const int r = p.rec()->levels[i].radix;
            if (r <= 16) levelRadix[r] = true;
            else genericLevel = true;
        }
        const int f = p.rec()->levels[p.rec()->deepestLevel + 1].radix;
        if (f <= 16) firstFactor[f] = true;
        else genericFirst = true;
        std::vector<cd> z(n);
        std::vector<float> src(2 * n);
        for (int k = 0; k < 2 * n; ++k) src[k] = testSignal(2 * n, n)[k];
        for (int k = 0; k < n; ++k) z[k] = cd(src[2 * k], src[2 * k + 1]);
        for (bool inverse : {false, true}) {
            std::vector<float> dst(2 * n);
            ASSERT_EQ((inverse ? v().complexInv : v().complexFwd)(src.data(), dst.data(), p.cplx(), p.work->data()),
                      STATUS_OK);
            const std::vector<cd> ref = dft(z, inverse);
            std::vector<cd> got(n);
            for (int k = 0; k < n; ++k) got[k] = cd(dst[2 * k], dst[2 * k + 1]);
            EXPECT_LE(relRms(got, ref), errorBound(n)) << inverse;
        }
        EXPECT_TRUE(p.guardsIntact());
    }
    if (v().wideRules) {
        for (int r = 2; r <= 16; ++r) EXPECT_TRUE(levelRadix[r]) << "no level of radix " << r;
        for (int f : {3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16}) EXPECT_TRUE(firstFactor[f]) << "no first pass of " << f;
        EXPECT_TRUE(genericLevel);
        EXPECT_TRUE(genericFirst);
    }
}

// Lengths whose first pass of 16 or 20 points (20: the deepest level joined
// to a first factor of 4 or 5) has one leg start left after the groups of
// eight lanes, which runs on the lanes of its own points: complex and real
// (whose half plans the same), both directions, against the double DFT.
TEST_P(AnyLen, FirstPassWithOneLegStartLeft) {
    struct Case {
        int n, instance;  // complex length, points per first-pass instance
    };
    const Case cases[] = {{144, 16}, {400, 16}, {340, 20}, {500, 20}, {660, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Plan p(v(), true, c.n, FLAG_SCALE_INV);
        ASSERT_EQ(p.status, STATUS_OK);
        if (!v().wideRules) {
            // The shape that reaches the lone instance on eight lanes.
            ASSERT_EQ(p.rec()->useFactorPlan, 1);
            const MixedRadixLevel& deep = p.rec()->levels[p.rec()->deepestLevel];
            const int joined = deep.radix * deep.legLength;
            EXPECT_EQ(joined == 20 ? joined : p.rec()->levels[p.rec()->deepestLevel + 1].radix, c.instance);
            EXPECT_EQ(c.n / c.instance % 8, 1);
        }
        std::vector<float> src = testSignal(2 * c.n, c.n);
        std::vector<cd> z(c.n);
        for (int k = 0; k < c.n; ++k) z[k] = cd(src[2 * k], src[2 * k + 1]);
        for (bool inverse : {false, true}) {
            std::vector<float> dst(2 * c.n);
            ASSERT_EQ((inverse ? v().complexInv : v().complexFwd)(src.data(), dst.data(), p.cplx(), p.work->data()),
                      STATUS_OK);
            const std::vector<cd> ref = dft(z, inverse);
            const double s = inverse ? 1.0 / c.n : 1.0;
            std::vector<cd> got(c.n), want(c.n);
            for (int k = 0; k < c.n; ++k) {
                got[k] = cd(dst[2 * k], dst[2 * k + 1]);
                want[k] = ref[k] * s;
            }
            EXPECT_LE(relRms(got, want), errorBound(c.n)) << inverse;
        }
        EXPECT_TRUE(p.guardsIntact());
        const std::vector<cd> realRef = realReference(2 * c.n);
        checkRealPlan(v(), 2 * c.n, FLAG_SCALE_FWD, &realRef);
    }
}

TEST_P(AnyLen, ComplexProductsCheckTheirArguments) {
    for (int count : {1, 3, 7, 21}) {
        std::vector<float> a = testSignal(2 * count, 3), b = testSignal(2 * count, 4), d(2 * count);
        ASSERT_EQ(v().complexMul(a.data(), b.data(), d.data(), count), STATUS_OK);
        for (int k = 0; k < count; ++k) {
            const cd e = cd(a[2 * k], a[2 * k + 1]) * cd(b[2 * k], b[2 * k + 1]);
            EXPECT_NEAR(d[2 * k], e.real(), 1e-6);
            EXPECT_NEAR(d[2 * k + 1], e.imag(), 1e-6);
        }
        ASSERT_EQ(v().complexMulInPlace(a.data(), b.data(), count), STATUS_OK);
        EXPECT_EQ(b, d);
    }
    float z[2] = {1, 2};
    EXPECT_EQ(v().complexMul(nullptr, z, z, 1), STATUS_NULL_POINTER);
    EXPECT_EQ(v().complexMul(z, z, z, 0), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().complexMulInPlace(z, nullptr, 1), STATUS_NULL_POINTER);
    EXPECT_EQ(v().complexMulInPlace(z, z, -1), STATUS_BAD_LENGTH);
}

// Every product is formed in two roundings per part: the real part
// a_r b_r - p with p = a_i b_i rounded to float first and the rest one fused
// multiply-add, the imaginary part a_r b_i + q with q = a_i b_r rounded first,
// at every position: in the vector blocks and in the last partial block alike,
// for lengths around the vector widths (8 and 16 values), out of place and in
// place.  Half the values cancel: a = b = (x, x) and a = (x, x), b = (x, -x),
// where the fused form keeps the rounding error of x^2 that rounding each
// product apart would lose (x = 1 + 2^-12: x^2 - round(x^2) = 2^-24).
TEST_P(AnyLen, ComplexProductsRoundInTwoSteps) {
    const auto rounded = [](float x, float y) { return static_cast<float>(double(x) * double(y)); };
    const float x = 1.0f + 0x1p-12f;
    for (int count : {1, 2, 5, 7, 8, 9, 15, 16, 17, 23, 31, 33, 37, 40, 47}) {
        SCOPED_TRACE(count);
        std::vector<float> a = testSignal(2 * count, 7), b = testSignal(2 * count, 8);
        for (int k = 1; k < count; k += 2) {
            a[2 * k] = a[2 * k + 1] = b[2 * k] = x;
            b[2 * k + 1] = k % 4 == 1 ? x : -x;
            a[2 * k] *= float(1 + (k / 2) % 3);  // cancelling at other scales too
            b[2 * k + 1] *= float(1 + (k / 2) % 3);
        }
        std::vector<float> want(2 * count);
        for (int k = 0; k < count; ++k) {
            const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
            want[2 * k] = std::fma(ar, br, -rounded(ai, bi));
            want[2 * k + 1] = std::fma(ar, bi, rounded(ai, br));
        }
        std::vector<float> got(2 * count);
        ASSERT_EQ(v().complexMul(a.data(), b.data(), got.data(), count), STATUS_OK);
        EXPECT_EQ(got, want);
        std::vector<float> inA = a, inB = b;
        ASSERT_EQ(v().complexMul(inA.data(), b.data(), inA.data(), count), STATUS_OK);
        EXPECT_EQ(inA, want);
        ASSERT_EQ(v().complexMulInPlace(a.data(), inB.data(), count), STATUS_OK);
        EXPECT_EQ(inB, want);
        if (count >= 2) {
            // (x, x) (x, x): real part x^2 - round(x^2), exactly.
            EXPECT_EQ(got[2], 0x1p-24f);
        }
    }
}

// ---- fills ------------------------------------------------------------------------

// The largest-cache query handed to the fills through their seam: answers
// with the status and size set here and counts its calls.
struct FakeCache {
    static inline int status = STATUS_OK, bytes = 0, calls = 0;
    static int query(int* b) {
        ++calls;
        *b = bytes;
        return status;
    }
};

bool allBytes(const unsigned char* p, std::size_t n, unsigned char v) {
    return std::all_of(p, p + n, [v](unsigned char c) { return c == v; });
}

// The engine's own limits: 2 MiB before a byte fill asks for the cache, vector
// zero stores up to 2 MiB, string-store pieces of 1 GiB.
TEST_P(AnyLen, FillLimitsOfTheEngine) {
    const AnyLenFillLimits l = v().fillLimits();
    EXPECT_EQ(l.streamingFrom, 0x200000);
    EXPECT_EQ(l.vectorZeroUpTo, 0x200000);
    EXPECT_EQ(l.zeroPiece, std::int64_t(1) << 30);
    EXPECT_EQ(l.cacheBytes, &largestCacheBytes);
}

// The checked byte fill, with the engine's thresholds (around 2 MiB) and with
// lowered ones (4 KiB): a null destination and counts below 1 are refused
// before anything is written or the cache is asked; every other count fills
// exactly [dst, dst + count) with the value's low byte at every alignment.
// Above the threshold it asks for the largest cache once and streams past the
// caches where the fill is larger, else (cache unknown, reported as 0, or not
// smaller than the fill) stores as below the threshold: the same bytes on
// every path.  The unchecked streaming fill takes the same paths for any
// count above 0.
TEST_P(AnyLen, ByteFillsThroughTheSeam) {
    AnyLenFillLimits engine = v().fillLimits();
    engine.cacheBytes = &FakeCache::query;
    const AnyLenFillLimits lowered{4096, 4096, 4160, &FakeCache::query};
    struct Cache {
        int status, bytes;
        const char* what;
    };
    const Cache caches[] = {{STATUS_CACHE_UNKNOWN, 0, "unknown"},
                            {STATUS_OK, 0, "zero"},
                            {STATUS_OK, 1 << 23, "larger"},
                            {STATUS_OK, 5000, "smaller"}};
    struct Run {
        const AnyLenFillLimits* limits;
        std::vector<int> counts;
    };
    const Run runs[] = {{&lowered, {1, 2, 31, 63, 64, 65, 255, 300, 4095, 4096, 4097, 5000, 5001, 9000, 20000}},
                        {&engine, {0x200000, 0x200001, 0x200000 + 4097}}};
    for (const Run& run : runs) {
        for (const Cache& c : caches) {
            FakeCache::status = c.status;
            FakeCache::bytes = c.bytes == 5000 && run.limits == &engine ? 0x200001 - 1 : c.bytes;
            for (int count : run.counts) {
                for (std::size_t off : {0, 5, 63}) {
                    SCOPED_TRACE(::testing::Message() << "count " << count << " +" << off << " cache " << c.what);
                    const bool asks = count > run.limits->streamingFrom;
                    GuardedBlock a(count, off), b(count, off);
                    FakeCache::calls = 0;
                    ASSERT_EQ(v().fillBytes(0x15A, a.data(), count, *run.limits), STATUS_OK);
                    EXPECT_EQ(FakeCache::calls, asks ? 1 : 0);
                    EXPECT_TRUE(allBytes(a.data(), std::size_t(count), 0x5A));
                    EXPECT_EQ(a.firstTouchedGuard(), -1);
                    FakeCache::calls = 0;
                    EXPECT_EQ(v().fillStreaming(0x3C, b.data(), count, *run.limits), b.data());
                    EXPECT_EQ(FakeCache::calls, asks ? 1 : 0);
                    EXPECT_TRUE(allBytes(b.data(), std::size_t(count), 0x3C));
                    EXPECT_EQ(b.firstTouchedGuard(), -1);
                }
            }
        }
    }
    FakeCache::calls = 0;
    GuardedBlock g(64, 0);
    EXPECT_EQ(v().fillBytes(7, nullptr, 10, lowered), STATUS_NULL_POINTER);
    EXPECT_EQ(v().fillBytes(7, g.data(), 0, lowered), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().fillBytes(7, g.data(), -5000, lowered), STATUS_BAD_LENGTH);
    EXPECT_TRUE(allBytes(g.data(), 64, GuardedBlock::kPattern));
    EXPECT_EQ(FakeCache::calls, 0);
}

// Complex zeros, with the engine's limits (vector stores up to 2 MiB, the
// string store above) and with lowered ones (vector stores up to 4 KiB, the
// string store in pieces of 4160 bytes): exactly 2 count floats of +0 at every
// float alignment, nothing else; a null destination and counts below 1 are
// refused before anything is written.
TEST_P(AnyLen, ComplexZerosThroughTheSeam) {
    const AnyLenFillLimits engine = v().fillLimits();
    const AnyLenFillLimits lowered{4096, 4096, 4160, &FakeCache::query};
    struct Run {
        const AnyLenFillLimits* limits;
        std::vector<int> counts;
    };
    const Run runs[] = {{&lowered, {1, 3, 8, 511, 512, 513, 1000, 1040, 1041, 2000}}, {&engine, {262144, 262145}}};
    for (const Run& run : runs) {
        for (int count : run.counts) {
            for (std::size_t off : {0, 4, 36}) {
                SCOPED_TRACE(::testing::Message() << "count " << count << " +" << off);
                const std::size_t bytes = 8 * std::size_t(count);
                GuardedBlock a(bytes, off);
                ASSERT_EQ(v().zeroComplex(reinterpret_cast<float*>(a.data()), count, *run.limits), STATUS_OK);
                EXPECT_TRUE(allBytes(a.data(), bytes, 0));
                EXPECT_EQ(a.firstTouchedGuard(), -1);
            }
        }
    }
    GuardedBlock g(64, 0);
    auto* f = reinterpret_cast<float*>(g.data());
    EXPECT_EQ(v().zeroComplex(nullptr, 3, lowered), STATUS_NULL_POINTER);
    EXPECT_EQ(v().zeroComplex(f, 0, lowered), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().zeroComplex(f, -1, engine), STATUS_BAD_LENGTH);
    EXPECT_TRUE(allBytes(g.data(), 64, GuardedBlock::kPattern));
}

// ---- argument checks -----------------------------------------------------------

TEST_P(AnyLen, EntriesChecksInTheirOrder) {
    Plan p(v(), false, 100, FLAG_NO_SCALE);  // 50 = 2 * 5 * 5: factor plan, needs work
    ASSERT_EQ(p.status, STATUS_OK);
    std::vector<float> x(102, 1.0f), y(102, 5.0f);
    unsigned char* work = p.work->data();
    for (Layout l : {PERM, PACKED, HALF}) {
        for (RealEntry e : {forwardEntry(v(), l), inverseEntry(v(), l)}) {
            EXPECT_EQ(e(x.data(), y.data(), nullptr, work), STATUS_NULL_POINTER);
            AnyLenRealPlan copy;
            std::memcpy(&copy, p.real(), sizeof copy);
            copy.kind = KIND_ANYLEN_COMPLEX;
            EXPECT_EQ(e(x.data(), y.data(), &copy, work), STATUS_WRONG_KIND);
            copy.kind = KIND_ANYLEN_REAL;
            copy.workBytes = 0;  // a method that needs work: refused before the pointers
            EXPECT_EQ(e(nullptr, y.data(), &copy, work), STATUS_NO_WORK_AREA);
            EXPECT_EQ(e(nullptr, y.data(), p.real(), work), STATUS_NULL_POINTER);
            EXPECT_EQ(e(x.data(), nullptr, p.real(), work), STATUS_NULL_POINTER);
            EXPECT_EQ(e(x.data(), y.data(), p.real(), nullptr), STATUS_NULL_POINTER);
        }
    }
    EXPECT_EQ(y, std::vector<float>(102, 5.0f));  // nothing written
    // Even lengths up to 30 never need the work buffer.
    Plan small(v(), false, 30, FLAG_NO_SCALE);
    ASSERT_EQ(small.status, STATUS_OK);
    EXPECT_EQ(small.rec()->workBytes, 0);
    EXPECT_EQ(v().fwdPerm(x.data(), y.data(), small.real(), nullptr), STATUS_OK);

    Plan c(v(), true, 17, FLAG_NO_SCALE);
    ASSERT_EQ(c.status, STATUS_OK);
    AnyLenComplexPlan cc;
    std::memcpy(&cc, c.cplx(), sizeof cc);
    cc.workBytes = 0;
    EXPECT_EQ(v().complexFwd(x.data(), y.data(), &cc, nullptr), STATUS_NO_WORK_AREA);
    EXPECT_EQ(v().complexInv(x.data(), y.data(), nullptr, nullptr), STATUS_NULL_POINTER);
    EXPECT_EQ(v().complexFwd(x.data(), y.data(), reinterpret_cast<const AnyLenComplexPlan*>(p.rec()), work),
              STATUS_WRONG_KIND);
}

TEST_P(AnyLen, RealLengthsOneAndTwoInEveryLayout) {
    Plan one(v(), false, 1, FLAG_SCALE_FWD);
    ASSERT_EQ(one.status, STATUS_OK);
    float x[4] = {3.0f, 0, 0, 0}, y[4] = {9, 9, 9, 9};
    ASSERT_EQ(v().fwdHalf(x, y, one.real(), nullptr), STATUS_OK);
    EXPECT_EQ(y[0], 3.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_EQ(y[2], 9.0f);
    Plan two(v(), false, 2, FLAG_NO_SCALE);
    ASSERT_EQ(two.status, STATUS_OK);
    float u[2] = {1.0f, 4.0f}, y2[4] = {9, 9, 9, 9};
    ASSERT_EQ(v().fwdPerm(u, y2, two.real(), nullptr), STATUS_OK);
    EXPECT_EQ(y2[0], 5.0f);
    EXPECT_EQ(y2[1], -3.0f);
    ASSERT_EQ(v().fwdPacked(u, y2, two.real(), nullptr), STATUS_OK);
    EXPECT_EQ(y2[0], 5.0f);
    EXPECT_EQ(y2[1], -3.0f);
    ASSERT_EQ(v().fwdHalf(u, y2, two.real(), nullptr), STATUS_OK);
    EXPECT_EQ(std::vector<float>(y2, y2 + 4), (std::vector<float>{5.0f, 0.0f, -3.0f, 0.0f}));
}

// ---- through the descriptor ----------------------------------------------------

TEST_P(AnyLen, DescriptorCommitAndComputeLengthsThatAreNotPowersOfTwo) {
    // one length per method: codelet, direct, prime factor, odd chirp, split
    // with codelet, split with direct, mixed radix, split with chirp.
    for (int n : {15, 17, 21, 53, 18, 34, 100, 106, 1000, 1323, 4410, 1021}) {
        const std::vector<cd> ref = realReference(n);
        const std::vector<float> x = testSignal(n, n);
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " flag " << flag);
            const double fs = fwdScaleOf(flag, n), bs = invScaleOf(flag, n);
            const std::int64_t length = n;
            std::int64_t specBytes = 0, initBytes = 0, workBytes = 0;
            ASSERT_EQ(v().descGetSize(&length, 0, fs, bs, &specBytes, &initBytes, &workBytes), ENGINE_OK);
            GuardedBlock spec(specBytes + 64, 0), init(initBytes + 64, 0), work(workBytes + 64, 0);
            unsigned char* start = spec.data() + ((64 - reinterpret_cast<std::uintptr_t>(spec.data()) % 64) % 64);
            ASSERT_EQ(v().descSetupReal1D(&length, 0, start, init.data()), ENGINE_OK);
            auto* d = reinterpret_cast<DftDescriptor*>(start);
            d->forwardScale = fs;
            d->backwardScale = bs;
            ASSERT_EQ(d->accessors->commit(d), ENGINE_OK);
            const DftComputeSlots* slots = d->computeSlots;
            ASSERT_NE(slots, nullptr);
            EXPECT_EQ(slots->kind, KIND_COMPUTE_SLOTS);
            EXPECT_EQ(slots->pow2.fwdPerm, nullptr);
            EXPECT_EQ(slots->anyLen.fwdPerm, v().fwdPerm);
            ASSERT_NE(slots->anyLenPlan, nullptr);
            EXPECT_EQ(reinterpret_cast<const AnyLenPlanRecord*>(slots->anyLenPlan)->kind, KIND_ANYLEN_REAL);
            std::vector<cd> scaled(n / 2 + 1);
            for (int k = 0; k <= n / 2; ++k) scaled[k] = ref[k] * fs;
            for (Layout l : {PERM, PACKED, HALF}) {
                const std::int64_t format = l == PERM ? STORAGE_PERM : l == PACKED ? STORAGE_PACKED : STORAGE_HALF_SPECTRUM;
                std::vector<float> out(layoutFloats(l, n));
                ASSERT_EQ(d->computeFwd(d, x.data(), out.data(), &format, nullptr, work.data()), ENGINE_OK);
                EXPECT_LE(relRms(unpack(out.data(), n, l), scaled), errorBound(n)) << layoutName(l);
                std::vector<float> back(n);
                ASSERT_EQ(d->computeBwd(d, out.data(), back.data(), &format, nullptr, work.data()), ENGINE_OK);
                EXPECT_LE(relRms(back.data(), x, double(n) * fs * bs), 2 * errorBound(n)) << layoutName(l);
            }
            EXPECT_EQ(spec.firstTouchedGuard(), -1);
            EXPECT_EQ(init.firstTouchedGuard(), -1);
            EXPECT_EQ(work.firstTouchedGuard(), -1);
        }
    }
}

// Lengths outside 1 .. the longest the variant builds (2^29 points for AVX2,
// 2^27 for the 512-bit variants) are refused by the size query, the set-up and
// the commit with the status of a length the plans refuse, and nothing is
// written: the 64-bit length is never cut to its low 32 bits (2^32 + 5 or
// -2^32 + 5 would build a plan of 5 points, 0 and 2^32 one of 1 point).  A
// refused commit installs no compute operation.
TEST_P(AnyLen, DescriptorLengthsOutsideTheEnginesAreRefused) {
    const std::int64_t longest = std::int64_t(1) << (v().wideRules ? 27 : 29);
    const std::int64_t k32 = std::int64_t(1) << 32;
    const struct {
        std::int64_t length;
        bool accepted;
    } cases[] = {{0, false},     {1, true},           {longest, true},         {longest + 1, false},
                 {k32 / 2, false}, {k32, false},       {k32 + 5, false},        {std::int64_t(1) << 40, false},
                 {-1, false},    {-k32 + 5, false},   {INT64_MIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length);
        const std::int64_t length = c.length;
        std::int64_t specBytes = -7, initBytes = -7, workBytes = -7;
        const int query = v().descGetSize(&length, 0, 1.0, 1.0, &specBytes, &initBytes, &workBytes);
        // The set-up writes the descriptor and its context, no plan.
        constexpr std::size_t kSetupBytes = 8192;
        GuardedBlock mem(kSetupBytes, 0), init(64, 0);
        const int setup = v().descSetupReal1D(&length, 0, mem.data(), init.data());
        if (!c.accepted) {
            EXPECT_EQ(query, ENGINE_LIBRARY_ERROR);
            EXPECT_EQ(specBytes, -7);
            EXPECT_EQ(initBytes, -7);
            EXPECT_EQ(workBytes, -7);
            EXPECT_EQ(setup, ENGINE_LIBRARY_ERROR);
            const std::vector<unsigned char> untouched(kSetupBytes, GuardedBlock::kPattern);
            EXPECT_EQ(std::memcmp(mem.data(), untouched.data(), kSetupBytes), 0);
            EXPECT_EQ(std::memcmp(init.data(), untouched.data(), 64), 0);

            // A descriptor set up for 15 points with the length then changed:
            // the commit refuses it before carving anything.
            const std::int64_t fifteen = 15;
            GuardedBlock spec(kSetupBytes + 64 * 1024, 0), init15(64 * 1024, 0);
            ASSERT_EQ(v().descSetupReal1D(&fifteen, 0, spec.data(), init15.data()), ENGINE_OK);
            auto* d = reinterpret_cast<DftDescriptor*>(spec.data());
            d->dims.triples[0].length = c.length;
            auto* slots = reinterpret_cast<unsigned char*>(d->context->spec->cursor);
            const std::size_t rest = spec.data() + kSetupBytes + 64 * 1024 - slots;
            const std::vector<unsigned char> before(slots, slots + rest);
            EXPECT_EQ(d->accessors->commit(d), ENGINE_LIBRARY_ERROR);
            EXPECT_EQ(std::memcmp(slots, before.data(), rest), 0) << "no compute slots or plan written";
            EXPECT_EQ(d->computeSlots, nullptr);
            EXPECT_EQ(d->computeFwd, nullptr);
            EXPECT_EQ(d->computeBwd, nullptr);
            EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);
            EXPECT_EQ(spec.firstTouchedGuard(), -1);
            continue;
        }
        EXPECT_EQ(query, ENGINE_OK);
        EXPECT_GT(specBytes, 0);
        EXPECT_EQ(setup, ENGINE_OK);
        EXPECT_EQ(reinterpret_cast<DftDescriptor*>(mem.data())->dims.triples[0].length, c.length);
        EXPECT_EQ(mem.firstTouchedGuard(), -1);
        if (c.length != 1) continue;  // the longest transform takes gigabytes: its plan is not built here
        GuardedBlock spec(specBytes + 64, 0), initMem(initBytes + 64, 0), work(workBytes + 64, 0);
        ASSERT_EQ(v().descSetupReal1D(&length, 0, spec.data(), initMem.data()), ENGINE_OK);
        auto* d = reinterpret_cast<DftDescriptor*>(spec.data());
        ASSERT_EQ(d->accessors->commit(d), ENGINE_OK);
        const std::int64_t format = STORAGE_PERM;
        const float x = 3.5f;
        float y = 0.0f, z = 0.0f;
        ASSERT_EQ(d->computeFwd(d, &x, &y, &format, nullptr, work.data()), ENGINE_OK);
        EXPECT_EQ(y, 3.5f);
        ASSERT_EQ(d->computeBwd(d, &y, &z, &format, nullptr, work.data()), ENGINE_OK);
        EXPECT_EQ(z, 3.5f);
        EXPECT_EQ(spec.firstTouchedGuard(), -1);
        EXPECT_EQ(work.firstTouchedGuard(), -1);
    }
}

// ---- results the engines share ----------------------------------------------------

bool sameFloats(const float* a, const float* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// The 512-bit engines build their root-derived tables (real split, direct,
// chirp) with the same double-precision sine and cosine as the AVX2 engine,
// and run the same direct DFTs and pointwise products: those give the AVX2
// engine's results bit for bit.
TEST_P(AnyLen, SharedTablesAndDirectDftsEqualTheAvx2Engines) {
    if (!v().wideRules) GTEST_SKIP() << "the reference itself";
    for (int n : {34, 38, 53, 106, 1000}) {
        SCOPED_TRACE(n);
        Plan mine(v(), false, n, FLAG_NO_SCALE), ref(kAvx2, false, n, FLAG_NO_SCALE);
        ASSERT_EQ(mine.status, STATUS_OK);
        ASSERT_EQ(ref.status, STATUS_OK);
        const AnyLenPlanRecord *a = mine.rec(), *b = ref.rec();
        const std::size_t quarter = 2 * ((n + 3) / 4);
        if (n % 2 == 0) {
            EXPECT_TRUE(sameFloats(a->splitFwdTwiddles, b->splitFwdTwiddles, quarter));
            EXPECT_TRUE(sameFloats(a->splitInvTwiddles, b->splitInvTwiddles, quarter));
        }
        const int m = n % 2 ? n : n / 2;
        ASSERT_EQ(a->directTable != nullptr, b->directTable != nullptr);
        if (a->directTable) {
            EXPECT_TRUE(sameFloats(a->directTable, b->directTable, 4 * m));  // roots and indices
        }
        ASSERT_EQ(a->chirp != nullptr, b->chirp != nullptr);
        if (a->chirp) {
            EXPECT_TRUE(sameFloats(a->chirp, b->chirp, 2 * m));
        }
    }
    // Direct DFTs: the unfactored complex lengths 17 to 47 and odd real lengths
    // 17 to 47, both directions, every flag.
    for (int n : {17, 19, 23, 29, 31, 37, 41, 43, 47}) {
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " flag " << flag);
            Plan mc(v(), true, n, flag), rc(kAvx2, true, n, flag), mr(v(), false, n, flag), rr(kAvx2, false, n, flag);
            ASSERT_NE(mc.rec()->directTable, nullptr);
            ASSERT_NE(mr.rec()->directTable, nullptr);
            const std::vector<float> x = testSignal(2 * n, n);
            for (bool inverse : {false, true}) {
                std::vector<float> got(2 * n), want(2 * n);
                const ComplexEntry e = inverse ? v().complexInv : v().complexFwd;
                const ComplexEntry f = inverse ? kAvx2.complexInv : kAvx2.complexFwd;
                ASSERT_EQ(e(x.data(), got.data(), mc.cplx(), mc.work->data()), STATUS_OK);
                ASSERT_EQ(f(x.data(), want.data(), rc.cplx(), rc.work->data()), STATUS_OK);
                EXPECT_TRUE(sameFloats(got.data(), want.data(), 2 * n)) << inverse;
                const RealEntry g = inverse ? v().invPerm : v().fwdPerm;
                const RealEntry h = inverse ? kAvx2.invPerm : kAvx2.fwdPerm;
                ASSERT_EQ(g(x.data(), got.data(), mr.real(), mr.work->data()), STATUS_OK);
                ASSERT_EQ(h(x.data(), want.data(), rr.real(), rr.work->data()), STATUS_OK);
                EXPECT_TRUE(sameFloats(got.data(), want.data(), n)) << inverse;
            }
        }
    }
    // The double-precision sine and cosine behind every table.
    for (double x : {0.0, -0.0, 1e-9, 0.5, 3.0, 1e4, 90111.5, 90112.0, 1e6, 1e9, 1e15, 1e300, -7.25}) {
        const double c = v().cosDouble(x), s = v().sinDouble(x), rc = kAvx2.cosDouble(x), rs = kAvx2.sinDouble(x);
        EXPECT_EQ(std::memcmp(&c, &rc, sizeof c), 0) << x;
        EXPECT_EQ(std::memcmp(&s, &rs, sizeof s), 0) << x;
    }
    const std::vector<float> a = testSignal(2 * 37, 5), b = testSignal(2 * 37, 6);
    std::vector<float> got(2 * 37), want(2 * 37);
    ASSERT_EQ(v().complexMul(a.data(), b.data(), got.data(), 37), STATUS_OK);
    ASSERT_EQ(kAvx2.complexMul(a.data(), b.data(), want.data(), 37), STATUS_OK);
    EXPECT_EQ(got, want);
}

// Odd real lengths with prime factor plans (level loops with even and odd
// deepest levels, the generic radices, recursion above 2000 points) give the
// AVX2 engine's results bit for bit, in both directions, in and out of place.
TEST_P(AnyLen, PrimeFactorTransformsEqualTheAvx2Engines) {
    if (!v().wideRules) GTEST_SKIP() << "the reference itself";
    for (int n : {21, 27, 45, 51, 105, 141, 289, 1323, 2187, 6627, 15015}) {
        SCOPED_TRACE(n);
        Plan mine(v(), false, n, FLAG_NO_SCALE), ref(kAvx2, false, n, FLAG_NO_SCALE);
        ASSERT_EQ(mine.rec()->oddRealFactorPlan, 1);
        const std::vector<float> x = testSignal(n, n);
        for (bool inverse : {false, true}) {
            for (bool inPlace : {false, true}) {
                std::vector<float> got = x, want = x, out(n), outRef(n);
                const RealEntry e = inverse ? v().invPerm : v().fwdPerm;
                const RealEntry f = inverse ? kAvx2.invPerm : kAvx2.fwdPerm;
                ASSERT_EQ(e(got.data(), inPlace ? got.data() : out.data(), mine.real(), mine.work->data()), STATUS_OK);
                ASSERT_EQ(f(want.data(), inPlace ? want.data() : outRef.data(), ref.real(), ref.work->data()),
                          STATUS_OK);
                EXPECT_EQ(inPlace ? got : out, inPlace ? want : outRef) << inverse << inPlace;
            }
        }
        EXPECT_TRUE(mine.guardsIntact());
    }
}

// The APX engine's real codelets of lengths 3, 4, 5 and 8 are those of the
// AVX-512 engine: the same results bit for bit, in every layout and direction.
TEST_P(AnyLen, ApxSharesTheAvx512RealCodelets) {
    if (!v().apxRules) GTEST_SKIP() << "the APX engine only";
    WIDETEST_REQUIRE_RUNS_HERE(kAvx512);
    for (int n : {3, 4, 5, 8}) {
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " flag " << flag);
            Plan mine(v(), false, n, flag), ref(kAvx512, false, n, flag);
            const std::vector<float> x = testSignal(n + 2, n);
            for (Layout l : {PERM, PACKED, HALF}) {
                for (bool inverse : {false, true}) {
                    std::vector<float> got(n + 2, 7.0f), want(n + 2, 7.0f);
                    const RealEntry e = inverse ? inverseEntry(v(), l) : forwardEntry(v(), l);
                    const RealEntry f = inverse ? inverseEntry(kAvx512, l) : forwardEntry(kAvx512, l);
                    ASSERT_EQ(e(x.data(), got.data(), mine.real(), nullptr), STATUS_OK);
                    ASSERT_EQ(f(x.data(), want.data(), ref.real(), nullptr), STATUS_OK);
                    EXPECT_EQ(got, want) << layoutName(l) << inverse;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, AnyLen, ::testing::Values(kAvx2, kAvx512, kApx), nameOf);

}  // namespace
