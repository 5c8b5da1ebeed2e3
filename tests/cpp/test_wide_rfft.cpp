// The wide variants' power-of-two real-FFT plans (AVX2, AVX-512, APX): each
// variant's size rule and tables, the six compute entries in the three
// spectrum layouts against the double-precision reference, their statuses and
// placements, and the public functions with the variant forced; the APX plan
// and results against the AVX-512 ones, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/dispatch.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/test_seam.h"
#include "core/wide_plans.h"
#include "fps/fps.h"
#include "ref_dft.h"
#include "rfft_reference.h"

namespace {

using fps::Pow2RealPlan;
namespace avx2 = fps::avx2;
namespace avx512 = fps::avx512;
namespace apx = fps::apx;

constexpr int kFlags[] = {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE};
constexpr double kEps = 5.9604645e-8;  // 2^-24
// Relative RMS error allowed at order m: a few roundings of single
// precision (the scale factor's among them), growing at most linearly in
// log2 N.
double errorBound(int m) { return kEps * (2.0 + 0.25 * m); }

std::int64_t ceil64(std::int64_t n) { return (n + 63) / 64 * 64; }

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A zero-filled, 64-byte aligned block of at least `bytes` bytes.
std::unique_ptr<unsigned char, FreeDeleter> block(std::int64_t bytes) {
    const std::size_t size = static_cast<std::size_t>(ceil64(bytes > 0 ? bytes : 64));
    auto* p = static_cast<unsigned char*>(std::aligned_alloc(64, size));
    std::memset(p, 0, size);
    return std::unique_ptr<unsigned char, FreeDeleter>(p);
}

// Spec, init and work bytes of real order m by the size rule of the plan.
struct Sizes {
    std::int64_t spec, init, work;
};

using Entry = int (*)(const float*, float*, const Pow2RealPlan*, unsigned char*);
enum class Layout { Perm, Packed, Half };
struct Entries {
    Layout layout;
    Entry fwd, inv;
};

// What the tests know of a variant: its plan operations and its size rule.
struct Variant {
    const char* name;
    int index;  // dispatch index
    int (*getSize)(int, int, int, int*, int*, int*);
    int (*init)(Pow2RealPlan**, int, int, int, unsigned char*, unsigned char*);
    Entries entries[3];
    Sizes (*sizes)(int m);
    int highestOrder;     // the highest order the plan builds
    int headerOnlyOrder;  // up to here the plan is its header alone
    int workFreeOrder;    // up to here no work area is recorded
};

// A plan built in blocks of exactly the queried sizes.
struct Plan {
    int spec = 0, init = 0, work = 0;
    std::unique_ptr<unsigned char, FreeDeleter> specMem, initMem, workMem;
    Pow2RealPlan* plan = nullptr;
    Plan(const Variant& v, int order, int flag) {
        EXPECT_EQ(v.getSize(order, flag, 0, &spec, &init, &work), STATUS_OK);
        specMem = block(spec);
        initMem = block(init);
        workMem = block(work);
        EXPECT_EQ(v.init(&plan, order, flag, 0, specMem.get(), init ? initMem.get() : nullptr), STATUS_OK);
    }
    unsigned char* workBuffer() const { return work ? workMem.get() : nullptr; }
};

// The large band's share: the recursion's leaf layout, level twiddles and
// index tables of complex order k.
std::int64_t largeSpec(int k, std::int64_t& work) {
    const int u = k <= 22 ? k - 4 : k <= 26 ? k - 8 : k - 12;
    std::int64_t large = 8 * (std::int64_t(1) << u) + 64 + 4 * (std::int64_t(1) << k) +
                         (std::int64_t(1) << (k - 10)) + 4160;
    if (k >= 27) large += 4 * (std::int64_t(1) << (k - 8));
    work = 8 * (std::int64_t(1) << u) + 64;
    return large;
}

Sizes avx512Sizes(int m) {
    const std::int64_t n = std::int64_t(1) << m;
    if (m <= 5) return {208, 0, 0};
    if (m <= 8) return {4 * n + 256, 0, 0};
    const std::int64_t init = m <= 10 ? 0 : n + 128;
    if (m <= 19) return {8 * n + n / 2 + 384, init, 4 * n + 64};
    std::int64_t work = 0;
    const std::int64_t large = largeSpec(m - 1, work);
    return {large + 4 * n + 256, init, work};
}

// The APX rule, written from its own band table: the large band holds the
// block bit-reversal table (N/2048 + 4160 bytes), the leaf layout (N/4 with 16
// leaves up to order 23, N/64 with 256 leaves above), the column twiddles (2N)
// and the real twiddles (4N + 256).
Sizes apxSizes(int m) {
    const std::int64_t n = std::int64_t(1) << m;
    if (m <= 5) return {208, 0, 0};
    if (m <= 8) return {4 * n + 256, 0, 0};
    const std::int64_t init = m <= 10 ? 0 : n + 128;
    if (m <= 19) return {8 * n + n / 2 + 384, init, 4 * n + 64};
    const std::int64_t leaf = m <= 23 ? n / 4 : n / 64;
    return {6 * n + leaf + n / 2048 + 4480, init, leaf + 64};
}

Sizes avx2Sizes(int m) {
    const std::int64_t n = std::int64_t(1) << m;
    if (m <= 4) return {208, 0, 0};
    if (m <= 7) return {4 * n + 256, 0, 0};
    const std::int64_t init = m <= 10 ? 0 : n + 128;
    if (m <= 18) return {8 * n + n / 2 + 384, init, 4 * n + 64};
    if (m == 19) return {4 * n + n / 2 + 18816, init, 4 * n + 64};
    std::int64_t work = 0;
    const std::int64_t large = largeSpec(m - 1, work);
    return {large + n / 256 + 16640, init, work};
}

const Variant kAvx2{"avx2", 1, avx2::pow2GetSize, avx2::pow2Init,
                    {{Layout::Perm, avx2::pow2FwdPerm, avx2::pow2InvPerm},
                     {Layout::Packed, avx2::pow2FwdPacked, avx2::pow2InvPacked},
                     {Layout::Half, avx2::pow2FwdHalfSpectrum, avx2::pow2InvHalfSpectrum}},
                    avx2Sizes, 29, 4, 7};
const Variant kAvx512{"avx512", 2, avx512::pow2GetSize, avx512::pow2Init,
                      {{Layout::Perm, avx512::pow2FwdPerm, avx512::pow2InvPerm},
                       {Layout::Packed, avx512::pow2FwdPacked, avx512::pow2InvPacked},
                       {Layout::Half, avx512::pow2FwdHalfSpectrum, avx512::pow2InvHalfSpectrum}},
                      avx512Sizes, 27, 5, 8};
const Variant kApx{"apx", 3, apx::pow2GetSize, apx::pow2Init,
                   {{Layout::Perm, apx::pow2FwdPerm, apx::pow2InvPerm},
                    {Layout::Packed, apx::pow2FwdPacked, apx::pow2InvPacked},
                    {Layout::Half, apx::pow2FwdHalfSpectrum, apx::pow2InvHalfSpectrum}},
                   apxSizes, 27, 5, 8};

class WideRfft : public ::testing::TestWithParam<const Variant*> {
protected:
    const Variant& v() const { return *GetParam(); }
    void SetUp() override {
        if (!fps::testing::variantRunsHere(v().index)) GTEST_SKIP() << "processor without " << v().name;
    }
};

class Avx2Rfft : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fps::testing::variantRunsHere(1)) GTEST_SKIP() << "processor without AVX2";
    }
};
class Avx512Rfft : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fps::testing::variantRunsHere(2)) GTEST_SKIP() << "processor without AVX-512";
    }
};
// The two 512-bit variants, which share their plan layout.
class Rfft512 : public WideRfft {};

// Each variant's size rule at a few orders worked out by hand.
TEST(WideRfftSizes, SpotValues) {
    struct Spot {
        Sizes (*rule)(int);
        int m;
        Sizes want;
    };
    const Spot spots[] = {
        {avx2Sizes, 0, {208, 0, 0}},        {avx2Sizes, 5, {384, 0, 0}},
        {avx2Sizes, 8, {2560, 0, 1088}},    {avx2Sizes, 11, {17792, 2176, 8256}},
        {avx512Sizes, 5, {208, 0, 0}},      {avx512Sizes, 6, {512, 0, 0}},
        {avx512Sizes, 8, {1280, 0, 0}},     {avx512Sizes, 9, {4736, 0, 2112}},
        {avx512Sizes, 10, {9088, 0, 4160}}, {avx512Sizes, 11, {17792, 2176, 8256}},
        {apxSizes, 5, {208, 0, 0}},         {apxSizes, 6, {512, 0, 0}},
        {apxSizes, 10, {9088, 0, 4160}},    {apxSizes, 11, {17792, 2176, 8256}},
        {apxSizes, 19, {4456832, 524416, 2097216}},
        {apxSizes, 20, {6558592, 1048704, 262208}},
        {apxSizes, 27, {807473536, 134217856, 2097216}},
    };
    for (const Spot& s : spots) {
        const Sizes e = s.rule(s.m);
        EXPECT_EQ(e.spec, s.want.spec) << s.m;
        EXPECT_EQ(e.init, s.want.init) << s.m;
        EXPECT_EQ(e.work, s.want.work) << s.m;
    }
    // The APX rule and the AVX-512 one agree at every order.
    for (int m = 0; m <= 27; ++m) {
        EXPECT_EQ(apxSizes(m).spec, avx512Sizes(m).spec) << m;
        EXPECT_EQ(apxSizes(m).init, avx512Sizes(m).init) << m;
        EXPECT_EQ(apxSizes(m).work, avx512Sizes(m).work) << m;
    }
}

TEST_P(WideRfft, SizeRuleForEveryOrder) {
    for (int m = 0; m <= v().highestOrder; ++m) {
        for (int flag : kFlags) {
            int s = -1, i = -1, w = -1;
            ASSERT_EQ(v().getSize(m, flag, 0, &s, &i, &w), STATUS_OK) << m;
            const Sizes e = v().sizes(m);
            EXPECT_EQ(s, e.spec) << m;
            EXPECT_EQ(i, e.init) << m;
            EXPECT_EQ(w, e.work) << m;
        }
    }
    // Statuses, in their order of precedence; nothing is written on failure.
    struct Case {
        int order, flag;
        bool nullOutput;
        int status;
    };
    const Case cases[] = {
        {31, 2, true, STATUS_BAD_ORDER}, {-1, 2, false, STATUS_BAD_ORDER}, {30, 2, true, STATUS_NULL_POINTER},
        {30, 3, false, STATUS_BAD_FLAG}, {30, 2, false, STATUS_BAD_ORDER},  {12, 3, false, STATUS_BAD_FLAG},
        {12, 0, false, STATUS_BAD_FLAG},
        {v().highestOrder + 1, 2, false, STATUS_BAD_ORDER}, {v().highestOrder + 1, 2, true, STATUS_NULL_POINTER},
    };
    for (const Case& c : cases) {
        int s = -7, i = -7, w = -7;
        EXPECT_EQ(v().getSize(c.order, c.flag, 0, &s, c.nullOutput ? nullptr : &i, &w), c.status)
            << c.order << " " << c.flag;
        EXPECT_EQ(s, -7);
        EXPECT_EQ(w, -7);
    }
}

// The tables behind the header: where they start and what they hold.
// The eight-lane tables' lane of pair p (and the pair of lane p: bits 1 and 2
// exchanged, its own inverse).
constexpr std::int64_t pairLane8(std::int64_t p) { return (p & 1) | ((p & 2) << 1) | ((p & 4) >> 1); }

TEST_F(Avx2Rfft, PlanTables) {
    const Variant& v = kAvx2;
    {
        Plan p(v, 5, FLAG_SCALE_INV);
        auto* base = reinterpret_cast<const unsigned char*>(p.plan);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.plan->fwdRealTwiddles) - base, 192);
        EXPECT_EQ(p.plan->workBytes, 0);
        // Pairs in the order t(2), t(1), t(4), t(3), ...; t(8) = (0, 0).
        const float* t = p.plan->fwdRealTwiddles;
        EXPECT_EQ(t[0], 0.5f * fps::quarterSineTable[192]);  // 0.5 cos(pi/8)
        EXPECT_EQ(t[1], float(0.5 - 0.5 * double(fps::quarterSineTable[64])));
        EXPECT_EQ(t[12], 0.0f);
        EXPECT_EQ(t[13], 0.0f);
        const float* w = p.plan->invRealTwiddles;
        EXPECT_EQ(w[2], fps::quarterSineTable[224]);  // w(1) = (cos(2 pi/32), -sin(2 pi/32))
        EXPECT_EQ(w[3], -fps::quarterSineTable[32]);
    }
    {
        // Complex order 7: bit-reversal table 0, 32, 16, 48, ... and a final
        // 0; the radix layout right after it, 2^8 - 8 floats of twiddles.
        Plan p(v, 8, FLAG_SCALE_INV);
        const std::int32_t* b = p.plan->bitrevTable;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(b) - reinterpret_cast<const unsigned char*>(p.plan), 144);
        const std::int32_t head[] = {0, 32, 16, 48, 8, 40};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], head[i]);
        EXPECT_EQ(b[32], 0);
        const float* l = p.plan->radixTwiddles;
        // span-16 block: legs 1..3, four cosines then four negated sines
        for (int k = 1; k <= 3; ++k)
            for (int j = 0; j < 4; ++j) {
                const double a = 2 * M_PI * k * j / 16;
                EXPECT_NEAR(l[8 * (k - 1) + j], std::cos(a), 1e-7);
                EXPECT_NEAR(l[8 * (k - 1) + 4 + j], -std::sin(a), 1e-7);
            }
        EXPECT_TRUE(std::signbit(l[4]));  // -sin 0 is stored as -0.0
        // radix-8 span-128 block: groups of 8 positions, legs 1..7, position
        // j of a group in lane pairLane(j), as the split blocks of complex
        // orders 7 to 12 hold their positions
        for (int g = 0; g < 2; ++g)
            for (int k = 1; k <= 7; ++k)
                for (int j = 0; j < 8; ++j) {
                    const double a = 2 * M_PI * k * (8 * g + j) / 128;
                    EXPECT_NEAR(l[24 + 112 * g + 16 * (k - 1) + pairLane8(j)], std::cos(a), 1e-7);
                    EXPECT_NEAR(l[24 + 112 * g + 16 * (k - 1) + 8 + pairLane8(j)], -std::sin(a), 1e-7);
                }
    }
    {
        // A layout of an even order from 12 on begins with the layout of the
        // next smaller even order (the same sine table serves both), but for
        // the lane order: complex order 12 holds the groups of 8 positions
        // after the first pass's blocks (24 floats) in pairLane order,
        // complex order 14 in natural order.
        Plan small(v, 13, FLAG_SCALE_INV), large(v, 15, FLAG_SCALE_INV);
        const std::size_t floats = (std::size_t(2) << 12) - 8;
        const float* a = small.plan->radixTwiddles;
        const float* b = large.plan->radixTwiddles;
        for (std::size_t i = 0; i < floats; ++i) {
            const std::size_t j = i < 24 ? i : i - i % 8 + pairLane8(i % 8);
            EXPECT_NEAR(a[j], b[i], 1e-7) << i;
        }
    }
    {
        // Every index k = 1 .. N/4 of the real twiddles where the pass loads
        // it.  The forwards of orders 8 to 16 run their post-pass on split
        // blocks: block j of their table holds the first parts of the
        // twiddles of k = 8 j + 8, .., 8 j + 1 (descending), then their second
        // parts; at orders 8 to 13, whose split blocks hold their positions
        // in pairLane order, k = 8 j + 8 - pairLane(l) in lane l.  The inverses of orders 8 to 13, whose pre-pass is always a
        // pass of its own into the rows of the span-16 first pass, hold the
        // twiddles in that pass's steps: with S = N/16 and g = S/2, the step
        // of block s and offset j (a multiple of 4 below g) is block
        // s g/4 + j/4, whose lane l holds the first part of k = S s + j + 1 +
        // off(7 - pairLane(l)) (off = 0 1 2 3 g g+1 g+2 g+3, pairLane
        // exchanging bits 1 and 2 of l), then the second parts; at orders 12
        // and 13 the first part is the quotient of the twiddle's real part by
        // its imaginary part (RowLanesTangent), and the forward's second part
        // the quotient of 0.5 - 0.5 sin by 0.5 cos (DescendingPairLanesTangent).
        // The inverses of orders
        // 14 to 16, whose pre-pass runs in the eight-point gather, hold k =
        // 8 j + pairLane(l) in lane l of block j, the last k in the place of
        // k = 0, then the second parts.  The tables of the real passes in
        // registers (orders 6 and 7) keep the swapped pairs (k at pair
        // (k - 1) xor 1).
        enum class Layout {
            SwappedPairs,
            Descending,
            DescendingPairLanes,
            DescendingPairLanesTangent,
            RowLanes,
            RowLanesTangent,
            Folded
        };
        struct Case {
            int order;
            bool forward;
            Layout layout;
        };
        const Case cases[] = {{8, true, Layout::DescendingPairLanes},    {8, false, Layout::RowLanes},
                              {9, false, Layout::RowLanes},     {10, true, Layout::DescendingPairLanes},
                              {10, false, Layout::RowLanes},    {11, false, Layout::RowLanes},
                              {12, false, Layout::RowLanesTangent}, {12, true, Layout::DescendingPairLanesTangent},
                              {13, true, Layout::DescendingPairLanesTangent},
                              {13, false, Layout::RowLanesTangent}, {14, true, Layout::Descending},
                              {14, false, Layout::Folded},      {15, false, Layout::Folded},
                              {16, true, Layout::Descending},   {16, false, Layout::Folded},
                              {7, true, Layout::SwappedPairs},  {7, false, Layout::SwappedPairs}};
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "order " << c.order << (c.forward ? " forward" : " inverse"));
            Plan p(v, c.order, FLAG_SCALE_INV);
            const float* t = c.forward ? p.plan->fwdRealTwiddles : p.plan->invRealTwiddles;
            const double a1 = 2 * M_PI / double(std::int64_t(1) << c.order);
            for (std::int64_t k = 1; k <= std::int64_t(1) << (c.order - 2); ++k) {
                const std::int64_t j = (k - 1) / 8, i = (k - 1) % 8;
                const float* first = t + 2 * ((k - 1) ^ 1);
                int apart = 1;
                if (c.layout == Layout::Descending || c.layout == Layout::DescendingPairLanes ||
                    c.layout == Layout::DescendingPairLanesTangent) {
                    first = t + 16 * j + (c.layout == Layout::Descending ? 7 - i : pairLane8(7 - i));
                    apart = 8;
                } else if (c.layout == Layout::RowLanes || c.layout == Layout::RowLanesTangent) {
                    const std::int64_t S = std::int64_t(1) << (c.order - 4), g = S / 2;
                    const std::int64_t s = (k - 1) / S, r = (k - 1) % S, half = r / g, o = (r % g) % 4;
                    const std::int64_t pair = o + 4 * half;
                    first = t + 16 * (s * (g / 4) + (r % g) / 4) + pairLane8(7 - pair);
                    apart = 8;
                } else if (c.layout == Layout::Folded) {
                    const std::int64_t last = std::int64_t(1) << (c.order - 2), point = k % 8;
                    first = t + 16 * (k % last / 8) + pairLane8(point);
                    apart = 8;
                }
                const double cs = std::cos(k * a1), sn = std::sin(k * a1);
                const double real = c.layout == Layout::RowLanesTangent ? double(first[0]) * first[apart] : first[0];
                ASSERT_NEAR(real, c.forward ? 0.5 * cs : cs, 1e-7) << k;
                const double second = c.layout == Layout::DescendingPairLanesTangent ? double(first[0]) * first[apart]
                                                                                        : first[apart];
                ASSERT_NEAR(second, c.forward ? 0.5 - 0.5 * sn : -sn, 1e-7) << k;
            }
        }
    }
    for (int m : {17, 18}) {
        // Orders 17 and 18: the complex part is the radix layout, the real
        // twiddles are two-level (1024 fine and N/4096 coarse pairs), though
        // the size query counts plain tables there.
        // The forward's split post-pass reads the fine entries of r = 1 ..
        // 1024 in descending blocks (block j: the first parts of r = 8 j + 8,
        // .., 8 j + 1, then their second parts); the inverse's lie as the
        // plain inverse table of orders 14 to 16 does, for the eight-point
        // gather: lane l of block j holds r = 8 j + pairLane(l), r = 1024 in
        // the place of r = 0, then the second parts; at order 18, whose
        // out-of-place inverse runs the recursion, in swapped pairs (r at
        // pair (r - 1) xor 1) as order 19's.
        SCOPED_TRACE(::testing::Message() << "order " << m);
        Plan p(v, m, FLAG_SCALE_INV);
        const float* t = p.plan->fwdRealTwiddles;
        const float* w = p.plan->invRealTwiddles;
        const std::int64_t coarse = std::int64_t(1) << (m - 12);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(w) - reinterpret_cast<const unsigned char*>(t),
                  8192 + 8 * coarse);
        const double a1 = 2 * M_PI / double(std::int64_t(1) << m);
        for (std::int64_t r = 1; r <= 1024; ++r) {
            const float* fwd = t + 16 * ((r - 1) / 8) + (7 - (r - 1) % 8);
            const float* inv = m == 18 ? w + 2 * ((r - 1) ^ 1) : w + 16 * (r % 1024 / 8) + pairLane8(r % 8);
            const int invApart = m == 18 ? 1 : 8;
            ASSERT_NEAR(fwd[0], std::cos(r * a1), 1e-7) << r;
            ASSERT_NEAR(fwd[8], -std::sin(r * a1), 1e-7) << r;
            ASSERT_NEAR(inv[0], std::cos(r * a1), 1e-7) << r;
            ASSERT_NEAR(inv[invApart], -std::sin(r * a1), 1e-7) << r;
        }
        for (const float* table : {t, w})
            for (std::int64_t q = 0; q < coarse; ++q) {  // coarse entry q: 2 pi 1024 q / N
                ASSERT_NEAR(table[2048 + 2 * q], std::cos(1024 * q * a1), 1e-7) << q;
                ASSERT_NEAR(table[2049 + 2 * q], -std::sin(1024 * q * a1), 1e-7) << q;
            }
        EXPECT_EQ(t[2048], 1.0f);
        EXPECT_EQ(t[2049], 0.0f);
    }
    {
        // Order 19: the complex part is the recursion's, as order 20's (the
        // 2^(k-12) = 64 coarse index entries rev6(i) * 64, then the swap
        // table), and the real twiddles are two-level (1024 fine and 128
        // coarse pairs): the forward's fine entries in descending blocks, as
        // orders 17 and 18 lay them out for the split post-pass (the
        // recursion runs it with its last combining stage), the inverse's in
        // swapped pairs (r = 1 .. 1024 at pair (r - 1) xor 1), as the
        // recursion's gather reads them.
        Plan p(v, 19, FLAG_SCALE_INV);
        const std::int32_t* index = p.plan->bitrevTable;
        EXPECT_EQ(index[1], 32 * 64);
        EXPECT_EQ(index[2], 16 * 64);
        EXPECT_EQ(index[64], 4);
        EXPECT_EQ(index[65], 2048);
        EXPECT_GE(p.plan->workBytes, 65536);
        const float* t = p.plan->fwdRealTwiddles;
        const float* w = p.plan->invRealTwiddles;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(w) - reinterpret_cast<const unsigned char*>(t), 9216);
        const double a1 = 2 * M_PI / 524288;
        for (std::int64_t r = 1; r <= 1024; ++r) {
            const float* fwd = t + 16 * ((r - 1) / 8) + (7 - (r - 1) % 8);
            const float* inv = w + 2 * ((r - 1) ^ 1);
            ASSERT_NEAR(fwd[0], std::cos(r * a1), 1e-7) << r;
            ASSERT_NEAR(fwd[8], -std::sin(r * a1), 1e-7) << r;
            ASSERT_NEAR(inv[0], std::cos(r * a1), 1e-7) << r;
            ASSERT_NEAR(inv[1], -std::sin(r * a1), 1e-7) << r;
        }
        EXPECT_EQ(t[2048], 1.0f);                 // coarse entry 0
        EXPECT_EQ(t[2049], 0.0f);
        EXPECT_NEAR(t[2050], std::cos(1024 * a1), 1e-7);
    }
    {
        // Order 20: index tables of the recursion; the swap table after the
        // 2^(k-12) coarse entries.
        Plan p(v, 20, FLAG_SCALE_INV);
        const std::int32_t* coarse = p.plan->bitrevTable;
        EXPECT_EQ(coarse[0], 0);
        EXPECT_EQ(coarse[1], 64 * 64);
        const std::int32_t* swap = coarse + 128;
        EXPECT_EQ(swap[0], 4);
        EXPECT_EQ(swap[1], 2048);
        EXPECT_EQ(swap[2], 8);
        EXPECT_EQ(swap[3], 1024);
        EXPECT_EQ(swap[992], 0);
        EXPECT_EQ(swap[1023], 192);
        EXPECT_EQ(swap[993], 4092);
        EXPECT_EQ(swap[1024], 0);
        EXPECT_GE(p.plan->workBytes, 65536);
    }
}

// ---- the six entries -------------------------------------------------------

// Floats of a spectrum of n points (HalfSpectrum of one point: R(0), 0).
std::size_t floatsOf(Layout l, std::size_t n) { return l != Layout::Half ? n : n == 1 ? 2 : n + 2; }

// A Perm spectrum rearranged into another layout.
std::vector<double> fromPerm(const std::vector<double>& perm, Layout l) {
    const std::size_t n = perm.size();
    if (l == Layout::Perm) return perm;
    std::vector<double> out(floatsOf(l, n), 0.0);
    out[0] = perm[0];
    if (l == Layout::Packed) {
        for (std::size_t i = 2; i < n; ++i) out[i - 1] = perm[i];
        if (n > 1) out[n - 1] = perm[1];
    } else {
        for (std::size_t i = 2; i < n; ++i) out[i] = perm[i];
        if (n > 1) out[n] = perm[1];
    }
    return out;
}

using rfftref::Reference;
using rfftref::reference;

double scaleExponent(int flag, bool forward) {
    switch (flag) {
        case FLAG_SCALE_FWD: return forward ? 1.0 : 0.0;
        case FLAG_SCALE_INV: return forward ? 0.0 : 1.0;
        case FLAG_SCALE_SQRT: return 0.5;
        default: return 0.0;
    }
}

// Forward of the reference signal and inverse of the reference spectrum in
// every layout, against the double-precision results.
void checkLayouts(const Variant& v, int m, int flag) {
    SCOPED_TRACE(::testing::Message() << "order " << m << " flag " << flag);
    const Reference& ref = reference(m);
    const std::size_t n = ref.x.size();
    const double N = std::ldexp(1.0, m);
    Plan p(v, m, flag);
    ASSERT_NE(p.plan, nullptr);
    for (const Entries& e : v.entries) {
        const std::vector<double> want = fromPerm(ref.spectrum(), e.layout);
        std::vector<float> y(floatsOf(e.layout, n), 9.0f), z(n);
        ASSERT_EQ(e.fwd(ref.x.data(), y.data(), p.plan, p.workBuffer()), STATUS_OK);
        EXPECT_LE(refdft::relRms(y.data(), want, std::pow(N, -scaleExponent(flag, true))), errorBound(m));
        std::vector<float> spectrum(want.begin(), want.end());
        if (e.layout == Layout::Half) {  // the two zero places are not read
            spectrum[1] = 1e30f;
            if (n > 1) spectrum[n + 1] = -1e30f;
        }
        ASSERT_EQ(e.inv(spectrum.data(), z.data(), p.plan, p.workBuffer()), STATUS_OK);
        EXPECT_LE(refdft::relRms(z.data(), ref.xd, std::pow(N, 1.0 - scaleExponent(flag, false))), errorBound(m));
    }
}

TEST_P(WideRfft, LayoutsAgainstTheReference) {
    for (int m = 0; m <= 22; ++m)
        for (int flag : kFlags) checkLayouts(v(), m, flag);
    for (int m = 23; m <= 24; ++m)
        for (int flag : {FLAG_SCALE_INV, FLAG_SCALE_SQRT}) checkLayouts(v(), m, flag);
    if (!rfftref::largeFftTestsEnabled()) return;
    for (int m = 25; m <= v().highestOrder; ++m)
        for (int flag : kFlags) checkLayouts(v(), m, flag);
}

// In place, out of place and with source and destination off their vector
// alignment, every entry gives the same values, and writes nothing past its
// layout's length.
TEST_P(WideRfft, PlacementsGiveTheSameValues) {
    for (int m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 18, 19, 20, 21}) {
        SCOPED_TRACE(m);
        const Reference& ref = reference(m);
        const std::size_t n = ref.x.size();
        Plan p(v(), m, FLAG_SCALE_SQRT);
        for (const Entries& e : v().entries) {
            const std::size_t len = floatsOf(e.layout, n);
            std::vector<float> base(len);
            ASSERT_EQ(e.fwd(ref.x.data(), base.data(), p.plan, p.workBuffer()), STATUS_OK);
            std::vector<float> baseInv(n);
            ASSERT_EQ(e.inv(base.data(), baseInv.data(), p.plan, p.workBuffer()), STATUS_OK);
            for (std::size_t offset : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
                // in place, the buffer starting `offset` floats past a 64-byte boundary
                auto mem = block(4 * (len + 32));
                float* buf = reinterpret_cast<float*>(mem.get()) + offset;
                buf[len] = 7.0f;
                std::memcpy(buf, ref.x.data(), 4 * n);
                ASSERT_EQ(e.fwd(buf, buf, p.plan, p.workBuffer()), STATUS_OK);
                EXPECT_EQ(std::memcmp(buf, base.data(), 4 * len), 0) << offset;
                ASSERT_EQ(e.inv(buf, buf, p.plan, p.workBuffer()), STATUS_OK);
                EXPECT_EQ(std::memcmp(buf, baseInv.data(), 4 * n), 0) << offset;
                EXPECT_EQ(buf[len], 7.0f);
                // out of place, both off alignment
                auto src = block(4 * (len + 32)), dst = block(4 * (len + 32));
                float* s = reinterpret_cast<float*>(src.get()) + offset;
                float* d = reinterpret_cast<float*>(dst.get()) + 2 * offset;
                std::memcpy(s, ref.x.data(), 4 * n);
                d[len] = 7.0f;
                ASSERT_EQ(e.fwd(s, d, p.plan, p.workBuffer()), STATUS_OK);
                EXPECT_EQ(std::memcmp(d, base.data(), 4 * len), 0) << offset;
                EXPECT_EQ(std::memcmp(s, ref.x.data(), 4 * n), 0) << "the source is left as it was";
                ASSERT_EQ(e.inv(d, s, p.plan, p.workBuffer()), STATUS_OK);
                EXPECT_EQ(std::memcmp(s, baseInv.data(), 4 * n), 0) << offset;
                EXPECT_EQ(d[len], 7.0f);
            }
        }
    }
}

// Wherever the work area lies against the destination, on and off 64-byte
// boundaries, the inverse gives the same values and writes nothing past the
// work size the size query reported.
TEST_P(WideRfft, WorkAreaPlacementsGiveTheSameValues) {
    for (int m : {9, 11, 12, 13, 14}) {
        SCOPED_TRACE(m);
        const Reference& ref = reference(m);
        const std::size_t n = ref.x.size();
        Plan p(v(), m, FLAG_SCALE_INV);
        std::vector<float> spectrum(n), want(n);
        ASSERT_EQ(v().entries[0].fwd(ref.x.data(), spectrum.data(), p.plan, p.workBuffer()), STATUS_OK);
        ASSERT_EQ(v().entries[0].inv(spectrum.data(), want.data(), p.plan, p.workBuffer()), STATUS_OK);
        auto dstMem = block(4 * static_cast<int>(n) + 64);
        float* dst = reinterpret_cast<float*>(dstMem.get());
        for (int shift = 0; shift < 2048; shift += 136) {
            // the work area `shift` bytes past a 64-byte boundary (on and off it), with a
            // guard after it
            auto workMem = block(p.work + shift + 64);
            unsigned char* work = workMem.get() + shift;
            std::memset(work + p.work, 0x5a, 64);
            for (bool inPlace : {false, true}) {
                if (inPlace) std::memcpy(dst, spectrum.data(), 4 * n);
                ASSERT_EQ(v().entries[0].inv(inPlace ? dst : spectrum.data(), dst, p.plan, work), STATUS_OK);
                EXPECT_EQ(std::memcmp(dst, want.data(), 4 * n), 0) << shift << (inPlace ? " in place" : "");
            }
            EXPECT_EQ(std::count(work + p.work, work + p.work + 64, 0x5a), 64) << shift;
        }
    }
}

// The forward's scale under FLAG_SCALE_FWD, 1/N, is a power of two and
// changes no rounding: the scaled forward times N is the unscaled forward, bit
// for bit.  The two take different paths where the unscaled forward runs the
// radix kernel's last stage and the real pass in one sweep (the 512-bit plans,
// and the AVX2 plans at orders 12 to 18; the scaled one runs them apart), so
// this holds that sweep to the separate passes at every order of the radix
// kernel, out of place and in place.
TEST_P(WideRfft, ScaledForwardTimesNIsTheUnscaledForward) {
    for (int m = 7; m <= 19; ++m) {
        SCOPED_TRACE(m);
        const Reference& ref = reference(m);
        const std::size_t n = ref.x.size();
        const float N = std::ldexp(1.0f, m);
        Plan scaled(v(), m, FLAG_SCALE_FWD), plain(v(), m, FLAG_SCALE_INV);
        const Entry fwd = v().entries[0].fwd;  // Perm
        std::vector<float> a(n), b(n), c(ref.x.begin(), ref.x.end());
        ASSERT_EQ(fwd(ref.x.data(), a.data(), scaled.plan, scaled.workBuffer()), STATUS_OK);
        ASSERT_EQ(fwd(ref.x.data(), b.data(), plain.plan, plain.workBuffer()), STATUS_OK);
        ASSERT_EQ(fwd(c.data(), c.data(), plain.plan, plain.workBuffer()), STATUS_OK);
        int wrong = 0, wrongInPlace = 0;
        for (std::size_t i = 0; i < n; ++i) {
            wrong += !(a[i] * N == b[i]);
            wrongInPlace += !(c[i] == b[i]);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongInPlace, 0);
    }
}

// The entries check in a fixed order and write nothing when they refuse.
TEST_P(WideRfft, EntryStatusesInOrder) {
    Plan p(v(), 9, FLAG_SCALE_INV);
    Plan small(v(), v().workFreeOrder, FLAG_SCALE_INV);
    alignas(64) unsigned char sseKind[160] = {};
    reinterpret_cast<std::int32_t*>(sseKind)[0] = 7;
    const auto* wrongKind = reinterpret_cast<const Pow2RealPlan*>(sseKind);
    alignas(64) unsigned char noWork[160];
    std::memcpy(noWork, p.plan, 144);
    reinterpret_cast<Pow2RealPlan*>(noWork)->workBytes = 0;
    const auto* planWithoutWork = reinterpret_cast<const Pow2RealPlan*>(noWork);
    std::vector<float> src(512, 1.0f), dst(514, -3.0f);
    unsigned char* work = p.workBuffer();
    struct Case {
        const float* src;
        float* dst;
        const Pow2RealPlan* plan;
        unsigned char* work;
        int status;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, STATUS_NULL_POINTER},
        {nullptr, nullptr, wrongKind, nullptr, STATUS_WRONG_KIND},
        {nullptr, nullptr, planWithoutWork, nullptr, STATUS_NO_WORK_AREA},
        {nullptr, dst.data(), p.plan, nullptr, STATUS_NULL_POINTER},
        {src.data(), nullptr, p.plan, work, STATUS_NULL_POINTER},
        {src.data(), dst.data(), p.plan, nullptr, STATUS_NULL_POINTER},
    };
    for (const Entries& e : v().entries) {
        for (const Case& c : cases) {
            EXPECT_EQ(e.fwd(c.src, c.dst, c.plan, c.work), c.status);
            EXPECT_EQ(e.inv(c.src, c.dst, c.plan, c.work), c.status);
        }
        for (float v : dst) ASSERT_EQ(v, -3.0f);
        // Up to the work-free order no work area is recorded or needed.
        EXPECT_EQ(small.plan->workBytes, 0);
        EXPECT_EQ(e.fwd(src.data(), dst.data(), small.plan, nullptr), STATUS_OK);
        EXPECT_EQ(e.inv(dst.data(), dst.data(), small.plan, nullptr), STATUS_OK);
        std::fill(dst.begin(), dst.end(), -3.0f);
    }
}

// The initialiser's statuses, and a failed initialisation over memory that
// held a valid plan leaves a record every entry refuses.
TEST_P(WideRfft, InitialiserStatusesAndFailedReinitialisation) {
    Plan p(v(), 12, FLAG_SCALE_INV);
    Pow2RealPlan* out = nullptr;
    EXPECT_EQ(v().init(nullptr, 12, 2, 0, p.specMem.get(), p.initMem.get()), STATUS_NULL_POINTER);
    EXPECT_EQ(v().init(&out, v().highestOrder + 1, 2, 0, p.specMem.get(), p.initMem.get()), STATUS_BAD_ORDER);
    EXPECT_EQ(v().init(&out, 30, 2, 0, p.specMem.get(), p.initMem.get()), STATUS_BAD_ORDER);
    EXPECT_EQ(v().init(&out, -1, 2, 0, nullptr, nullptr), STATUS_BAD_ORDER);
    EXPECT_EQ(v().init(&out, 12, 2, 0, nullptr, p.initMem.get()), STATUS_NULL_POINTER);
    EXPECT_EQ(out, nullptr);
    std::vector<float> x(4096, 1.0f), y(4096, -3.0f);
    ASSERT_EQ(v().entries[0].fwd(x.data(), y.data(), p.plan, p.workBuffer()), STATUS_OK);
    struct Case {
        int flag;
        bool initBuffer;
        int status;
    };
    for (const Case& c : {Case{3, true, STATUS_BAD_FLAG}, Case{2, false, STATUS_NULL_POINTER}}) {
        EXPECT_EQ(v().init(&out, 12, c.flag, 0, p.specMem.get(), c.initBuffer ? p.initMem.get() : nullptr),
                  c.status);
        EXPECT_EQ(out, nullptr);
        std::fill(y.begin(), y.end(), -3.0f);
        for (const Entries& e : v().entries) {
            EXPECT_EQ(e.fwd(x.data(), y.data(), p.plan, p.workBuffer()), STATUS_WRONG_KIND);
            EXPECT_EQ(e.inv(x.data(), y.data(), p.plan, p.workBuffer()), STATUS_WRONG_KIND);
        }
        for (float v : y) ASSERT_EQ(v, -3.0f);
        // A successful initialisation makes the memory a plan again.
        ASSERT_EQ(v().init(&out, 12, 2, 0, p.specMem.get(), p.initMem.get()), STATUS_OK);
        EXPECT_EQ(out, p.plan);
        EXPECT_EQ(v().entries[0].fwd(x.data(), y.data(), p.plan, p.workBuffer()), STATUS_OK);
        out = nullptr;
    }
    // The lowest orders are a header alone.
    for (int m = 0; m <= v().headerOnlyOrder; ++m) {
        Plan h(v(), m, FLAG_NO_SCALE);
        EXPECT_EQ(h.plan->workBytes, 0);
        EXPECT_EQ(h.plan->scale, 0.0f);
        EXPECT_EQ(h.plan->fwdRealTwiddles, nullptr);
    }
}

// Through the public functions with the variant forced: a failed
// re-initialisation of a valid specification leaves one that the transforms
// refuse without writing.
TEST_P(WideRfft, PublicReinitialisationFailureWithVariantForced) {
    fps::testing::forceVariant(v().index);
    int s = 0, i = 0, w = 0;
    ASSERT_EQ(fpsFFTGetSize_R_32f(12, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &s, &i, &w), STATUS_OK);
    auto spec = block(s), init = block(i), work = block(w);
    FFTSpec_R_32f* handle = nullptr;
    ASSERT_EQ(fpsFFTInit_R_32f(&handle, 12, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.get(), init.get()), STATUS_OK);
    const Reference& ref = reference(12);
    std::vector<float> y(4096), z(4096, -3.0f);
    ASSERT_EQ(fpsFFTFwd_RToPerm_32f(ref.x.data(), y.data(), handle, work.get()), STATUS_OK);
    EXPECT_LE(refdft::relRms(y.data(), ref.spectrum()), errorBound(12));
    FFTSpec_R_32f* again = nullptr;
    EXPECT_NE(fpsFFTInit_R_32f(&again, 12, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.get(), nullptr), STATUS_OK);
    EXPECT_NE(fpsFFTFwd_RToPerm_32f(ref.x.data(), z.data(), handle, work.get()), STATUS_OK);
    EXPECT_NE(fpsFFTInv_PermToR_32f(y.data(), z.data(), handle, work.get()), STATUS_OK);
    for (float v : z) ASSERT_EQ(v, -3.0f);
    fps::testing::resetDispatch();
}

// The AVX-512 plan's tables: the real twiddles from order 6 at the first
// 64-byte boundary behind the header, the bit-reversal table from order 9
// directly behind it, and plain (not two-level) real twiddles at order 20.
TEST_P(Rfft512, PlanTables) {
    const Variant& v = this->v();
    {
        Plan p(v, 6, FLAG_SCALE_INV);
        auto* base = reinterpret_cast<const unsigned char*>(p.plan);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.plan->fwdRealTwiddles) - base, 192);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.plan->invRealTwiddles) - base, 192 + 128);
        EXPECT_EQ(p.plan->bitrevTable, nullptr);
        EXPECT_EQ(p.plan->workBytes, 0);
    }
    {
        Plan p(v, 9, FLAG_SCALE_INV);
        const std::int32_t* b = p.plan->bitrevTable;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(b) - reinterpret_cast<const unsigned char*>(p.plan), 144);
        const std::int32_t head[] = {0, 64, 32, 96, 16, 80};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], head[i]);
        EXPECT_EQ(b[64], 0);
        EXPECT_EQ(p.plan->workBytes, 2048);
    }
    {
        // Order 20: the forward table holds N/4 pairs (0.5 cos, 0.5 - 0.5 sin),
        // one for every index k (at pair (k - 1) xor 1, neighbours swapped).
        Plan p(v, 20, FLAG_SCALE_INV);
        const float* t = p.plan->fwdRealTwiddles;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.plan->invRealTwiddles) -
                      reinterpret_cast<const unsigned char*>(t),
                  std::int64_t(2) << 20);
        const double a1 = 2 * M_PI / 1048576;
        for (std::int64_t k : {1, 2, 1025, 200001, 262144}) {
            const std::int64_t e = (k - 1) ^ 1;
            EXPECT_NEAR(t[2 * e], 0.5 * std::cos(k * a1), 1e-7) << k;
            EXPECT_NEAR(t[2 * e + 1], 0.5 - 0.5 * std::sin(k * a1), 1e-7) << k;
        }
        EXPECT_GE(p.plan->workBytes, 65536);
    }
    {
        // Orders 9 to 17, whose real passes run on split blocks: the table
        // of such a pass holds the indices k = 16 j + 16, .., 16 j + 1 of
        // block j in descending order, their first parts, then their second
        // parts.  The inverse of order 13, whose pre-pass runs in the first
        // pass, holds k = 16 j + pairLane(l) in lane l of block j (pairLane:
        // the lane order of the pass' rows), the last k in the place of
        // k = 0.
        enum Layout { Split, Folded };
        struct Case {
            int order;
            bool forward;
            Layout layout;
        };
        const Case cases[] = {{9, true, Split},  {11, false, Split}, {12, true, Split},  {12, false, Split},
                              {13, true, Split}, {13, false, Folded}, {17, true, Split}, {17, false, Split}};
        // lane l of a row holds point pairLane(l) = bits 0, 2, 3, 1 of l
        int laneOfPoint[16] = {};
        for (int l = 0; l < 16; ++l) laneOfPoint[(l & 1) | ((l >> 2) << 1) | (((l >> 1) & 1) << 3)] = l;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "order " << c.order << (c.forward ? " forward" : " inverse"));
            Plan p(v, c.order, FLAG_SCALE_INV);
            const float* t = c.forward ? p.plan->fwdRealTwiddles : p.plan->invRealTwiddles;
            const double a1 = 2 * M_PI / double(std::int64_t(1) << c.order);
            const std::int64_t last = std::int64_t(1) << (c.order - 2);
            for (std::int64_t k = 1; k <= last; ++k) {
                const std::int64_t j = (k - 1) / 16, f = k % last / 16;
                const float* first = c.layout == Split ? t + 32 * j + (16 * j + 16 - k)
                                                       : t + 32 * f + laneOfPoint[k % 16];
                const float second = first[16];
                const double cs = std::cos(k * a1), sn = std::sin(k * a1);
                ASSERT_NEAR(*first, c.forward ? 0.5 * cs : cs, 1e-7) << k;
                ASSERT_NEAR(second, c.forward ? 0.5 - 0.5 * sn : -sn, 1e-7) << k;
            }
        }
    }
}

// The transforms of up to 16 points are the AVX2 variant's, bit for bit, in
// every layout and direction and with every flag, signed zeros included.
TEST_F(Avx512Rfft, SmallOrdersAreTheAvx2TransformsBitForBit) {
    if (!fps::testing::variantRunsHere(1)) GTEST_SKIP() << "processor without AVX2";
    std::mt19937 gen(5);
    refdft::UniformFloats d{-2.0f, 2.0f};
    for (int m = 0; m <= 4; ++m)
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "order " << m << " flag " << flag);
            Plan a(kAvx2, m, flag), b(kAvx512, m, flag);
            const std::size_t n = std::size_t(1) << m;
            for (int e = 0; e < 3; ++e) {
                const std::size_t len = floatsOf(kAvx2.entries[e].layout, n);
                for (int trial = 0; trial < 8; ++trial) {
                    std::vector<float> x(len + 2);
                    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i + trial) % 5 == 0 ? (trial & 1 ? -0.0f : 0.0f) : d(gen);
                    std::vector<float> ya(len + 2, 5.0f), yb(len + 2, 5.0f), za(n + 1, 5.0f), zb(n + 1, 5.0f);
                    ASSERT_EQ(kAvx2.entries[e].fwd(x.data(), ya.data(), a.plan, a.workBuffer()), STATUS_OK);
                    ASSERT_EQ(kAvx512.entries[e].fwd(x.data(), yb.data(), b.plan, b.workBuffer()), STATUS_OK);
                    EXPECT_EQ(std::memcmp(ya.data(), yb.data(), 4 * ya.size()), 0) << "forward, layout " << e;
                    ASSERT_EQ(kAvx2.entries[e].inv(x.data(), za.data(), a.plan, a.workBuffer()), STATUS_OK);
                    ASSERT_EQ(kAvx512.entries[e].inv(x.data(), zb.data(), b.plan, b.workBuffer()), STATUS_OK);
                    EXPECT_EQ(std::memcmp(za.data(), zb.data(), 4 * za.size()), 0) << "inverse, layout " << e;
                }
            }
        }
}

// Bins 0, 1, n/3 and n-1 of a forward complex DFT y of the n interleaved
// points x (times `scale`) against direct double-precision sums.
void expectSpotBins(const std::vector<float>& x, const std::vector<float>& y, double scale) {
    const std::int64_t n = static_cast<std::int64_t>(x.size() / 2);
    for (std::int64_t bin : {std::int64_t(0), std::int64_t(1), n / 3, n - 1}) {
        double re = 0, im = 0;
        for (std::int64_t j = 0; j < n; ++j) {
            const double th = -2.0 * M_PI * static_cast<double>((j * bin) % n) / static_cast<double>(n);
            re += x[2 * j] * std::cos(th) - x[2 * j + 1] * std::sin(th);
            im += x[2 * j] * std::sin(th) + x[2 * j + 1] * std::cos(th);
        }
        const double tol = 1e-4 * std::sqrt(static_cast<double>(n)) * scale;
        EXPECT_NEAR(y[2 * bin], re * scale, tol) << bin;
        EXPECT_NEAR(y[2 * bin + 1], im * scale, tol) << bin;
    }
}

// The radix kernel of real orders 18 and 19 (2^17 and 2^18 complex points) is
// the AVX2 kernel's: at order 18 the same twiddle layout and bit-reversal
// table, bit for bit, and the same values, forward out of place and inverse
// in place, from either variant's tables; at order 19, where the AVX2 plan
// runs the recursion and holds no radix tables, the same values from the
// AVX-512 plan's.
TEST_F(Avx512Rfft, RadixOrders18And19AreTheAvx2KernelBitForBit) {
    if (!fps::testing::variantRunsHere(1)) GTEST_SKIP() << "processor without AVX2";
    for (int m : {18, 19}) {
        SCOPED_TRACE(::testing::Message() << "order " << m);
        const int n = 1 << (m - 1);
        Plan a(kAvx2, m, FLAG_SCALE_INV), b(kAvx512, m, FLAG_SCALE_INV);
        std::vector<const Plan*> radixPlans{&b};
        if (m == 18) {
            ASSERT_EQ(std::memcmp(a.plan->radixTwiddles, b.plan->radixTwiddles, 4 * (2 * std::size_t(n) - 8)), 0);
            ASSERT_EQ(std::memcmp(a.plan->bitrevTable, b.plan->bitrevTable, 4 * std::size_t(n / 4 + 1)), 0);
            radixPlans.insert(radixPlans.begin(), &a);
        }
        const Plan& r = *radixPlans.front();
        std::vector<float> x(2 * std::size_t(n));
        std::mt19937 gen(m);
        refdft::UniformFloats d{-1.0f, 1.0f};
        for (float& e : x) e = d(gen);
        auto work = block(8 * std::int64_t(n));
        float* w = reinterpret_cast<float*>(work.get());
        std::vector<float> want(x.size()), got(x.size());
        avx2::cfftFwdRadix(x.data(), want.data(), n, r.plan->radixTwiddles, r.plan->bitrevTable, w);
        expectSpotBins(x, want, 1.0);
        for (const Plan* p : radixPlans) {
            std::fill(got.begin(), got.end(), 0.0f);
            avx512::cfftFwdRadix(x.data(), got.data(), n, p->plan->radixTwiddles, p->plan->bitrevTable, w);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), 4 * x.size()), 0) << "forward, plan " << (p == &a ? "avx2" : "avx512");
        }
        want = x;
        avx2::cfftInvRadix(want.data(), want.data(), n, r.plan->radixTwiddles, r.plan->bitrevTable, w);
        for (const Plan* p : radixPlans) {
            got = x;
            avx512::cfftInvRadix(got.data(), got.data(), n, p->plan->radixTwiddles, p->plan->bitrevTable, w);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), 4 * x.size()), 0) << "inverse, plan " << (p == &a ? "avx2" : "avx512");
        }
    }
}

// The cache-blocked recursion of the large orders is the AVX2 plan's, bit for
// bit: from the same sine table the level twiddle streams are byte for byte
// the same, and the complex transform over the same plan contents (the AVX2
// plan's, or the AVX-512 plan's own) gives exactly the AVX2 values, forward out
// of place and inverse in place, scaled by the leaves.  A few bins are checked
// against a double-precision DFT so that the agreement is on right values.
TEST_F(Avx512Rfft, LargeOrdersAreTheAvx2RecursionBitForBit) {
    if (!fps::testing::variantRunsHere(1)) GTEST_SKIP() << "processor without AVX2";
    const int top = rfftref::largeFftTestsEnabled() ? kAvx512.highestOrder : 24;
    for (int m = 20; m <= top; ++m) {
        SCOPED_TRACE(::testing::Message() << "order " << m);
        const int k = m - 1;
        const std::int64_t n = std::int64_t(1) << k;
        const int flag = m % 2 ? FLAG_SCALE_FWD : FLAG_SCALE_INV;  // scaled leaves in one direction
        Plan a(kAvx2, m, flag), b(kAvx512, m, flag);
        ASSERT_EQ(std::memcmp(a.initMem.get(), b.initMem.get(), 4 * (n / 2 + 1)), 0) << "the same sine table";
        ASSERT_EQ(std::memcmp(a.plan->levelTwiddles[0], b.plan->levelTwiddles[0], std::size_t(4) << k), 0);

        std::vector<float> x(2 * n);
        std::mt19937 gen(m);
        refdft::UniformFloats d{-1.0f, 1.0f};
        for (float& e : x) e = d(gen);
        std::vector<float> want(2 * n), got(2 * n);
        avx2::cfftFwdLarge(a.plan, x.data(), want.data(), k, a.workBuffer());
        for (const Plan* p : {&a, &b}) {
            std::fill(got.begin(), got.end(), 0.0f);
            avx512::cfftFwdLarge(p->plan, x.data(), got.data(), k, p->workBuffer());
            EXPECT_EQ(std::memcmp(got.data(), want.data(), 8 * n), 0) << "forward, plan " << (p == &a ? "avx2" : "avx512");
        }
        expectSpotBins(x, want, flag == FLAG_SCALE_FWD ? 1.0 / static_cast<double>(2 * n) : 1.0);

        want = x;
        avx2::cfftInvLarge(a.plan, want.data(), want.data(), k, a.workBuffer());
        for (const Plan* p : {&a, &b}) {
            got = x;
            avx512::cfftInvLarge(p->plan, got.data(), got.data(), k, p->workBuffer());
            EXPECT_EQ(std::memcmp(got.data(), want.data(), 8 * n), 0) << "inverse, plan " << (p == &a ? "avx2" : "avx512");
        }
    }
}

// Where each table of the 512-bit plans lies, order by order, with the plan
// memory off its 64-byte alignment: the header at the first boundary, the
// bit-reversal table (from order 9) directly behind it, every other table at
// the 64-byte boundary after the one before, the last one inside the queried
// bytes.
std::int64_t offsetOf(const Pow2RealPlan* plan, const void* table) {
    return table ? static_cast<const unsigned char*>(table) - reinterpret_cast<const unsigned char*>(plan) : -1;
}

TEST_P(Rfft512, PlanLayoutForEveryOrder) {
    const int last = rfftref::largeFftTestsEnabled() ? v().highestOrder : 22;
    for (int m = 0; m <= last; ++m) {
        SCOPED_TRACE(m);
        const std::int64_t n = std::int64_t(1) << m, k = m - 1;
        int spec = 0, init = 0, work = 0;
        ASSERT_EQ(v().getSize(m, FLAG_SCALE_INV, 0, &spec, &init, &work), STATUS_OK);
        auto specMem = block(spec + 64), initMem = block(init);
        unsigned char* memory = specMem.get() + 40;
        Pow2RealPlan* plan = nullptr;
        ASSERT_EQ(v().init(&plan, m, FLAG_SCALE_INV, 0, memory, init ? initMem.get() : nullptr), STATUS_OK);
        ASSERT_EQ(reinterpret_cast<unsigned char*>(plan), specMem.get() + 64);
        EXPECT_EQ(plan->workBytes, work ? work - 64 : 0);
        std::int64_t bitrev = -1, complexLayout = -1, level = -1, fwd = -1;
        if (m >= 6 && m <= 8) {
            fwd = 192;
        } else if (m >= 9 && m <= 19) {
            bitrev = 144;
            complexLayout = ceil64(144 + 4 * ((std::int64_t(1) << (k - 2)) + 1));
            fwd = complexLayout + 8 * (n / 2);
        } else if (m >= 20) {
            const int leafOrder = k <= 22 ? k - 4 : k - 8;
            bitrev = 144;
            complexLayout = ceil64(144 + 4 * ((std::int64_t(1) << (k - 12)) + 1025));
            level = complexLayout + 8 * (std::int64_t(1) << leafOrder);
            fwd = level + 4 * (n / 2);
        }
        EXPECT_EQ(offsetOf(plan, plan->bitrevTable), bitrev);
        EXPECT_EQ(offsetOf(plan, plan->radixTwiddles), complexLayout);
        EXPECT_EQ(offsetOf(plan, plan->levelTwiddles[0]), level);
        EXPECT_EQ(plan->levelTwiddles[1], nullptr);
        EXPECT_EQ(offsetOf(plan, plan->fwdRealTwiddles), fwd);
        EXPECT_EQ(offsetOf(plan, plan->invRealTwiddles), m >= 6 ? fwd + 2 * n : -1);
        const std::int64_t end = m >= 6 ? fwd + 4 * n : 144;
        EXPECT_LE(64 - 40 + end, spec);
        if (m >= 6) {
            // The real twiddles end at the Nyquist-side pairs (0, 0) and (0, -1),
            // wherever the table keeps them: in its last pair, or in lane 0 of
            // the last block of a table of the split real passes (orders 9 to
            // 17, but the inverse of order 13), or in lane 0 of the first
            // block (the inverse of order 13, laid out for the folded pass).
            const bool fwdSplit = m >= 9 && m <= 17, invSplit = fwdSplit && m != 13, invFolded = m == 13;
            const std::int64_t lastPair = 2 * ((n / 4 - 1) ^ 1), lastBlock = 2 * (n / 4 - 16);
            const float* t = plan->fwdRealTwiddles + (fwdSplit ? lastBlock : lastPair);
            const float* w = plan->invRealTwiddles + (invSplit ? lastBlock : invFolded ? 0 : lastPair);
            EXPECT_EQ(t[0], 0.0f);
            EXPECT_EQ(t[fwdSplit ? 16 : 1], 0.0f);
            EXPECT_EQ(w[0], 0.0f);
            EXPECT_EQ(w[invSplit || invFolded ? 16 : 1], -1.0f);
        }
    }
}

// From order 11 the plan computes its quarter-wave sine table in the init
// buffer through the variant's vector sine and cosine: it starts at an exact
// +0, ends at an exact 1, agrees with the fixed 1024-point table where their
// angles meet, and with the double-precision sine everywhere.
TEST_P(Rfft512, SineTableInTheInitBuffer) {
    for (int m : {11, 16, 20}) {
        SCOPED_TRACE(m);
        Plan p(v(), m, FLAG_SCALE_FWD);
        const float* s = reinterpret_cast<const float*>(p.initMem.get());
        const std::int64_t quarter = (std::int64_t(1) << m) / 4;
        EXPECT_EQ(std::memcmp(&s[0], "\0\0\0\0", 4), 0) << "sin 0 is +0";
        EXPECT_EQ(s[quarter], 1.0f);
        const std::int64_t stride = std::int64_t(1) << (m - 10);
        for (int y = 0; y <= 256; ++y) EXPECT_NEAR(s[y * stride], fps::quarterSineTable[y], 6e-8) << y;
        double worst = 0;
        for (std::int64_t x = 0; x <= quarter; ++x)
            worst = std::max(worst, std::fabs(s[x] - std::sin(2 * M_PI * double(x) / double(4 * quarter))));
        EXPECT_LE(worst, 6e-8);
    }
}

// The APX plan holds the AVX-512 plan's tables, and every entry of it gives
// the AVX-512 entry's bits, for every order, flag and layout.
void checkApxEqualsAvx512(int m, int flag) {
    SCOPED_TRACE(::testing::Message() << "order " << m << " flag " << flag);
    Plan a(kAvx512, m, flag), b(kApx, m, flag);
    ASSERT_EQ(a.spec, b.spec);
    // Header fields, table places and table contents.
    const Pow2RealPlan& pa = *a.plan;
    const Pow2RealPlan& pb = *b.plan;
    EXPECT_EQ(std::memcmp(&pa, &pb, offsetof(Pow2RealPlan, bitrevTable)), 0);
    EXPECT_EQ(offsetOf(&pa, pa.bitrevTable), offsetOf(&pb, pb.bitrevTable));
    EXPECT_EQ(offsetOf(&pa, pa.radixTwiddles), offsetOf(&pb, pb.radixTwiddles));
    EXPECT_EQ(offsetOf(&pa, pa.levelTwiddles[0]), offsetOf(&pb, pb.levelTwiddles[0]));
    EXPECT_EQ(offsetOf(&pa, pa.fwdRealTwiddles), offsetOf(&pb, pb.fwdRealTwiddles));
    EXPECT_EQ(offsetOf(&pa, pa.invRealTwiddles), offsetOf(&pb, pb.invRealTwiddles));
    if (m >= 6) {
        const std::size_t tables = offsetOf(&pa, pa.invRealTwiddles) + 2 * (std::size_t(1) << m) - 144;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&pa) + 144,
                              reinterpret_cast<const unsigned char*>(&pb) + 144, tables),
                  0);
    }
    const Reference& ref = reference(m);
    const std::size_t n = ref.x.size();
    for (int e = 0; e < 3; ++e) {
        const Entries& ea = kAvx512.entries[e];
        const Entries& eb = kApx.entries[e];
        const std::size_t len = floatsOf(ea.layout, n);
        std::vector<float> ya(len), yb(len), za(n), zb(n);
        ASSERT_EQ(ea.fwd(ref.x.data(), ya.data(), a.plan, a.workBuffer()), STATUS_OK);
        ASSERT_EQ(eb.fwd(ref.x.data(), yb.data(), b.plan, b.workBuffer()), STATUS_OK);
        EXPECT_EQ(std::memcmp(ya.data(), yb.data(), 4 * len), 0) << "forward, layout " << e;
        ASSERT_EQ(ea.inv(ya.data(), za.data(), a.plan, a.workBuffer()), STATUS_OK);
        ASSERT_EQ(eb.inv(ya.data(), zb.data(), b.plan, b.workBuffer()), STATUS_OK);
        EXPECT_EQ(std::memcmp(za.data(), zb.data(), 4 * n), 0) << "inverse, layout " << e;
    }
}

TEST(ApxRfft, SameBitsAsAvx512) {
    if (!fps::testing::variantRunsHere(2) || !fps::testing::variantRunsHere(3))
        GTEST_SKIP() << "processor without AVX-512 and APX";
    for (int m = 0; m <= 22; ++m)
        for (int flag : kFlags) checkApxEqualsAvx512(m, flag);
    for (int m = 23; m <= 24; ++m) checkApxEqualsAvx512(m, FLAG_SCALE_SQRT);
    if (!rfftref::largeFftTestsEnabled()) return;
    for (int m = 25; m <= 27; ++m) checkApxEqualsAvx512(m, FLAG_SCALE_FWD);
}

// Order 28 is above the 512-bit plans' range: with the variant forced, the
// public size query and initialiser report an engine failure and hand out no
// specification.
TEST_P(Rfft512, PublicOrder28IsRefusedSafely) {
    fps::testing::forceVariant(v().index);
    int s = 0, i = 0, w = 0;
    EXPECT_EQ(fpsFFTGetSize_R_32f(28, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &s, &i, &w), STATUS_ENGINE_FAILURE);
    auto spec = block(1 << 16), init = block(1 << 16);
    FFTSpec_R_32f* handle = nullptr;
    EXPECT_EQ(fpsFFTInit_R_32f(&handle, 28, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.get(), init.get()),
              STATUS_ENGINE_FAILURE);
    EXPECT_EQ(handle, nullptr);
    // Order 27 still builds.
    EXPECT_EQ(fpsFFTGetSize_R_32f(27, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &s, &i, &w), STATUS_OK);
    fps::testing::resetDispatch();
}

std::string variantName(const ::testing::TestParamInfo<const Variant*>& i) { return i.param->name; }
INSTANTIATE_TEST_SUITE_P(Variants, WideRfft, ::testing::Values(&kAvx2, &kAvx512, &kApx), variantName);
INSTANTIATE_TEST_SUITE_P(Variants, Rfft512, ::testing::Values(&kAvx512, &kApx), variantName);

}  // namespace
