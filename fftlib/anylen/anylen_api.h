// The any-length engine's functions beyond the six real entries and the real
// plan's size query and initialiser (declared with the other wide plans): its
// complex plan, complex entries, power-of-two complex sub-plan and products.
#pragma once
#include <cstdint>

#include "anylen/anylen_plan.h"

namespace fps {

// Where the engine's fills change method: a byte fill of more than
// streamingFrom bytes asks cacheBytes (largestCacheBytes) for the largest
// cache and streams past the caches when it is larger; zeroComplex uses
// vector stores up to vectorZeroUpTo bytes and the string store above, in
// pieces of at most zeroPiece bytes.  The engine runs with its own values;
// tests hand the fills lower ones through the seam below.
struct AnyLenFillLimits {
    int streamingFrom;
    std::int64_t vectorZeroUpTo;
    std::int64_t zeroPiece;
    int (*cacheBytes)(int* bytes);
};

#define FPS_DECLARE_ANYLEN_ENGINE(v)                                                                   \
    namespace v {                                                                                      \
    int anyLenComplexGetSize(int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes); \
    int anyLenComplexInit(int n, int flag, int hint, AnyLenComplexPlan* plan, unsigned char* initBuffer); \
    int anyLenComplexFwd(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work); \
    int anyLenComplexInv(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work); \
    int cfftPlanFwd(const float* src, float* dst, const CfftPlan* plan, unsigned char* work);         \
    int cfftPlanInv(const float* src, float* dst, const CfftPlan* plan, unsigned char* work);         \
    int complexMul(const float* a, const float* b, float* dst, int count);                           \
    int complexMulInPlace(const float* a, float* b, int count);                                      \
    double cosDouble(double x);                                                                      \
    double sinDouble(double x);                                                                      \
    int conjCopyChecked(const float* src, float* dst, int n);                                        \
    void conjCopy(const float* src, float* dst, int n);                                              \
    void conjInPlace(float* srcDst, int n);                                                          \
    void conjCopyInt16(const std::int16_t* src, std::int16_t* dst, int n);                           \
    void conjInPlaceInt16(std::int16_t* srcDst, int n);                                              \
    /* test seam of the fills: the engine's limits, and its fills under other ones */                \
    AnyLenFillLimits anyLenFillLimits();                                                             \
    int fillBytesWithLimits(int value, void* dst, int count, const AnyLenFillLimits& limits);        \
    void* byteFillStreamingWithLimits(int value, void* dst, int count, const AnyLenFillLimits& limits); \
    int zeroComplexWithLimits(float* dst, int count, const AnyLenFillLimits& limits);                \
    }

// The pass kernels one at a time (anylen_kernel_entries.h): direction 1
// forward, any other value inverse.
#define FPS_DECLARE_ANYLEN_KERNELS(v)                                                                  \
    namespace v {                                                                                      \
    void mixedRadixFirstPass(int f, int direction, const float* src, std::int64_t stride, float* dstRe, \
                             float* dstIm, int R, int G, const std::int32_t* offsets, const float* roots); \
    void mixedRadixTwiddlePass(int r, int direction, float* re, float* im, std::int64_t m, int B,       \
                               const float* twiddles, const float* roots);                             \
    }

// The real-data prime-factor passes one at a time (anylen_prime.h):
// direction 1 forward, any other value inverse.
#define FPS_DECLARE_ANYLEN_PRIME_KERNELS(v)                                                            \
    namespace v {                                                                                      \
    void primeFactorPass(int p, int direction, const float* src, float* dst, int M, int blocks,        \
                         const float* twiddles, const float* roots);                                   \
    void primeFactorPermutingPass(int p, int direction, const float* src, int step, float* dst, int d,  \
                                  int blocks, const std::int32_t* offsets, const float* roots);        \
    }

FPS_DECLARE_ANYLEN_ENGINE(avx2)
FPS_DECLARE_ANYLEN_ENGINE(avx512)
FPS_DECLARE_ANYLEN_ENGINE(apx)
FPS_DECLARE_ANYLEN_KERNELS(avx512)
FPS_DECLARE_ANYLEN_KERNELS(apx)
FPS_DECLARE_ANYLEN_PRIME_KERNELS(avx2)
FPS_DECLARE_ANYLEN_PRIME_KERNELS(avx512)
FPS_DECLARE_ANYLEN_PRIME_KERNELS(apx)

}  // namespace fps
