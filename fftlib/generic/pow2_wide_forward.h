// The power-of-two plan of a wide variant: the half-length complex FFTs
// (codelets, radix kernel, recursion) and the forward transforms (the
// post-pass split, joined or folded into registers; the zero-tail forward).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/cfft_small.h"
#include "generic/pow2_wide_paths.h"
#include "generic/pow2_wide_plan.h"
#include "generic/real_pass_in_registers.h"
#include "generic/rfft_small.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// The half-length complex codelets: 16 points (scaled on the outputs), 32, 64
// and 128 points (scaled on the inputs).  The 32-point one is the four-lane
// grid with each vector's real and imaginary parts packed into one eight-lane
// vector (the same values, half the instructions).
template <bool Inv, bool Scaled>
FPS_INLINE void complexCodelet(ComplexPath path, const float* src, float* dst, float scale) {
    using V4 = VecF<4>;
    using V8 = VecF<8>;
    constexpr CodeletScale inputs = Scaled ? CodeletScale::Inputs : CodeletScale::None;
    constexpr CodeletScale outputs = Scaled ? CodeletScale::Outputs : CodeletScale::None;
    switch (path) {
    case ComplexPath::Grid16:
        complexCodeletGrid<V4, 4, Inv, outputs>(src, dst, scale);
        return;
    case ComplexPath::Packed32:
        complexCodelet32Packed<V8, Inv, inputs>(src, dst, scale);
        return;
    case ComplexPath::Grid64:
        complexCodeletGrid<V8, 8, Inv, inputs>(src, dst, scale);
        return;
    default:  // ComplexPath::Grid128
        complexCodeletGrid<V8, 16, Inv, inputs>(src, dst, scale);
        return;
    }
}

// The unscaled or scaled half-length complex FFT of the plan's order, src to
// dst (src == dst allowed); work is the aligned work area (null when the plan
// records none).
template <class Rules, bool Inv>
void complexFft(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    const int m = plan->order;
    const int k = m - 1;
    switch (const ComplexPath path = complexPath<Rules>(m)) {
    case ComplexPath::Radix:
        cfftOrder6to17<typename Rules::Vec, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable,
                                                               work, scaled, plan->scale);
        return;
    case ComplexPath::RadixOnLargeVec:
        cfftOrder6to17<LargeVec<Rules>, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable,
                                                           work, scaled, plan->scale);
        return;
    case ComplexPath::Recursion: {
        const LargeTables tables{plan->radixTwiddles, plan->levelTwiddles, plan->workBytes};
        cfftLarge<LargeVec<Rules>, Inv, WideLargeShape>(tables, src, dst, k, work, scaled, plan->scale);
        return;
    }
    default:  // the codelets
        if (scaled)
            complexCodelet<Inv, true>(path, src, dst, plan->scale);
        else
            complexCodelet<Inv, false>(path, src, dst, plan->scale);
        return;
    }
}

// The cache-blocked complex FFT of a large plan alone: 2^k interleaved points
// (k = the plan's order - 1) from src to dst (src == dst allowed), scaled by
// the direction's flag; work as for the compute entries.
template <class Rules, bool Inv>
void largeComplexFft(const Pow2RealPlan* plan, const float* src, float* dst, int k, unsigned char* work) {
    const LargeTables tables{plan->radixTwiddles, plan->levelTwiddles, plan->workBytes};
    const bool scaled = (Inv ? plan->scaleInv : plan->scaleFwd) != 0;
    cfftLarge<LargeVec<Rules>, Inv, WideLargeShape>(tables, src, dst, k, reinterpret_cast<float*>(alignUp64(work)),
                                                    scaled, plan->scale);
}

// The unscaled radix kernel for n = 2^k complex points (codeletOrder < k + 1
// <= sizedRadixOrder: the orders the plan runs it at, and those above where
// the size query still reports its tables; nothing for any other n): src to
// dst (src == dst allowed) over a radix twiddle layout and bit-reversal table
// built for k; work holds 8n bytes.
template <class Rules, bool Inv>
void radixComplexFft(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,
                     float* work) {
    if (n <= 0 || (n & (n - 1)) != 0) return;
    const int k = __builtin_ctz(static_cast<unsigned>(n)), m = k + 1;
    if (m <= Rules::codeletOrder || m > sizedRadixOrder<Rules>()) return;
    if (radixOnLargeVec<Rules>(m))
        cfftOrder6to17<LargeVec<Rules>, Inv, WideSchedule>(src, dst, k, layout, bitrev, work);
    else
        cfftOrder6to17<typename Rules::Vec, Inv, WideSchedule>(src, dst, k, layout, bitrev, work);
}

// The forward's real post-pass on the half-length complex FFT in dst.
template <class Rules>
void forwardPostPass(const Pow2RealPlan* plan, float* dst) {
    const int m = plan->order;
    const float a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    realFwdPostPass<typename Rules::Vec>(dst, std::int64_t(1) << (m - 1), m, plan->fwdRealTwiddles,
                                         Rules::twoLevelFrom);
}

// The recursion's tables for the forward of a plan on `path`: a radix
// kernel's plan that runs it (RecursionBesideRadix) holds the leaves' layout
// at levelTwiddles[1].
inline LargeTables forwardLargeTables(const Pow2RealPlan* plan, ForwardPath path) {
    const float* const leaves =
        path == ForwardPath::RecursionBesideRadix ? plan->levelTwiddles[1] : plan->radixTwiddles;
    return {leaves, plan->levelTwiddles, plan->workBytes};
}

// The forward of a plan that runs the cache-blocked recursion with the
// post-pass joined to its last combining stage (RecursionJoined,
// RecursionBesideRadix; FwdPostPassJoined): the array makes no trip through
// memory for the post-pass alone.
template <class Rules>
[[gnu::noinline]] void forwardLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled,
                  ForwardPath path) {
    const LargeTables tables = forwardLargeTables(plan, path);
    const FwdPostPassJoined<LargeVec<Rules>, true> joined{std::int64_t(1) << (plan->order - 1),
                                                          plan->fwdRealTwiddles};
    cfftLarge<LargeVec<Rules>, false, WideLargeShape>(tables, src, dst, plan->order - 1, work, scaled, plan->scale,
                                                      joined);
}


// The forward's post-pass on the split blocks the radix kernel leaves
// (RadixSplitPostPass).
template <class Rules>
void forwardPostPassSplit(const Pow2RealPlan* plan, float* dst) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const std::int64_t M = std::int64_t(1) << (m - 1);
    switch (splitPostPassForm<Rules>(m)) {
    case SplitPostPass::TwoLevel:
        realFwdPostPassSplitTwoLevel<V>(dst, M, plan->fwdRealTwiddles);
        return;
    case SplitPostPass::PairLanesTangent:
        if constexpr (kRadix2Front<V, WideSchedule>) {
            realFwdPostPassSplit<V, true, true>(dst, M, plan->fwdRealTwiddles);
            return;
        }
        break;
    case SplitPostPass::PairLanes:
        if constexpr (kRadix2Front<V, WideSchedule>) {
            realFwdPostPassSplit<V, true>(dst, M, plan->fwdRealTwiddles);
            return;
        }
        break;
    case SplitPostPass::Plain:
        break;
    }
    realFwdPostPassSplit<V>(dst, M, plan->fwdRealTwiddles);
}

// Calls run with the joined last stage and post-pass (RadixJoinedLast) of
// the plan: over two-level tables where the post-pass reads them.
template <class Rules, class Run>
FPS_INLINE void withJoinedPostPass(const Pow2RealPlan* plan, Run&& run) {
    using V = typename Rules::Vec;
    if constexpr (V::width == 8)
        if (splitPostPassTwoLevel<Rules>(plan->order)) {
            run(FwdPostPassLast<V, true>{plan->fwdRealTwiddles});
            return;
        }
    run(FwdPostPassLast<V>{plan->fwdRealTwiddles});
}

// RealInRegisters64 and RealInRegisters128 of either direction: the real
// transform of 64 or 128 points, its real pass in registers around the
// complex codelet, scaled on the inputs (S) or not.
template <bool Inv, int N, CodeletScale S>
FPS_INLINE void realInRegistersScaled(const Pow2RealPlan* plan, const float* src, float* dst) {
    const float* tw = Inv ? plan->invRealTwiddles : plan->fwdRealTwiddles;
    if constexpr (N == 64 && Inv)
        realInverse64Packed<VecF<8>, S>(src, dst, tw, plan->scale);
    else if constexpr (N == 64)
        realForward64Packed<VecF<8>, S>(src, dst, tw, plan->scale);
    else if constexpr (Inv)
        realInverse128Grid<VecF<8>, S>(src, dst, tw, plan->scale);
    else
        realForward128Grid<VecF<8>, S>(src, dst, tw, plan->scale);
}
template <bool Inv, int N>
[[gnu::noinline]] void realInRegisters(const Pow2RealPlan* plan, const float* src, float* dst) {
    if ((Inv ? plan->scaleInv : plan->scaleFwd) != 0)
        realInRegistersScaled<Inv, N, CodeletScale::Inputs>(plan, src, dst);
    else
        realInRegistersScaled<Inv, N, CodeletScale::None>(plan, src, dst);
}

// The forward of span16Path's order C + 1: the passes of RadixSplitPostPass,
// with the order a constant.
template <class Rules, int C>
[[gnu::noinline]] void forwardSpan16(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    constexpr std::int64_t M = std::int64_t(1) << C;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    float* const scratch = (src != dst && dstAligned) ? dst : work;
    constexpr bool P = pairLaneBlocks<V, WideSchedule>(C);
    using R = GroupRows<V, std::integral_constant<std::int64_t, M / 16>>;
    firstPassSpan16Rows<V, {.pairLanes = P}>(R{src, {}}, scratch, std::integral_constant<int, C>{});
    radixStagesStatic<V, {.order = C, .pairLanes = P}>(scratch, dst, plan->radixTwiddles, plan->scaleFwd != 0,
                                                        plan->scale);
    realFwdPostPassSplit<V, P>(dst, M, plan->fwdRealTwiddles);
}

// ForwardPath::Span16: forwardSpan16 of the plan's order (eight lanes).
template <class Rules>
FPS_INLINE void forwardSpan16Path(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    if constexpr (Rules::Vec::width == 8 && kRadix2Front<typename Rules::Vec, WideSchedule>)
        withConstantOrder<Rules::codeletOrder, kSpan16PathMaxOrder - 1>(plan->order - 1, [&](auto order) {
            if constexpr (!std::is_same_v<decltype(order), int>)
                forwardSpan16<Rules, order.value>(plan, src, dst, work);
        });
}

// ForwardPath::RecursionBesideRadix (eight lanes): in place through a copy in
// the work area, as the inverse (the gather reads all of it before the
// matrices take its start).
template <class Rules>
[[gnu::noinline]] void forwardBesideRadix(const Pow2RealPlan* plan, const float* src, float* dst, float* work,
                                   bool scaled) {
    if constexpr (Rules::Vec::width == 8) {
        if (src == dst) {
            std::memcpy(work, src, sizeof(float) * (std::size_t(1) << plan->order));
            src = work;
        }
        forwardLarge<Rules>(plan, src, dst, work, scaled, ForwardPath::RecursionBesideRadix);
    }
}

// ForwardPath::RadixJoinedLast: the radix kernel, its last stage joined to
// the post-pass (which leaves the scale to no one: the path is unscaled).
template <class Rules>
[[gnu::noinline]] void forwardJoinedLast(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    withJoinedPostPass<Rules>(plan, [&](const auto& last) {
        cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(
            src, dst, plan->order - 1, plan->radixTwiddles, plan->bitrevTable, work, false, plan->scale, last);
    });
}

// ForwardPath::RadixSplitPostPass: the radix kernel without its last
// interleave, then the post-pass on the split blocks.
template <class Rules>
[[gnu::noinline]] void forwardSplit(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(src, dst, plan->order - 1, plan->radixTwiddles,
                                                                    plan->bitrevTable, work, scaled, plan->scale);
    forwardPostPassSplit<Rules>(plan, dst);
}

// ForwardPath::ComplexThenPostPass: the complex FFT, then the post-pass over
// bin pairs.
template <class Rules>
[[gnu::noinline]] void forwardComplexThenPostPass(const Pow2RealPlan* plan, const float* src, float* dst,
                                                  float* work, bool scaled) {
    complexFft<Rules, false>(plan, src, dst, work, scaled);
    forwardPostPass<Rules>(plan, dst);
}

// The forward of the plan: the Perm spectrum of N real samples, src to dst
// (src == dst allowed); work is the aligned work area (null when the plan
// records none).  Every path runs out of line, so that the dispatch itself
// takes no frame: inlined paths gave it a frame before the span-16 calls,
// which slowed the small orders (bench_ab; tables in commit 58f6b7a).
template <class Rules>
void forward(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    const int m = plan->order;
    const bool scaled = plan->scaleFwd != 0;
    switch (forwardPath<Rules>(m, scaled)) {
    case ForwardPath::RealCodelet:
        realSmallForward(m, src, dst, plan->scale, scaled);
        return;
    case ForwardPath::RealInRegisters64:
        realInRegisters<false, 64>(plan, src, dst);
        return;
    case ForwardPath::RealInRegisters128:
        realInRegisters<false, 128>(plan, src, dst);
        return;
    case ForwardPath::Span16:
        forwardSpan16Path<Rules>(plan, src, dst, work);
        return;
    case ForwardPath::RecursionBesideRadix:
        forwardBesideRadix<Rules>(plan, src, dst, work, scaled);
        return;
    case ForwardPath::RadixJoinedLast:
        forwardJoinedLast<Rules>(plan, src, dst, work);
        return;
    case ForwardPath::RadixSplitPostPass:
        forwardSplit<Rules>(plan, src, dst, work, scaled);
        return;
    case ForwardPath::RecursionJoined:
        forwardLarge<Rules>(plan, src, dst, work, scaled, ForwardPath::RecursionJoined);
        return;
    case ForwardPath::ComplexThenPostPass:
        forwardComplexThenPostPass<Rules>(plan, src, dst, work, scaled);
        return;
    }
}

// The zero-tail forward of the paths whose kernels read the samples where
// they are, count > 0 of them: the radix kernels (skipping the zero upper
// half where count is at most N/2), and out of place the recursion's gather
// (in place too through a copy of the samples alone where the forward copies
// the input, RecursionBesideRadix).  False where the path has no such form.
// Measured (bench_ab): bench/results/wide_plan.md, forwardZeroTail.
template <class Rules>
bool forwardZeroTailDirect(const Pow2RealPlan* plan, ForwardPath path, const float* src, std::int64_t count,
                            float* dst, float* work, bool scaled) {
    using V = typename Rules::Vec;
    using LV = LargeVec<Rules>;
    const int k = plan->order - 1;
    const float* tw = plan->fwdRealTwiddles;
    switch (path) {
    case ForwardPath::RadixJoinedLast:
        withJoinedPostPass<Rules>(plan, [&](const auto& last) {
            cfftOrder6to17ZeroTail<V, false, WideSchedule, false>(src, count, dst, k, plan->radixTwiddles,
                                                                  plan->bitrevTable, work, false, plan->scale, last);
        });
        return true;
    case ForwardPath::Span16:
    case ForwardPath::RadixSplitPostPass:
        cfftOrder6to17ZeroTail<V, false, WideSchedule, false>(src, count, dst, k, plan->radixTwiddles,
                                                              plan->bitrevTable, work, scaled, plan->scale);
        forwardPostPassSplit<Rules>(plan, dst);
        return true;
    case ForwardPath::RecursionBesideRadix:
    case ForwardPath::RecursionJoined:
        if constexpr (V::width == 8 && kRadix2Front<LV, WideSchedule>) {
            if (src == dst && path == ForwardPath::RecursionBesideRadix) {
                std::memcpy(work, src, sizeof(float) * static_cast<std::size_t>(count));
                src = work;
            }
            if (src == dst) return false;
            const FwdPostPassJoined<LV, true> joined{std::int64_t(1) << k, tw};
            cfftLargeZeroTail<LV, false, WideLargeShape>(forwardLargeTables(plan, path), src, count, dst, k, work,
                                                         scaled, plan->scale, joined);
            return true;
        }
        return false;
    case ForwardPath::ComplexThenPostPass:
        switch (complexPath<Rules>(plan->order)) {
        case ComplexPath::Radix:
            cfftOrder6to17ZeroTail<V, false, WideSchedule>(src, count, dst, k, plan->radixTwiddles, plan->bitrevTable,
                                                           work, scaled, plan->scale);
            break;
        case ComplexPath::RadixOnLargeVec:
            cfftOrder6to17ZeroTail<LV, false, WideSchedule>(src, count, dst, k, plan->radixTwiddles,
                                                            plan->bitrevTable, work, scaled, plan->scale);
            break;
        case ComplexPath::Recursion:
            if constexpr (kRadix2Front<LV, WideSchedule>) {
                if (src == dst) return false;
                cfftLargeZeroTail<LV, false, WideLargeShape>(forwardLargeTables(plan, path), src, count, dst, k,
                                                             work, scaled, plan->scale);
                break;
            }
            return false;
        default:  // the codelets
            return false;
        }
        forwardPostPass<Rules>(plan, dst);
        return true;
    default:  // the real codelets and the real passes in registers
        return false;
    }
}

// The forward of an input of which only the first `count` samples
// (0 <= count <= N) are read, the rest taken as zero: the values of forward on
// the zero-padded input, up to the sign of an exact zero.  The paths whose
// kernels read the samples where they are do so (forwardZeroTailDirect);
// the others transform the zero-padded input in dst, in place.  src == dst
// allowed (then dst's samples from count on need not be zero).
template <class Rules>
void forwardZeroTail(const Pow2RealPlan* plan, const float* src, std::int64_t count, float* dst, float* work) {
    const int m = plan->order;
    const std::int64_t n = std::int64_t(1) << m;
    if (count >= n) {
        forward<Rules>(plan, src, dst, work);
        return;
    }
    const bool scaled = plan->scaleFwd != 0;
    if (count > 0 && forwardZeroTailDirect<Rules>(plan, forwardPath<Rules>(m, scaled), src, count, dst, work, scaled))
        return;
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    forward<Rules>(plan, dst, dst, work);
}

}  // namespace widepow2

}  // namespace FPS_VARIANT
}  // namespace fps
