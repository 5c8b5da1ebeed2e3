// The power-of-two real-FFT plan of the 512-bit variants (AVX-512 and APX):
// the wide plan of generic/pow2_wide.h over sixteen-lane vectors, with their
// bands: real codelets to order 5, complex codelets to order 8, the radix
// kernel to order 19, the cache-blocked recursion above; the real passes read
// plain twiddle tables at every order (no two-level tables).  The recursion,
// and the radix kernel of orders 18 and 19, keep the eight-point grouping of
// the AVX2 plan (eight-lane vectors, twiddles in groups of eight), so their
// tables and results are those of the AVX2 plan, bit for bit.  Both 512-bit variants
// build the same plans and compute the same bits; they differ only in the
// instruction encodings their translation units are compiled with.
// Included by the variant's three plan units (pow2_plan_<variant>.cpp,
// pow2_forward_<variant>.cpp, pow2_inverse_<variant>.cpp), after its
// wide_traits.h, inside no namespace; each then defines its part
// (FPS_DEFINE_WIDE_POW2_SETUP, FPS_DEFINE_WIDE_POW2_DIRECTION).
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "generic/vecf_avx512.h"

#include "core/vtrig.h"
#include "core/wide_limits.h"
#include "generic/pow2_wide.h"

namespace fps {
namespace FPS_VARIANT {

namespace {

struct Pow2Rules {
    using Vec = VecF<16>;
    using LargeVec = VecF<8>;  // the recursion's grouping, as in the AVX2 plan
    // Orders 18 and 19 hold the radix layout in the AVX2 plan's eight-point
    // groups, so they run its kernel and give its values, bit for bit.
    static constexpr int largeVecFromOrder = 18;  // orders 18, 19: the AVX2 radix kernel and layout
    // The plan's bands, fixed by the sizes the size query reports
    // (core/wide_limits.h for the first two; the radix kernel's tables up to
    // order 19, the recursion's above; plain real twiddle tables at every
    // order, so no two-level tables).
    static constexpr int headerOnlyOrder = WideTraits::headerOnlyOrder;  // real codelets up to here
    static constexpr int codeletOrder = WideTraits::workFreeOrder;       // complex codelets up to here
    static constexpr int radixOrder = 19;                                // radix kernel up to here
    static constexpr int twoLevelFrom = WideTraits::highestPlanOrder + 1;  // no order reads two-level tables
    static constexpr int highestOrder = WideTraits::highestPlanOrder;      // the highest order the plan accepts
    static void sineTable(int m, float* table) { variantSineTable(m, table); }
};
static_assert(Pow2Rules::Vec::width == FPS_VARIANT_LANES, "the 512-bit plans run on sixteen lanes");

}  // namespace

}  // namespace FPS_VARIANT
}  // namespace fps
