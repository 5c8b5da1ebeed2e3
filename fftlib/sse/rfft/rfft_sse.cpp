// The SSE variant's real FFT: size query, initialisation and the forward and
// inverse transforms behind the public dispatch.  The algorithm is the generic
// one instantiated over four-lane SSE vectors; this file holds the argument
// checks and the specification record (kind 7).
#include <cstdint>
#include <cstring>

#include "core/bodies.h"
#include "core/scale_flags.h"
#include "generic/vecf_sse.h"
#include "generic/fft_rfft.h"
#include "sse/kernels/memory_kernels_sse.h"
#include "sse/rfft/rfft_sse.h"

namespace fps {
namespace sse {

namespace {

using V4 = VecF<4>;

// Shared checks of the two transforms; on success the plan and the work area
// (null when none is needed).
inline int checkTransform(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work,
                          const Pow2RealPlan*& plan, float*& area) {
    if (!spec) return STATUS_NULL_POINTER;
    plan = reinterpret_cast<const Pow2RealPlan*>(spec);
    if (plan->kind != kSpecKind) return STATUS_WRONG_KIND;
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (plan->workBytes > 0 && !work) return STATUS_NULL_POINTER;
    area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    return STATUS_OK;
}

// Either transform: the shared checks, then the algorithm of that direction.
template <bool Forward>
int transformChecked(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    const Pow2RealPlan* plan = nullptr;
    float* area = nullptr;
    const int status = checkTransform(src, dst, spec, work, plan, area);
    if (status != STATUS_OK) return status;
    if constexpr (Forward) {
        pow2RealForward<V4, V4>(plan, src, dst, area);
    } else {
        pow2RealInverse<V4, V4>(plan, src, dst, area);
    }
    return STATUS_OK;
}

// The forward of an input of which only the first `count` samples are read:
// the zero-padded input in dst, transformed in place.
int forwardZeroTail(const float* src, int count, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    const Pow2RealPlan* plan = nullptr;
    float* area = nullptr;
    const int status = checkTransform(src, dst, spec, work, plan, area);
    if (status != STATUS_OK) return status;
    const int n = 1 << plan->order;
    if (count < 0 || count > n) return STATUS_BAD_LENGTH;
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    pow2RealForward<V4, V4>(plan, dst, dst, area);
    return STATUS_OK;
}

}  // namespace

}  // namespace sse
}  // namespace fps

using fps::sse::Pow2RealPlan;
using fps::sse::V4;

extern "C" {

int fpsFFTGetSize_R_32f_sse(int order, int flag, FpsHintAlgorithm, int* specSize, int* initSize,
                            int* workSize) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specSize || !initSize || !workSize) return STATUS_NULL_POINTER;
    if (!fps::isScaleFlag(flag)) return STATUS_BAD_FLAG;
    if (order == 30) return STATUS_BAD_ORDER;
    fps::sse::pow2RealSizes(order, specSize, initSize, workSize);
    return STATUS_OK;
}

int fpsFFTInit_R_32f_sse(FFTSpec_R_32f** spec, int order, int flag, FpsHintAlgorithm hint,
                         unsigned char* specMem, unsigned char* initBuf) {
    if (!spec) return STATUS_NULL_POINTER;
    if (static_cast<unsigned>(order) > static_cast<unsigned>(fps::sse::kPow2MaxOrder)) return STATUS_BAD_ORDER;
    if (!specMem) return STATUS_NULL_POINTER;
    auto* plan = reinterpret_cast<Pow2RealPlan*>(fps::sse::alignUp64(specMem));
    fps::sse::zeroBytes_sse(plan, sizeof(Pow2RealPlan));
    plan->order = order;
    plan->hint = static_cast<std::int32_t>(hint);
    // The kind id is written last: a record that failed to initialise keeps
    // kind 0, which no transform accepts.
    if (!fps::sse::pow2SetScaling(plan, order, flag)) return STATUS_BAD_FLAG;
    if (order >= 11 && !initBuf) return STATUS_NULL_POINTER;
    fps::sse::pow2BuildTables<V4, V4>(plan, initBuf);
    plan->kind = fps::sse::kSpecKind;
    *spec = reinterpret_cast<FFTSpec_R_32f*>(plan);
    return STATUS_OK;
}

int fpsFFTFwd_RToPerm_32f_sse(const float* src, float* dst, const FFTSpec_R_32f* spec,
                              unsigned char* work) {
    return fps::sse::transformChecked<true>(src, dst, spec, work);
}

int fpsFFTInv_PermToR_32f_sse(const float* src, float* dst, const FFTSpec_R_32f* spec,
                              unsigned char* work) {
    return fps::sse::transformChecked<false>(src, dst, spec, work);
}

int fpsFFTFwdZeroTail_RToPerm_32f_sse(const float* src, int count, float* dst, const FFTSpec_R_32f* spec,
                                      unsigned char* work) {
    return fps::sse::forwardZeroTail(src, count, dst, spec, work);
}

}  // extern "C"
