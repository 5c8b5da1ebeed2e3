// What the descriptor layer of the wide variants needs of each variant's
// plans: the power-of-two real-FFT plan (size query, initialiser and six
// compute entries, and its radix kernel and cache-blocked complex FFT alone), the any-length real plan, and the checked zero fill.
// Declared once for fps::avx2, fps::avx512 and fps::apx.
#pragma once
#include <cstdint>

#include "core/descriptor.h"
#include "core/scale_flags.h"

namespace fps {

// Stamps out, in a namespace named by the macro's argument, one identical set of prototypes, so
// code can call a variant's plans by qualifying the name. Both plan families follow one path: a
// size query fills three byte counts (plan, initialiser's scratch, compute work), the initialiser
// works in memory the caller supplies, and the compute entries take the plan as const with a
// separate work buffer. pow2Init also hands back the plan's address through its first parameter,
// while anyLenInit has no such output. The radix and large complex entries return void, so unlike
// the int entries they have no status to report.
#define FPS_DECLARE_WIDE_PLANS(v)                                                              \
    namespace v {                                                                              \
    int zeroBytesChecked(void* p, int bytes);                                                  \
    int pow2GetSize(int order, int flag, int hint, int* specBytes, int* initBytes,             \
                    int* workBytes);                                                           \
    int pow2Init(::fps::Pow2RealPlan** plan, int order, int flag, int hint, unsigned char* planMemory, \
                 unsigned char* initBuffer);                                                   \
    int pow2FwdPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work); \
    int pow2InvPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work); \
    int pow2FwdPermZeroTail(const float* src, int count, float* dst, const ::fps::Pow2RealPlan* plan, \
                            unsigned char* work);                                              \
    int pow2FwdPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                  \
                      unsigned char* work);                                                    \
    int pow2InvPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                  \
                      unsigned char* work);                                                    \
    int pow2FwdHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,            \
                            unsigned char* work);                                              \
    int pow2InvHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,            \
                            unsigned char* work);                                              \
    void cfftFwdRadix(const float* src, float* dst, int n, const float* layout,                 \
                      const std::int32_t* bitrev, float* work);                                \
    void cfftInvRadix(const float* src, float* dst, int n, const float* layout,                 \
                      const std::int32_t* bitrev, float* work);                                \
    void cfftFwdLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,     \
                      unsigned char* work);                                                    \
    void cfftInvLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,     \
                      unsigned char* work);                                                    \
    int anyLenGetSize(int length, int flag, int hint, int* specBytes, int* initBytes,          \
                      int* workBytes);                                                         \
    int anyLenInit(int length, int flag, int hint, unsigned char* planMemory,                  \
                   unsigned char* initBuffer);                                                 \
    int anyLenFwdPerm(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,                \
                      unsigned char* work);                                                    \
    int anyLenInvPerm(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,                \
                      unsigned char* work);                                                    \
    int anyLenFwdPacked(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,              \
                        unsigned char* work);                                                  \
    int anyLenInvPacked(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,              \
                        unsigned char* work);                                                  \
    int anyLenFwdHalfSpectrum(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,        \
                              unsigned char* work);                                            \
    int anyLenInvHalfSpectrum(const float* src, float* dst, const ::fps::AnyLenRealPlan* plan,        \
                              unsigned char* work);                                            \
    }

// The argument must be the bare namespace name, the same token the variant's sources use as
// FPS_VARIANT; otherwise their definitions land in another namespace and calls through these
// prototypes fail to link. Changing a parameter type in the macro needs the same change in each
// definition: a mismatch is accepted by the compiler as a new overload and shows up only at link
// time. The anyLen prototypes are matched by the definitions in anylen_pending.h, which includes
// this header first. No semicolon follows the call because the expansion ends with the brace
// closing the namespace. The SSE variant is not declared here.
FPS_DECLARE_WIDE_PLANS(avx2)
FPS_DECLARE_WIDE_PLANS(avx512)
FPS_DECLARE_WIDE_PLANS(apx)


}  // namespace fps
