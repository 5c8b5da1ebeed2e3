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
    // The plan's bands, fixed by the sizes the size query reports (core/wide_limits.h).
    static constexpr int headerOnlyOrder = PlanLimitsAvx2::headerOnlyOrder;  // real codelets up to here
    static constexpr int codeletOrder = PlanLimitsAvx2::workFreeOrder;       // complex codelets up to here
    // Order 19 runs the cache-blocked recursion, whose 64 KB leaves stay in
    // the caches where the radix kernel made whole passes over the 2 MB array;
    // order 18 keeps the radix kernel's plan but runs both directions through
    // the recursion (largeInverseOrder, largeForwardOrder).  The size query
    // keeps reporting the radix kernel's larger tables and work area up to
    // sizedRadixOrder, the sizes callers already allocate; the plan uses less.
    // Measurements: bench/results/wide_plan.md, "AVX2 rules".
    static constexpr int radixOrder = 18;                                    // radix kernel up to here
    static constexpr int sizedRadixOrder = 19;                               // sizes reported as the radix kernel's
    // From real order 17 the arrays and plain tables outgrow the second-level
    // cache, so the real passes read the small two-level tables; the size
    // query counts the plain tables up to sizedTwoLevelFrom, as before.
    // Measured (bench_ab): bench/results/wide_plan.md, "AVX2 rules".
    static constexpr int twoLevelFrom = 17;
    static constexpr int sizedTwoLevelFrom = 19;                             // sizes reported as two-level from here
    // The inverse at order 18 runs the recursion (its tables held beside the
    // radix kernel's, within the reported size), in place through a copy in
    // the work area; at order 17 it gained nothing.
    // Measured (bench_ab): bench/results/wide_plan.md, "AVX2 rules".
    static constexpr int largeInverseOrder = 18;
    // And the forward, its post-pass joined to the last combining stage: the
    // benchmark's calls find the arrays beyond the second-level cache, where
    // the recursion reads less from the outer caches.
    // Measured (bench_ab): bench/results/wide_plan.md, "AVX2 rules".
    static constexpr int largeForwardOrder = 18;
    static constexpr int highestOrder = PlanLimitsAvx2::highestPlanOrder;   // the highest order the plan accepts
    static void sineTable(int m, float* table) { sineTableFromVectorTrig(m, table, vecSin_avx2, vecCos_avx2); }
};
static_assert(Pow2Rules::Vec::width == 8, "the AVX2 plan runs on eight lanes");

}  // namespace

}  // namespace avx2
}  // namespace fps
