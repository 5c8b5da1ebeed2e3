// Test fixture: a power-of-two real-FFT plan with a wide variant's limits and
// statuses (WideTraits) that computes with the SSE variant's algorithm, so the
// size query, initialiser and six compute entries of those limits can run on
// any processor: the same entries as a variant's own plan.
//
// The plan is the SSE layout with kind id 6.  Up to WideTraits::headerOnlyOrder
// the plan is its header alone; up to WideTraits::workFreeOrder it records no
// work size and the transforms use a small scratch area of their own.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/pow2_plan.h"
#include "core/wide_plans.h"
#include "generic/fft_rfft.h"
#include "generic/pow2_entries.h"
#include "generic/vecf_sse.h"
#include "generic/zero_fill.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace {

using PlanV = VecF<4>;
using pow2entries::kHeaderOnlyBytes;
// The largest work area the algorithm needs up to WideTraits::workFreeOrder:
// one array of 2^(order-1) complex values.
constexpr int kScratchFloats = 2 << (WideTraits::workFreeOrder - 1);
// A header-only plan whose order still needs tables (order 5) builds them for
// the call in this much room.
constexpr int kTransientPlanBytes = 512;

// Runs the forward or inverse Perm transform of a plan whose checks passed.
template <bool Inverse>
void runPerm(const Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {
    alignas(64) unsigned char transient[kTransientPlanBytes];
    alignas(64) float scratch[kScratchFloats];
    const int m = plan->order;
    if (m > 4 && m <= WideTraits::headerOnlyOrder) {
        // The plan holds no tables for this order: build them for this call.
        auto* full = reinterpret_cast<Pow2RealPlan*>(transient);
        std::memcpy(static_cast<void*>(full), plan, sizeof(Pow2RealPlan));
        pow2BuildTables<PlanV, PlanV>(full, nullptr);
        plan = full;
    }
    float* area;
    if (m <= WideTraits::workFreeOrder)
        area = scratch;
    else
        area = reinterpret_cast<float*>(alignUp64(work));
    if (Inverse)
        pow2RealInverse<PlanV, PlanV>(plan, src, dst, area);
    else
        pow2RealForward<PlanV, PlanV>(plan, src, dst, area);
}

}  // namespace

int pow2GetSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    if (order == 30 || order > WideTraits::highestPlanOrder) return STATUS_BAD_ORDER;
    if (order <= WideTraits::headerOnlyOrder) {
        *specBytes = kHeaderOnlyBytes;
        *initBytes = 0;
        *workBytes = 0;
        return STATUS_OK;
    }
    pow2RealSizes(order, specBytes, initBytes, workBytes);
    if (order <= WideTraits::workFreeOrder) *workBytes = 0;
    return STATUS_OK;
}

int pow2Init(Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory,
             unsigned char* initBuffer) {
    if (!out) return STATUS_NULL_POINTER;
    if (static_cast<unsigned>(order) > unsigned(WideTraits::highestPlanOrder)) return STATUS_BAD_ORDER;
    if (!planMemory) return STATUS_NULL_POINTER;
    auto* plan = reinterpret_cast<Pow2RealPlan*>(alignUp64(planMemory));
    std::memset(static_cast<void*>(plan), 0, POW2_PLAN_HEADER_BYTES);
    plan->kind = KIND_POW2_PLAN;
    plan->order = order;
    plan->hint = hint;
    if (!pow2SetScaling(plan, order, flag)) {
        plan->kind = 0;
        return STATUS_BAD_FLAG;
    }
    if (order >= 11 && !initBuffer) return STATUS_NULL_POINTER;
    if (order > WideTraits::headerOnlyOrder) pow2BuildTables<PlanV, PlanV>(plan, initBuffer);
    if (order <= WideTraits::workFreeOrder) plan->workBytes = 0;
    *out = plan;
    return STATUS_OK;
}

FPS_DEFINE_POW2_ENTRIES(runPerm, WideTraits::workFreeOrder)

// The forward of the leading `count` samples: here the zero-padded frame in
// dst, transformed in place.
int pow2FwdPermZeroTail(const float* src, int count, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = pow2entries::check(src, dst, plan, work, WideTraits::workFreeOrder);
    if (status != STATUS_OK) return status;
    const int n = 1 << plan->order;
    if (count < 0 || count > n) return STATUS_BAD_LENGTH;
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    return pow2FwdPerm(dst, dst, plan, work);
}

}  // namespace FPS_VARIANT
}  // namespace fps
