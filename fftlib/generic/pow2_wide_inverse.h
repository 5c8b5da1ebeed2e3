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
// kernel of K, over the plan's plain or two-level real twiddles
// (foldedTables).
template <class Rules, class K>
[[gnu::noinline]] void inverseFolded(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    constexpr bool own = K::width == 8 && std::is_same_v<K, typename Rules::Vec>;
    switch (foldedTables<Rules, K>(plan->order)) {
    case FoldedTables::TwoLevelLaidOut:
        if constexpr (own && Rules::twoLevelFrom <= Rules::radixOrder) {
            realInverseFolded<K, true, true>(plan, src, dst, work, scaled);
            return;
        }
        break;
    case FoldedTables::TwoLevel:
        if constexpr (Rules::twoLevelFrom <= Rules::radixOrder) {
            realInverseFolded<K, true>(plan, src, dst, work, scaled);
            return;
        }
        break;
    case FoldedTables::PlainLaidOut:
        if constexpr (own) {
            realInverseFolded<K, false, true>(plan, src, dst, work, scaled);
            return;
        }
        break;
    case FoldedTables::Plain:
        break;
    }
    realInverseFolded<K>(plan, src, dst, work, scaled);
}

// The same for the cache-blocked recursion (InversePath::RecursionFolded;
// eight lanes).
template <class Rules>
[[gnu::noinline]] void inverseFoldedLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                          bool scaled) {
    using LV = LargeVec<Rules>;
    if constexpr (kRadix2Front<LV, WideSchedule>) {
        if constexpr (Rules::twoLevelFrom <= Rules::highestOrder) {
            if (plan->order >= Rules::twoLevelFrom) {
                realInverseFoldedLarge<LV, true>(plan, src, dst, work, scaled);
                return;
            }
        }
        realInverseFoldedLarge<LV>(plan, src, dst, work, scaled);
    }
}

// InversePath::RecursionBesideRadix: in place the spectrum goes to the work
// area first (which the radix kernel's size leaves room for; the gather reads
// all of it before the recursion's matrices take the area's start).
// Measured (bench_ab): bench/results/wide_plan.md, inverse.
template <class Rules>
[[gnu::noinline]] void inverseBesideRadix(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                   bool scaled) {
    using LV = LargeVec<Rules>;
    if constexpr (kRadix2Front<LV, WideSchedule>) {
        if (src == dst) {
            std::memcpy(work, src, sizeof(float) * (std::size_t(1) << plan->order));
            src = work;
        }
        realInverseFoldedLarge<LV, true>(plan, src, dst, work, scaled, plan->levelTwiddles[1]);
    }
}

// The inverse of span16Path's order C + 1 (InversePath::Span16), with the
// scale in the first pass or not (S, scalesInFirstPass): the pre-pass and
// the first pass in one loop (prePassJoinsFirstPass), or the rows in the
// work area or in dst.
template <class Rules, int C, bool S>
FPS_INLINE void inverseSpan16Passes(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    constexpr std::int64_t M = std::int64_t(1) << C;
    const bool scaled = plan->scaleInv != 0;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    constexpr bool P = pairLaneBlocks<V, WideSchedule>(C);
    if constexpr (prePassJoinsFirstPass(C + 1, false, true)) {
        if (prePassJoinsFirstPass(C + 1, src == dst, dstAligned)) {
            realInvPrePassFirstPass<V, true, C, S>(src, dst, plan->invRealTwiddles, plan->scale);
            radixStagesStatic<V, {.inverse = true, .order = C, .interleave = true, .pairLanes = P}>(
                dst, dst, plan->radixTwiddles, scaled && !S, plan->scale);
            return;
        }
    }
    float* const rows = (src != dst && dstAligned) ? work : dst;
    realInvPrePassRows<V>(src, rows, std::integral_constant<std::int64_t, M>{}, plan->invRealTwiddles);
    float* const scratch = (rows != dst && dstAligned) ? dst : work;
    using R = SplitRowPairs<V, std::integral_constant<std::int64_t, M / 16>>;
    firstPassSpan16Rows<V, {.inverse = true, .scaled = S, .pairLanes = P}>(R{rows, {}}, scratch,
                                                                           std::integral_constant<int, C>{},
                                                                           plan->scale);
    radixStagesStatic<V, {.inverse = true, .order = C, .interleave = true, .pairLanes = P}>(
        scratch, dst, plan->radixTwiddles, scaled && !S, plan->scale);
}
template <class Rules, int C>
[[gnu::noinline]] void inverseSpan16(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    if (scalesInFirstPass(InversePath::Span16, plan->scaleInv != 0, powerOfTwoScale(plan->scale)))
        inverseSpan16Passes<Rules, C, true>(plan, src, dst, work);
    else
        inverseSpan16Passes<Rules, C, false>(plan, src, dst, work);
}

// InversePath::Span16: inverseSpan16 of the plan's order (eight lanes).
template <class Rules>
FPS_INLINE void inverseSpan16Path(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    if constexpr (Rules::Vec::width == 8 && kRadix2Front<typename Rules::Vec, WideSchedule>)
        withConstantOrder<Rules::codeletOrder, kSpan16PathMaxOrder - 1>(plan->order - 1, [&](auto order) {
            if constexpr (!std::is_same_v<decltype(order), int>)
                inverseSpan16<Rules, order.value>(plan, src, dst, work);
        });
}

// InversePath::RadixFromSplit (sixteen lanes): the pre-pass into split
// blocks, the radix kernel's first pass from them.
template <class Rules>
[[gnu::noinline]] void inverseFromSplit(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                        bool scaled) {
    using V = typename Rules::Vec;
    if constexpr (V::width == 16) {
        realInvPrePassSplit<V>(src, dst, std::int64_t(1) << (plan->order - 1), plan->invRealTwiddles);
        cfftOrder6to17FromSplit<V, true, WideSchedule>(dst, dst, plan->order - 1, plan->radixTwiddles,
                                                       plan->bitrevTable, work, scaled, plan->scale);
    }
}

// InversePath::RadixFromRows (eight lanes): the pre-pass into rows in dst,
// the order a constant (realInvPrePassRowsAt), and the radix kernel's span-16
// first pass from them.
template <class Rules>
[[gnu::noinline]] void inverseFromRows(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                       bool scaled) {
    using V = typename Rules::Vec;
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        realInvPrePassRowsAt<V>(src, dst, plan->order - 1, plan->invRealTwiddles);
        cfftOrder6to17FromRows<V, true, WideSchedule, SplitRowPairs>(dst, dst, plan->order - 1, plan->radixTwiddles,
                                                                     work, scaled, plan->scale);
    }
}

// InversePath::PrePassThenComplex: the pre-pass over bin pairs, then the
// complex FFT in place.
template <class Rules>
[[gnu::noinline]] void inversePrePassThenComplex(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                          bool scaled) {
    using V = typename Rules::Vec;
    const int m = plan->order;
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

// The pre-pass and the span-16 first pass in one loop, the rows in a small
// buffer in the first-level cache (InversePath::PrePassJoinsFirstPass;
// realInvPrePassFirstPass), then the radix stages in dst: a row array in the
// work area made a round trip through the second-level cache, and at order
// 13 a step's sixteen half-line loads from it fell into the same two
// first-level cache sets.  A scale that is a power of two is applied in the
// first pass (scalesInFirstPass), which spares the last stage its products.
// Measured (bench_ab): bench/results/wide_plan.md, inverse.
template <class Rules>
[[gnu::noinline]] void inversePrePassJoined(const Pow2RealPlan* plan, const float* src, float* dst, bool scaled) {
    using V = typename Rules::Vec;
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        const int m = plan->order;
        const float* tw = plan->invRealTwiddles;
        const bool first =
            scalesInFirstPass(InversePath::PrePassJoinsFirstPass, scaled, powerOfTwoScale(plan->scale));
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
    }
}

// The inverse of the plan: the Perm spectrum to N real samples, src to dst
// (src == dst allowed); work is the aligned work area (null when the plan
// records none).  Every path runs out of line, as forward's do.
template <class Rules>
void inverse(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const bool scaled = plan->scaleInv != 0;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    switch (inversePath<Rules>(m, src == dst, dstAligned)) {
    case InversePath::RealCodelet:
        realSmallInverse(m, src, dst, plan->scale, scaled);
        return;
    case InversePath::RealInRegisters64:
        realInRegisters<true, 64>(plan, src, dst);
        return;
    case InversePath::RealInRegisters128:
        realInRegisters<true, 128>(plan, src, dst);
        return;
    case InversePath::Span16:
        inverseSpan16Path<Rules>(plan, src, dst, work);
        return;
    case InversePath::RecursionFolded:
        inverseFoldedLarge<Rules>(plan, src, dst, work, scaled);
        return;
    case InversePath::RecursionBesideRadix:
        inverseBesideRadix<Rules>(plan, src, dst, work, scaled);
        return;
    case InversePath::RadixFolded:
        inverseFolded<Rules, V>(plan, src, dst, work, scaled);
        return;
    case InversePath::RadixFoldedOnLargeVec:
        inverseFolded<Rules, LargeVec<Rules>>(plan, src, dst, work, scaled);
        return;
    case InversePath::RadixFromSplit:
        inverseFromSplit<Rules>(plan, src, dst, work, scaled);
        return;
    case InversePath::PrePassJoinsFirstPass:
        inversePrePassJoined<Rules>(plan, src, dst, scaled);
        return;
    case InversePath::RadixFromRows:
        inverseFromRows<Rules>(plan, src, dst, work, scaled);
        return;
    case InversePath::PrePassThenComplex:
        inversePrePassThenComplex<Rules>(plan, src, dst, work, scaled);
        return;
    }
}

}  // namespace widepow2

}  // namespace FPS_VARIANT
}  // namespace fps
