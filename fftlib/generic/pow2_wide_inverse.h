// The power-of-two plan of a wide variant: the inverse transforms (the
// pre-pass folded into the first pass, split, in rows, or in registers).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/pow2_wide_forward.h"
#include "generic/real_prepass_folded.h"
#include "generic/rfft_inverse_pre.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// The inverse with the pre-pass folded into the first pass of the radix
// kernel of K, over the plan's plain or two-level real twiddles.
template <class Rules, class K>
void inverseFolded(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    if constexpr (Rules::twoLevelFrom <= Rules::radixOrder) {
        if (plan->order >= Rules::twoLevelFrom) {
            if constexpr (K::width == 8 && std::is_same_v<K, typename Rules::Vec>) {
                if (foldedFineTable<Rules>(plan->order)) {
                    realInverseFolded<K, true, true>(plan, src, dst, work, scaled);
                    return;
                }
            }
            realInverseFolded<K, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (K::width == 8 && std::is_same_v<K, typename Rules::Vec>) {
        if (foldedPrePassTable<Rules>(plan->order)) {
            realInverseFolded<K, false, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    realInverseFolded<K>(plan, src, dst, work, scaled);
}

// The same for the cache-blocked recursion (eight lanes).
template <class Rules>
void inverseFoldedLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    if constexpr (Rules::twoLevelFrom <= Rules::highestOrder) {
        if (plan->order >= Rules::twoLevelFrom) {
            realInverseFoldedLarge<LargeVec<Rules>, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    realInverseFoldedLarge<LargeVec<Rules>>(plan, src, dst, work, scaled);
}

// Whether real order m runs the eight-lane radix kernel's span-16 path and
// nothing else: the span-16 first pass and the static stage list, the split
// post-pass after them, the inverse from the pre-pass into rows; up to
// kSpan16PathMaxOrder (from order 12 on the forward joins its last stage to
// the post-pass, see joinsPostPass).  The AVX2 orders 8 to 11.  runPerm
// takes those orders to forwardSpan16 and inverseSpan16 (below), one entry
// per order, in place of forward and inverse: no dispatch over every order's
// paths and no frame for them, and the order a constant in the first passes,
// which forward and inverse reach through a dispatch on the order at run
// time.  (forward still runs them for the zero-tail forward's full frames.)
inline constexpr int kSpan16PathMaxOrder = 11;
template <class Rules>
constexpr bool span16Path(int m) {
    return Rules::Vec::width == 8 && splitPostPass<Rules>(m) && rowPrePass<Rules>(m) && m <= kSpan16PathMaxOrder;
}

// Among the rowPrePass orders not on span16Path (12 and 13: complex orders
// 11 and 12, the instantiations of realInvPrePassFirstPass below), whether
// the pre-pass and the span-16 first pass run as one loop: out of place to an
// aligned destination (the pass writes its blocks there).
constexpr bool prePassJoinsFirstPass(int m, bool inPlace, bool dstAligned) {
    return !inPlace && dstAligned && m > kSpan16PathMaxOrder;
}

template <class Rules>
void inverse(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const bool scaled = plan->scaleInv != 0;
    if (m <= Rules::headerOnlyOrder) {
        realSmallInverse(m, src, dst, plan->scale, scaled);
        return;
    }
    if (realPassInRegisters<Rules>(m)) {
        const float* tw = plan->invRealTwiddles;
        if (m == 6) {
            if (scaled)
                realInverse64Packed<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realInverse64Packed<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        } else {
            if (scaled)
                realInverse128Grid<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realInverse128Grid<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        }
        return;
    }
    // Out of place, the radix kernels take the pre-pass into their first
    // pass (see foldsPrePass): the spectrum is read once and the kernel works
    // in dst.  In place, the first pass works in the work area either way,
    // and the sweep measured faster; but where the table is laid out for the
    // folded pass (sixteen lanes), that pass runs in place too.
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (foldsLargeInverse<Rules>(m, src == dst)) {
            inverseFoldedLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (largeInverse<Rules>(m)) {
            // In place the spectrum goes to the work area first (which the
            // radix kernel's size leaves room for; the gather reads all of it
            // before the recursion's matrices take the area's start).
            // Measured (bench_ab): bench/results/wide_plan.md, inverse.
            if (src == dst) {
                std::memcpy(work, src, sizeof(float) * (std::size_t(1) << m));
                src = work;
            }
            realInverseFoldedLarge<LargeVec<Rules>, true>(plan, src, dst, work, scaled, plan->levelTwiddles[1]);
            return;
        }
    }
    // foldsRadixInverse (which describe reads), asked in two parts: as one call
    // the AVX2 pair of order 16 measured slower (code placement).
    // Measured (bench_ab): bench/results/wide_plan.md, inverse.
    if ((src != dst || foldedPrePassTable<Rules>(m)) && m <= Rules::radixOrder) {
        if (radixOnLargeVec<Rules>(m)) {
            if (foldsPrePass(LargeVec<Rules>::width, m)) {
                inverseFolded<Rules, LargeVec<Rules>>(plan, src, dst, work, scaled);
                return;
            }
        } else if (foldsPrePass(V::width, m)) {
            inverseFolded<Rules, V>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (V::width == 16) {
        if (splitPrePass<Rules>(m)) {
            realInvPrePassSplit<V>(src, dst, std::int64_t(1) << (m - 1), plan->invRealTwiddles);
            cfftOrder6to17FromSplit<V, true, WideSchedule>(dst, dst, m - 1, plan->radixTwiddles, plan->bitrevTable,
                                                           work, scaled, plan->scale);
            return;
        }
    }
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        if (rowPrePass<Rules>(m) && !span16Path<Rules>(m)) {
            // Orders 12 and 13 (runPerm takes the lower ones to inverseSpan16).
            // Out of place to an aligned destination the pre-pass and the
            // first pass run in one loop, the rows in a small buffer in the
            // first-level cache (realInvPrePassFirstPass): a row array in the
            // work area made a round trip through the second-level cache, and
            // at order 13 a step's sixteen half-line loads from it fell into
            // the same two first-level cache sets.  Otherwise the rows go to
            // dst, with the order as a constant (realInvPrePassRowsAt).
            const float* tw = plan->invRealTwiddles;
            const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
            if (prePassJoinsFirstPass(m, src == dst, dstAligned)) {
                // A scale that is a power of two (FLAG_SCALE_INV) is applied
                // in the first pass (Scaled, as scalesInFirstPass does below
                // order 12), which spares the last stage its products.
                // Measured (bench_ab): bench/results/wide_plan.md, inverse.
                const bool first = scaled && powerOfTwoScale(plan->scale);
                if (m == 13) {
                    if (first)
                        realInvPrePassFirstPass<V, true, 12, true>(src, dst, tw, plan->scale);
                    else
                        realInvPrePassFirstPass<V, true, 12>(src, dst, tw);
                } else {
                    if (first)
                        realInvPrePassFirstPass<V, true, 11, true>(src, dst, tw, plan->scale);
                    else
                        realInvPrePassFirstPass<V, true, 11>(src, dst, tw);
                }
                // complex orders 11 and 12: blocks in pairLane order
                radixStagesAfterSpan16<V, WideSchedule, {.inverse = true, .interleave = true, .pairLanes = true}>(
                    dst, dst, m - 1, plan->radixTwiddles, scaled && !first, plan->scale);
                return;
            }
            realInvPrePassRowsAt<V>(src, dst, m - 1, tw);
            cfftOrder6to17FromRows<V, true, WideSchedule, SplitRowPairs>(dst, dst, m - 1, plan->radixTwiddles, work,
                                                                         scaled, plan->scale);
            return;
        }
    }
    const float a = src[0], b = src[1];
    const std::int64_t M = std::int64_t(1) << (m - 1);
    if constexpr (V::width == 8) {
        if (foldedFineTable<Rules>(m))
            realInvPrePass<V, true>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
        else
            realInvPrePass<V>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
    } else {
        realInvPrePass<V>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
    }
    dst[0] = a + b;
    dst[1] = a - b;
    complexFft<Rules, true>(plan, dst, dst, work, scaled);
}

}  // namespace widepow2

}  // namespace FPS_VARIANT
}  // namespace fps
