// The six compute entries of a wide variant's power-of-two plan, written once
// around the variant's Perm transforms: the checks in their order, and the
// conversions between the Perm layout and the Packed and HalfSpectrum
// layouts.  Perm: X0, X(N/2), then the pairs of bins 1..N/2-1; Packed: X0,
// the pairs, X(N/2); HalfSpectrum: the pairs of bins 0..N/2 with zero
// imaginary parts at both ends (one point: X0, 0).
#pragma once
#include <cstring>

#include "core/pow2_plan.h"
#include "core/wide_plans.h"
#include "fps/fps.h"
#include "generic/fft_rfft.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace pow2entries {

constexpr int kHeaderOnlyBytes = 208;  // a plan that is its header alone, with its alignment room

// The entries' checks, in their order; plans above workFreeOrder need a work
// area.
inline int check(const float* src, const float* dst, const ::fps::Pow2RealPlan* plan, const unsigned char* work,
                 int workFreeOrder) {
    // The plan pointer comes first because each later test but the one on src and dst reads a
    // field of the plan.
    if (!plan) return STATUS_NULL_POINTER;
    // The kind is tested before workBytes and order are read, so a block that is not a
    // power-of-two plan is refused before its other fields count for anything.
    if (plan->kind != KIND_POW2_PLAN) return STATUS_WRONG_KIND;
    // A plan with no recorded work size is accepted only up to workFreeOrder; above it the call
    // fails even if the caller passes a work pointer. This test stands before the one on src and
    // dst, so a call with both faults returns STATUS_NO_WORK_AREA.
    if (plan->workBytes <= 0 && plan->order > workFreeOrder) return STATUS_NO_WORK_AREA;
    if (!src || !dst) return STATUS_NULL_POINTER;
    // A null work pointer is accepted when the plan records no work size; the test above has
    // already limited such plans to workFreeOrder.
    if (!work && plan->workBytes > 0) return STATUS_NULL_POINTER;
    return STATUS_OK;
}

// Works in place on n floats. With n = 8, X0 X4 r1 i1 r2 i2 r3 i3 becomes X0 r1 i1 r2 i2 r3 i3 X4:
// six floats move down one place and X4 goes to index 7. For n of 1 or 2 there are no pairs and
// both layouts agree.
inline void permToPacked(float* data, int n) {
    if (n <= 2) return;
    // Saved first, because the move below writes over data[1].
    const float nyquist = data[1];
    // Source and destination overlap in all but one float, so this has to be memmove, not memcpy.
    std::memmove(data + 1, data + 2, sizeof(float) * (n - 2));
    data[n - 1] = nyquist;
}

// The reverse of permToPacked, from src to dst, which may be the same array. The pairs move up one
// place, from index 1 to index 2.
inline void packedToPerm(const float* src, float* dst, int n) {
    if (n <= 2) {
        // The layouts agree at these lengths, so a plain copy is enough, and in place there is
        // nothing to do.
        if (src != dst) std::memmove(dst, src, sizeof(float) * n);
        return;
    }
    const float dc = src[0];
    // Read before the move: in place, the move fills indices 2 to n - 1 and so overwrites this
    // value.
    const float nyquist = src[n - 1];
    std::memmove(dst + 2, src + 1, sizeof(float) * (n - 2));
    dst[0] = dc;
    dst[1] = nyquist;
}

// Works in place, but data must have room for n + 2 floats, two more than the transform's n. With
// n = 8 the pairs of bins 1 to 3 already lie at indices 2 to 7; only X4 moves, from index 1 to
// index 8, and indices 1 and 9 become zero.
inline void permToHalfSpectrum(float* data, int n) {
    // One point has no X(N/2): data[1] lies past the single value of the Perm layout, so it is set
    // to zero and not read.
    if (n == 1) {
        data[1] = 0.0f;
        return;
    }
    const float nyquist = data[1];
    data[1] = 0.0f;
    data[n] = nyquist;
    data[n + 1] = 0.0f;
}

// Reads src up to index n and writes n floats to dst. The imaginary parts at both ends, src[1] and
// src[n + 1], are ignored, so nonzero values there do not change the result.
inline void halfSpectrumToPerm(const float* src, float* dst, int n) {
    if (n == 1) {
        dst[0] = src[0];
        return;
    }
    const float dc = src[0];
    const float nyquist = src[n];
    // The pairs have the same indices in both layouts, so in place they stay where they are. With
    // n = 2 the length is zero and only the two ends are written.
    if (src != dst) std::memmove(dst + 2, src + 2, sizeof(float) * (n - 2));
    dst[0] = dc;
    dst[1] = nyquist;
}

}  // namespace pow2entries
}  // namespace FPS_VARIANT
}  // namespace fps

// Defines pow2FwdPerm ... pow2InvHalfSpectrum of the current variant namespace
// from runPerm<Inverse>(plan, src, dst, work), a transform of a plan whose
// checks passed: the forward three, the inverse three, or all six.
#define FPS_DEFINE_POW2_FORWARD_ENTRIES(runPerm, workFreeOrder)                                              \
    int pow2FwdPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {    \
        const int status = pow2entries::check(src, dst, plan, work, workFreeOrder);                          \
        if (status != STATUS_OK) return status;                                                              \
        runPerm<false>(plan, src, dst, work);                                                                \
        return STATUS_OK;                                                                                    \
    }                                                                                                        \
    int pow2FwdPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {  \
        const int status = pow2FwdPerm(src, dst, plan, work);                                                \
        if (status == STATUS_OK) pow2entries::permToPacked(dst, 1 << plan->order);                           \
        return status;                                                                                       \
    }                                                                                                        \
    int pow2FwdHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                   \
                            unsigned char* work) {                                                           \
        const int status = pow2FwdPerm(src, dst, plan, work);                                                \
        if (status == STATUS_OK) pow2entries::permToHalfSpectrum(dst, 1 << plan->order);                     \
        return status;                                                                                       \
    }
// The Packed and HalfSpectrum entries first rearrange src into dst, then run the transform in
// place on dst, so runPerm must accept equal source and destination. A src separate from dst is
// not written by the conversion. The checks have to come before the conversion, which reads
// plan->order and writes dst; after it runPerm is called directly, so they run only once.
#define FPS_DEFINE_POW2_INVERSE_ENTRIES(runPerm, workFreeOrder)                                              \
    int pow2InvPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {    \
        const int status = pow2entries::check(src, dst, plan, work, workFreeOrder);                          \
        if (status != STATUS_OK) return status;                                                              \
        runPerm<true>(plan, src, dst, work);                                                                 \
        return STATUS_OK;                                                                                    \
    }                                                                                                        \
    int pow2InvPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {  \
        const int status = pow2entries::check(src, dst, plan, work, workFreeOrder);                          \
        if (status != STATUS_OK) return status;                                                              \
        pow2entries::packedToPerm(src, dst, 1 << plan->order);                                               \
        runPerm<true>(plan, dst, dst, work);                                                                 \
        return STATUS_OK;                                                                                    \
    }                                                                                                        \
    int pow2InvHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                   \
                            unsigned char* work) {                                                           \
        const int status = pow2entries::check(src, dst, plan, work, workFreeOrder);                          \
        if (status != STATUS_OK) return status;                                                              \
        pow2entries::halfSpectrumToPerm(src, dst, 1 << plan->order);                                         \
        runPerm<true>(plan, dst, dst, work);                                                                 \
        return STATUS_OK;                                                                                    \
    }
// Passes the same transform and the same limit to both halves, so runPerm must accept false and
// true as its template argument. The entries are ordinary functions, not inline ones: each half
// may be expanded only once per variant namespace in a program, and a unit that holds one
// direction uses that half's macro alone.
#define FPS_DEFINE_POW2_ENTRIES(runPerm, workFreeOrder)   \
    FPS_DEFINE_POW2_FORWARD_ENTRIES(runPerm, workFreeOrder) \
    FPS_DEFINE_POW2_INVERSE_ENTRIES(runPerm, workFreeOrder)
