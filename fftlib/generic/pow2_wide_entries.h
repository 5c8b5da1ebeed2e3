// The power-of-two plan of a wide variant: the entries.  The one-order
// span-16 forms of the forward and inverse, the Perm transform's dispatch over
// the orders (runPerm), the size query and the initialiser, and the macro that
// defines the variant's entries from them.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/pow2_entries.h"
#include "generic/pow2_wide_inverse.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// forward of span16Path's order C + 1: the same passes on the same values.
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

// inverse of span16Path's order C + 1: the same passes on the same values
// (at order 8 out of place to an aligned destination the pre-pass and the
// first pass in one loop, elsewhere the rows in the work area or in dst).
template <class Rules, int C, bool S>
FPS_INLINE void inverseSpan16Passes(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    constexpr std::int64_t M = std::int64_t(1) << C;
    const bool scaled = plan->scaleInv != 0;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    constexpr bool P = pairLaneBlocks<V, WideSchedule>(C);
    if constexpr (C == 7) {
        if (src != dst && dstAligned) {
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
    if (scalesInFirstPass<Rules>(plan))
        inverseSpan16Passes<Rules, C, true>(plan, src, dst, work);
    else
        inverseSpan16Passes<Rules, C, false>(plan, src, dst, work);
}

// The Perm transform of a plan whose checks passed.
template <class Rules, bool Inverse>
void runPerm(const Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    if constexpr (Rules::Vec::width == 8 && kRadix2Front<typename Rules::Vec, WideSchedule>) {
        if (span16Path<Rules>(plan->order)) {
            withConstantOrder<Rules::codeletOrder, kSpan16PathMaxOrder - 1>(plan->order - 1, [&](auto order) {
                if constexpr (!std::is_same_v<decltype(order), int>) {
                    if constexpr (Inverse)
                        inverseSpan16<Rules, order.value>(plan, src, dst, area);
                    else
                        forwardSpan16<Rules, order.value>(plan, src, dst, area);
                }
            });
            return;
        }
    }
    if constexpr (Inverse)
        inverse<Rules>(plan, src, dst, area);
    else
        forward<Rules>(plan, src, dst, area);
}

// The checked entry of forwardZeroTail: the Perm entries' checks, then a
// count outside 0..N is refused.
template <class Rules>
int fwdPermZeroTail(const float* src, int count, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = pow2entries::check(src, dst, plan, work, Rules::codeletOrder);
    if (status != STATUS_OK) return status;
    if (count < 0 || count > (1 << plan->order)) return STATUS_BAD_LENGTH;
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    forwardZeroTail<Rules>(plan, src, count, dst, area);
    return STATUS_OK;
}

template <class Rules>
int getSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    if (order == 30 || order > Rules::highestOrder) return STATUS_BAD_ORDER;
    sizes<Rules>(order, specBytes, initBytes, workBytes);
    return STATUS_OK;
}

// Builds the plan.  A plan whose initialisation fails carries kind 0, so no
// compute entry accepts it, even where the memory held a valid plan before.
template <class Rules>
int init(Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory, unsigned char* initBuffer) {
    if (!out) return STATUS_NULL_POINTER;
    if (static_cast<unsigned>(order) > unsigned(Rules::highestOrder)) return STATUS_BAD_ORDER;
    if (!planMemory) return STATUS_NULL_POINTER;
    auto* plan = reinterpret_cast<Pow2RealPlan*>(alignUp64(planMemory));
    zeroBytesChecked(plan, POW2_PLAN_HEADER_BYTES);
    plan->order = order;
    plan->hint = hint;
    if (!pow2SetScaling(plan, order, flag)) return STATUS_BAD_FLAG;
    if (order >= kSineFromOrder && !initBuffer) return STATUS_NULL_POINTER;
    if (order <= Rules::headerOnlyOrder)
        plan->workBytes = 0;
    else
        buildTables<Rules>(plan, initBuffer);
    plan->kind = KIND_POW2_PLAN;
    *out = plan;
    return STATUS_OK;
}

}  // namespace widepow2

// The variant's size query, initialiser and six entries, over its rules.  A
// variant's plan compiles in three translation units, so that the builds
// spread over the cores: the size query and the initialiser
// (FPS_DEFINE_WIDE_POW2_SETUP), and each direction's entries with the
// transforms under them (FPS_DEFINE_WIDE_POW2_DIRECTION(Rules, Inverse)).
#define FPS_DEFINE_WIDE_POW2_SETUP(Rules)                                                                    \
    int pow2GetSize(int order, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {         \
        return widepow2::getSize<Rules>(order, flag, hint, specBytes, initBytes, workBytes);                 \
    }                                                                                                        \
    int pow2Init(::fps::Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory,        \
                 unsigned char* initBuffer) {                                                                \
        return widepow2::init<Rules>(out, order, flag, hint, planMemory, initBuffer);                        \
    }                                                                                                        \
    std::string pow2Describe(int order, int flag, bool inverse, bool inPlace) {                              \
        return widepow2::describe<Rules>(order, flag, inverse, inPlace);                                     \
    }
#define FPS_DEFINE_WIDE_POW2_DIRECTION(Rules, Inverse)                                                       \
    template <bool Inv>                                                                                      \
    void runWidePerm(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {   \
        widepow2::runPerm<Rules, Inv>(plan, src, dst, work);                                                 \
    }                                                                                                        \
    FPS_WIDE_POW2_DIRECTION_##Inverse(Rules)
#define FPS_WIDE_POW2_DIRECTION_false(Rules)                                                                 \
    void cfftFwdRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, false>(src, dst, n, layout, bitrev, work);                          \
    }                                                                                                        \
    void cfftFwdLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, false>(plan, src, dst, k, work);                                    \
    }                                                                                                        \
    int pow2FwdPermZeroTail(const float* src, int count, float* dst, const ::fps::Pow2RealPlan* plan,         \
                            unsigned char* work) {                                                           \
        return widepow2::fwdPermZeroTail<Rules>(src, count, dst, plan, work);                                \
    }                                                                                                        \
    FPS_DEFINE_POW2_FORWARD_ENTRIES(runWidePerm, Rules::codeletOrder)
#define FPS_WIDE_POW2_DIRECTION_true(Rules)                                                                  \
    void cfftInvRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, true>(src, dst, n, layout, bitrev, work);                           \
    }                                                                                                        \
    void cfftInvLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, true>(plan, src, dst, k, work);                                     \
    }                                                                                                        \
    FPS_DEFINE_POW2_INVERSE_ENTRIES(runWidePerm, Rules::codeletOrder)

}  // namespace FPS_VARIANT
}  // namespace fps
