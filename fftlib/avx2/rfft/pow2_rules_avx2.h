// The AVX2 variant's power-of-two real-FFT plan: the wide plan of
// generic/pow2_wide.h over eight-lane vectors, with this variant's bands.
// Included by the plan's three translation units (pow2_plan_avx2.cpp,
// pow2_forward_avx2.cpp, pow2_inverse_avx2.cpp), inside no namespace.
#pragma once
#include "core/vtrig.h"
#include "core/wide_limits.h"
#include "generic/vecf_avx2.h"
#include "generic/pow2_wide.h"
#include "avx2/rfft/pressure_scheduled.h"

namespace fps {
namespace avx2 {

// compiled in pressure_scheduled.cpp
#define FPS_DECLARE_RADIX8_COLUMN(...) extern template FPS_AVX2_RADIX8_COLUMN(__VA_ARGS__)
FPS_AVX2_RADIX8_COLUMNS(FPS_DECLARE_RADIX8_COLUMN)
#undef FPS_DECLARE_RADIX8_COLUMN
#define FPS_DECLARE_FIRST_PASS(...) extern template FPS_AVX2_FIRST_PASS(__VA_ARGS__)
FPS_AVX2_FIRST_PASSES(FPS_DECLARE_FIRST_PASS)
#undef FPS_DECLARE_FIRST_PASS

namespace {

struct Pow2Rules {
    using Vec = VecF<8>;
    static constexpr int headerOnlyOrder = PlanLimitsAvx2::headerOnlyOrder;  // real codelets up to here
    static constexpr int codeletOrder = PlanLimitsAvx2::workFreeOrder;       // complex codelets up to here
    // Order 19 runs the cache-blocked recursion (32 leaves of complex order 13,
    // 64 KB each, then a radix-8 and a radix-4 combining stage per 64
    // columns), where the radix kernel made several whole-array passes over
    // the 2 MB array: in-process A/B, pair 0.92-0.94 with 16 leaves of order
    // 14, the inverse (pre-pass folded into the recursion's gather) 0.84, the
    // forward 1.01-1.04; 32 leaves then 0.96-0.98 of that.  The size query
    // keeps reporting the radix kernel's tables and work area there; the
    // recursion's are smaller (plan 1.2 MB against 2.4 MB, work 64 KB against
    // 2 MB).  Order 18 keeps the radix kernel's plan and reports its sizes,
    // but runs both directions through the recursion (largeInverseOrder,
    // largeForwardOrder).
    static constexpr int radixOrder = 18;                                    // radix kernel up to here
    static constexpr int sizedRadixOrder = 19;                               // sizes reported as the radix kernel's
    // Real orders 17 and 18 touch more than the second-level cache holds
    // (the arrays and about 1.1 or 2.2 MB of tables per pair), so their real
    // passes read the two-level tables (8.4 KB or 8.7 KB) too: in-process
    // A/B, pair 0.93-0.98 at order 17, 0.90-0.94 at 18 (the inverse alone
    // 0.85 there, the forward 1.00).  The size query still counts the plain
    // tables there.
    static constexpr int twoLevelFrom = 17;
    static constexpr int sizedTwoLevelFrom = 19;                             // sizes reported as two-level from here
    // At order 18 the inverse runs the recursion (32 leaves of complex order
    // 12), whose tables the plan also holds (544 KB beside the radix
    // kernel's: 1.75 MB of the 2.2 MB reported): the recursion's inverse
    // measured 0.88-0.94 of the radix kernel's, the pair 0.94-0.96.  In place
    // too (every placement gives the same values), through a copy in the work
    // area.  At order 17 the same measured 1.00-1.03.
    static constexpr int largeInverseOrder = 18;
    // And the forward, with the post-pass joined to the last combining stage
    // (forwardLarge), in place through a copy in the work area as the
    // inverse.  In a loop it measured 1.00-1.04 of the radix kernel's
    // forward (the pair 0.97-1.02: the radix kernel's gather with its 16 KB
    // blocks' stages beats the recursion's bare gather and leaves there), but
    // the benchmark's calls find the arrays and tables beyond the
    // second-level cache, where the recursion, with its gather's and
    // combining's fetches ahead, reads less from the outer caches: three
    // passes over the array against four (the gather, the leaves one 32 KB
    // leaf at a time, the combining with the post-pass) and 480 KB of level
    // tables against the radix stages' ~0.9 MB of twiddles.  After a 64 MB
    // walk, two pairs (new/old, p25/p50) 0.957/0.938, 0.949/0.957,
    // 0.949/0.933, the forward alone 0.930/0.930.  In place it pays the copy:
    // 1.09 in a loop.
    static constexpr int largeForwardOrder = 18;
    static constexpr int highestOrder = PlanLimitsAvx2::highestPlanOrder;
    static void sineTable(int m, float* table) { sineTableFromVectorTrig(m, table, vecSin_avx2, vecCos_avx2); }
};
static_assert(Pow2Rules::Vec::width == 8, "the AVX2 plan runs on eight lanes");

}  // namespace

}  // namespace avx2
}  // namespace fps
