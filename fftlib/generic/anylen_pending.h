// Stand-in for a wide variant's any-length real plan until the any-length
// engine is built: the size query and the initialiser check their arguments
// as the engine will, then refuse every length with STATUS_ENGINE_FAILURE, and
// the compute entries refuse every plan.  No public function reaches them
// (the public transforms always describe a power of two).
#pragma once
#include "core/wide_plans.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace {
int refuseCompute(const float* src, float* dst, const AnyLenRealPlan* plan) {
    if (!plan || !src || !dst) return STATUS_NULL_POINTER;
    return STATUS_WRONG_KIND;  // no any-length plan is ever built
}
}  // namespace

int anyLenGetSize(int length, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (length <= 0) return STATUS_BAD_LENGTH;
    if ((length & (length - 1)) != 0 && length > 134217727) return STATUS_BAD_LENGTH;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    return STATUS_ENGINE_FAILURE;
}

int anyLenInit(int length, int flag, int, unsigned char* planMemory, unsigned char*) {
    if (!planMemory) return STATUS_NULL_POINTER;
    if (length <= 0) return STATUS_BAD_LENGTH;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    return STATUS_ENGINE_FAILURE;
}

int anyLenFwdPerm(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }
int anyLenInvPerm(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }
int anyLenFwdPacked(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }
int anyLenInvPacked(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }
int anyLenFwdHalfSpectrum(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }
int anyLenInvHalfSpectrum(const float* s, float* d, const AnyLenRealPlan* p, unsigned char*) { return refuseCompute(s, d, p); }

}  // namespace FPS_VARIANT
}  // namespace fps
