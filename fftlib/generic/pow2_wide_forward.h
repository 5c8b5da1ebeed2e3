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
template <class Rules, bool Inv>
FPS_INLINE void complexCodelet(int k, const float* src, float* dst, bool scaled, float scale) {
    using V4 = VecF<4>;
    using V8 = VecF<8>;
    if (k == 4) {
        if (scaled)
            complexCodeletGrid<V4, 4, Inv, CodeletScale::Outputs>(src, dst, scale);
        else
            complexCodeletGrid<V4, 4, Inv, CodeletScale::None>(src, dst, scale);
    } else if (k == 5) {
        if (scaled)
            complexCodelet32Packed<V8, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodelet32Packed<V8, Inv, CodeletScale::None>(src, dst, scale);
    } else if (k == 6 || Rules::codeletOrder < 8) {
        if (scaled)
            complexCodeletGrid<V8, 8, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodeletGrid<V8, 8, Inv, CodeletScale::None>(src, dst, scale);
    } else {
        if (scaled)
            complexCodeletGrid<V8, 16, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodeletGrid<V8, 16, Inv, CodeletScale::None>(src, dst, scale);
    }
}

// The unscaled or scaled half-length complex FFT of the plan's order, src to
// dst (src == dst allowed); work is the aligned work area (null when the plan
// records none).
template <class Rules, bool Inv>
void complexFft(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const int k = m - 1;
    if (m <= Rules::codeletOrder) {
        complexCodelet<Rules, Inv>(k, src, dst, scaled, plan->scale);
    } else if (m <= Rules::radixOrder) {
        if (radixOnLargeVec<Rules>(m))
            cfftOrder6to17<LargeVec<Rules>, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable,
                                                               work, scaled, plan->scale);
        else
            cfftOrder6to17<V, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable, work, scaled,
                                                 plan->scale);
    } else {
        const LargeTables tables{plan->radixTwiddles, plan->levelTwiddles, plan->workBytes};
        cfftLarge<LargeVec<Rules>, Inv, WideLargeShape>(tables, src, dst, k, work, scaled, plan->scale);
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

// The recursion's tables for the forward of a plan: a radix kernel's plan
// that runs it (largeForward) holds the leaves' layout at levelTwiddles[1].
template <class Rules>
LargeTables forwardLargeTables(const Pow2RealPlan* plan) {
    const float* const leaves = largeForward<Rules>(plan->order) ? plan->levelTwiddles[1] : plan->radixTwiddles;
    return {leaves, plan->levelTwiddles, plan->workBytes};
}

// The forward of a plan that runs the cache-blocked recursion with the
// post-pass joined to its last combining stage (joinsLargePostPass;
// FwdPostPassJoined): the array makes no trip through memory for the
// post-pass alone.
template <class Rules>
void forwardLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    const LargeTables tables = forwardLargeTables<Rules>(plan);
    const FwdPostPassJoined<LargeVec<Rules>, true> joined{std::int64_t(1) << (plan->order - 1),
                                                          plan->fwdRealTwiddles};
    cfftLarge<LargeVec<Rules>, false, WideLargeShape>(tables, src, dst, plan->order - 1, work, scaled, plan->scale,
                                                      joined);
}

// Whether real order m runs its real pass in registers around its complex
// codelet (real_pass_in_registers.h): orders 6 and 7, whose codelets (the
// packed 32-point one, the 64-point grid) run on eight-lane vectors on every
// wide plan.
template <class Rules>
constexpr bool realPassInRegisters(int m) {
    return (m == 6 || m == 7) && Rules::headerOnlyOrder < m && m <= Rules::codeletOrder;
}

template <class Rules>
void forward(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    const int m = plan->order;
    const bool scaled = plan->scaleFwd != 0;
    if (m <= Rules::headerOnlyOrder) {
        realSmallForward(m, src, dst, plan->scale, scaled);
        return;
    }
    if (realPassInRegisters<Rules>(m)) {
        const float* tw = plan->fwdRealTwiddles;
        if (m == 6) {
            if (scaled)
                realForward64Packed<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realForward64Packed<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        } else {
            if (scaled)
                realForward128Grid<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realForward128Grid<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        }
        return;
    }
    if constexpr (Rules::Vec::width == 8) {
        if (largeForward<Rules>(m)) {
            // In place through a copy in the work area, as the inverse (the
            // gather reads all of it before the matrices take its start).
            if (src == dst) {
                std::memcpy(work, src, sizeof(float) * (std::size_t(1) << m));
                src = work;
            }
            forwardLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (Rules::Vec::width >= 8) {
        if (joinsPostPass<Rules>(m, scaled)) {
            withJoinedPostPass<Rules>(plan, [&](const auto& last) {
                cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(
                    src, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, false, plan->scale, last);
            });
            return;
        }
        if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) {
            cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(
                src, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
            forwardPostPassSplit<Rules>(plan, dst);
            return;
        }
    }
    if constexpr (Rules::Vec::width == 8) {
        if (joinsLargePostPass<Rules>(m)) {
            forwardLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    complexFft<Rules, false>(plan, src, dst, work, scaled);
    forwardPostPass<Rules>(plan, dst);
}

// The forward of an input of which only the first `count` samples
// (0 <= count <= N) are read, the rest taken as zero: the values of forward on
// the zero-padded input, up to the sign of an exact zero.  The radix kernels
// read the samples where they are and skip the zero upper half where count is
// at most N/2; the other plans transform the zero-padded input in dst, in
// place.  src == dst allowed (then dst's samples from count on need not be
// zero).
template <class Rules>
void forwardZeroTail(const Pow2RealPlan* plan, const float* src, std::int64_t count, float* dst, float* work) {
    const int m = plan->order;
    const std::int64_t n = std::int64_t(1) << m;
    if (count >= n) {
        forward<Rules>(plan, src, dst, work);
        return;
    }
    if (count > 0 && m > Rules::codeletOrder && m <= Rules::radixOrder && !largeForward<Rules>(m)) {
        const bool scaled = plan->scaleFwd != 0;
        if constexpr (Rules::Vec::width >= 8) {
            if (joinsPostPass<Rules>(m, scaled)) {
                withJoinedPostPass<Rules>(plan, [&](const auto& last) {
                    cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule, false>(
                        src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, false, plan->scale,
                        last);
                });
                return;
            }
            if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) {
                cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule, false>(
                    src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
                forwardPostPassSplit<Rules>(plan, dst);
                return;
            }
        }
        if (radixOnLargeVec<Rules>(m))
            cfftOrder6to17ZeroTail<LargeVec<Rules>, false, WideSchedule>(
                src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
        else
            cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule>(
                src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
        forwardPostPass<Rules>(plan, dst);
        return;
    }
    // Out of place the recursion's gather reads the samples where they are.
    // Measured (bench_ab): bench/results/wide_plan.md, forwardZeroTail.
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        const bool large = largeForward<Rules>(m);
        // In place, where the forward runs the recursion in place through a
        // copy in the work area (largeForward), through a copy of the
        // samples alone.
        if (count > 0 && src == dst && large) {
            std::memcpy(work, src, sizeof(float) * static_cast<std::size_t>(count));
            src = work;
        }
        if (count > 0 && src != dst && (m > Rules::radixOrder || large)) {
            const LargeTables tables = forwardLargeTables<Rules>(plan);
            const bool scaled = plan->scaleFwd != 0;
            if (Rules::Vec::width == 8 && (joinsLargePostPass<Rules>(m) || large)) {
                const FwdPostPassJoined<LargeVec<Rules>, true> joined{std::int64_t(1) << (m - 1),
                                                                      plan->fwdRealTwiddles};
                cfftLargeZeroTail<LargeVec<Rules>, false, WideLargeShape>(tables, src, count, dst, m - 1, work,
                                                                          scaled, plan->scale, joined);
                return;
            }
            cfftLargeZeroTail<LargeVec<Rules>, false, WideLargeShape>(tables, src, count, dst, m - 1, work, scaled,
                                                                      plan->scale);
            forwardPostPass<Rules>(plan, dst);
            return;
        }
    }
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    forward<Rules>(plan, dst, dst, work);
}

}  // namespace widepow2

}  // namespace FPS_VARIANT
}  // namespace fps
