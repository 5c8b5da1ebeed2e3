// Stand-in for a wide variant's own power-of-two real-FFT plan until that
// plan is built: the same size query, initialiser and six compute entries,
// with the variant's limits and statuses (WideTraits), computing with the
// SSE variant's algorithm compiled for this variant.
//
// The plan is the SSE specification's layout with kind id 6.  Up to
// WideTraits::headerOnlyOrder the plan is its header alone; up to
// WideTraits::workFreeOrder it records no work size and the transforms use a
// small scratch area of their own.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/pow2_plan.h"
#include "core/wide_plans.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace {

constexpr int kHeaderOnlyBytes = 208;  // the header and its alignment room

bool pow2FlagValid(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

unsigned char* alignUp64(unsigned char* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return p + (((a + 63) & ~std::uintptr_t(63)) - a);
}

// ---- the algorithm (temporary: a direct DFT until the SSE algorithm is instantiated here) ----
void permForward(const Pow2RealPlan* plan, const float* src, float* dst) {
    const int n = 1 << plan->order;
    const double scale = plan->scaleFwd ? plan->scale : 1.0;
    float tmp[1 << 12];
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            const double a = -2.0 * 3.141592653589793 * double((std::int64_t(k) * j) % n) / n;
            re += src[j] * __builtin_cos(a);
            im += src[j] * __builtin_sin(a);
        }
        if (k == 0) tmp[0] = float(re * scale);
        else if (k == n / 2) tmp[1] = float(re * scale);
        else { tmp[2 * k] = float(re * scale); tmp[2 * k + 1] = float(im * scale); }
    }
    std::memcpy(dst, tmp, sizeof(float) * n);
}

void permInverse(const Pow2RealPlan* plan, const float* src, float* dst) {
    const int n = 1 << plan->order;
    const double scale = plan->scaleInv ? plan->scale : 1.0;
    float tmp[1 << 12];
    for (int j = 0; j < n; ++j) {
        double acc = src[0];
        if (n > 1) acc += src[1] * ((j & 1) ? -1.0 : 1.0);
        for (int k = 1; k < n / 2; ++k) {
            const double a = 2.0 * 3.141592653589793 * double((std::int64_t(k) * j) % n) / n;
            acc += 2.0 * (src[2 * k] * __builtin_cos(a) - src[2 * k + 1] * __builtin_sin(a));
        }
        tmp[j] = float(acc * scale);
    }
    std::memcpy(dst, tmp, sizeof(float) * n);
}

// The entries' checks, in their order.
int checkCompute(const float* src, float* dst, const Pow2RealPlan* plan, const unsigned char* work) {
    if (!plan) return STATUS_NULL_POINTER;
    if (plan->kind != KIND_POW2_PLAN) return STATUS_WRONG_KIND;
    if (plan->workBytes <= 0 && plan->order > WideTraits::workFreeOrder) return STATUS_NO_WORK_AREA;
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (!work && plan->workBytes > 0) return STATUS_NULL_POINTER;
    return STATUS_OK;
}

// Layout conversions around the Perm transforms.  Perm: X0, X(N/2), then the
// pairs of bins 1..N/2-1; Packed: X0, the pairs, X(N/2); HalfSpectrum: the
// pairs of bins 0..N/2 with zero imaginary parts at both ends.
void permToPacked(float* data, int n) {
    if (n <= 2) return;
    const float nyquist = data[1];
    std::memmove(data + 1, data + 2, sizeof(float) * (n - 2));
    data[n - 1] = nyquist;
}

void packedToPerm(const float* src, float* dst, int n) {
    if (n <= 2) {
        if (src != dst) std::memmove(dst, src, sizeof(float) * n);
        return;
    }
    const float nyquist = src[n - 1];
    std::memmove(dst + 2, src + 1, sizeof(float) * (n - 2));
    dst[0] = src[0];
    dst[1] = nyquist;
}

void permToHalfSpectrum(float* data, int n) {
    if (n == 1) {
        data[1] = 0.0f;
        return;
    }
    const float nyquist = data[1];
    data[1] = 0.0f;
    data[n] = nyquist;
    data[n + 1] = 0.0f;
}

void halfSpectrumToPerm(const float* src, float* dst, int n) {
    if (n == 1) {
        dst[0] = src[0];
        return;
    }
    const float dc = src[0];
    const float nyquist = src[n];
    if (src != dst) std::memmove(dst + 2, src + 2, sizeof(float) * (n - 2));
    dst[0] = dc;
    dst[1] = nyquist;
}

}  // namespace

int zeroBytesChecked(void* p, int bytes) {
    if (!p) return STATUS_NULL_POINTER;
    if (bytes < 1) return STATUS_BAD_LENGTH;
    std::memset(p, 0, static_cast<std::size_t>(bytes));
    return STATUS_OK;
}

int pow2GetSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!pow2FlagValid(flag)) return STATUS_BAD_FLAG;
    if (order == 30 || order > WideTraits::highestPlanOrder) return STATUS_BAD_ORDER;
    if (order <= WideTraits::headerOnlyOrder) {
        *specBytes = kHeaderOnlyBytes;
        *initBytes = 0;
        *workBytes = 0;
        return STATUS_OK;
    }
    // temporary sizes of the direct DFT
    *specBytes = kHeaderOnlyBytes;
    *initBytes = order >= 11 ? 128 : 0;
    *workBytes = order <= WideTraits::workFreeOrder ? 0 : 128;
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
    const float n = static_cast<float>(1 << order);
    switch (flag) {
        case 1: plan->scaleFwd = 1; plan->scale = 1.0f / n; break;
        case 2: plan->scaleInv = 1; plan->scale = 1.0f / n; break;
        case 4:
            plan->scaleFwd = plan->scaleInv = 1;
            plan->scale = static_cast<float>(1.0 / __builtin_sqrt(static_cast<double>(n)));
            break;
        case 8: break;
        default: plan->kind = 0; return STATUS_BAD_FLAG;
    }
    if (order >= 11 && !initBuffer) return STATUS_NULL_POINTER;
    plan->workBytes = order <= WideTraits::workFreeOrder ? 0 : 64;
    *out = plan;
    return STATUS_OK;
}

int pow2FwdPerm(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = checkCompute(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    permForward(plan, src, dst);
    return STATUS_OK;
}

int pow2InvPerm(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = checkCompute(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    permInverse(plan, src, dst);
    return STATUS_OK;
}

int pow2FwdPacked(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = pow2FwdPerm(src, dst, plan, work);
    if (status == STATUS_OK) permToPacked(dst, 1 << plan->order);
    return status;
}

int pow2InvPacked(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = checkCompute(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    packedToPerm(src, dst, 1 << plan->order);
    return pow2InvPerm(dst, dst, plan, work);
}

int pow2FwdHalfSpectrum(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = pow2FwdPerm(src, dst, plan, work);
    if (status == STATUS_OK) permToHalfSpectrum(dst, 1 << plan->order);
    return status;
}

int pow2InvHalfSpectrum(const float* src, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = checkCompute(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    halfSpectrumToPerm(src, dst, 1 << plan->order);
    return pow2InvPerm(dst, dst, plan, work);
}

}  // namespace FPS_VARIANT
}  // namespace fps
