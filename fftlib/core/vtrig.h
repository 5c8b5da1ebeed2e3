// Vector sine and cosine: one signature for every implementation and stub,
// the implementation records, and the tables of the large-argument path.
//
// status = f(src, dst, len): -6 for len <= 0 (tested first), -8 for a null
// pointer, 19 when an argument was infinite (its result NaN, reported through
// the error hook), else 0.  src may equal dst.
#pragma once
#include <cstdint>

namespace fps {

using TrigFunction = int (*)(const float* src, float* dst, int len);

// Three implementations of one function for one variant, each with a constant
// figure that nothing reads; every call reaches the accurate one.
struct TrigImplRecord {
    TrigFunction singlePrecision;  // A: single-precision reduction, within three ulp
    TrigFunction accurate;         // B: double-precision reduction, below one ulp
    TrigFunction shortPolynomial;  // C: degree-5 polynomial, about twelve correct bits
    float singlePrecisionFigure;
    float accurateFigure;
    float shortPolynomialFigure;
};

// The records, one per function and variant, in this order.
enum TrigRecordIndex {
    TRIG_SIN_SSE,
    TRIG_COS_SSE,
    TRIG_SIN_AVX2,
    TRIG_COS_AVX2,
    TRIG_SIN_AVX512,
    TRIG_COS_AVX512,
    TRIG_SIN_APX,
    TRIG_COS_APX,
    TRIG_RECORD_COUNT
};
extern TrigImplRecord trigImplRecords[TRIG_RECORD_COUNT];

// Tables of the large-argument path, shared by every variant.
extern const std::uint32_t invTwoPiWindows[256][3];
extern const float sinStepTable[256][4];

// The cosine's step table is the sine's turned by a quarter: its entry j is
// sinStepTable[(j + 64) mod 256].
inline const float* cosStepTable(std::uint32_t j) { return sinStepTable[(j + 64) & 0xFF]; }

// Calls the library's error hook for element `index` (an infinite argument).
void reportTrigError(int status, int index, const float* src, float* dst, int* errorWord);

namespace testing {
// Replace the error hook the implementations call (null restores trigErrorHook).
using TrigErrorHook = void (*)(int status, int index, const float* src, const float* src2, float* dst,
                               float* dst2, int* errorWord);
void setTrigErrorHook(TrigErrorHook hook);
// The number of single-precision lanes variant `variant` (0 SSE, 1 AVX2,
// 2 AVX-512, 3 APX) computes the sine and cosine with.
int trigLanes(int variant);
}  // namespace testing

}  // namespace fps

extern "C" {

// The entry stubs: each reaches the accurate implementation (B) of its record.
int vecSin_sse(const float* src, float* dst, int len);
int vecCos_sse(const float* src, float* dst, int len);
int vecSin_avx2(const float* src, float* dst, int len);
int vecCos_avx2(const float* src, float* dst, int len);
int vecSin_avx512(const float* src, float* dst, int len);
int vecCos_avx512(const float* src, float* dst, int len);
int vecSin_apx(const float* src, float* dst, int len);
int vecCos_apx(const float* src, float* dst, int len);

#define FPS_DECLARE_TRIG_IMPLS(sfx)                                 \
    int vecSinImplA_##sfx(const float* src, float* dst, int len); \
    int vecSinImplB_##sfx(const float* src, float* dst, int len); \
    int vecSinImplC_##sfx(const float* src, float* dst, int len); \
    int vecCosImplA_##sfx(const float* src, float* dst, int len); \
    int vecCosImplB_##sfx(const float* src, float* dst, int len); \
    int vecCosImplC_##sfx(const float* src, float* dst, int len);
FPS_DECLARE_TRIG_IMPLS(sse)
FPS_DECLARE_TRIG_IMPLS(avx2)
FPS_DECLARE_TRIG_IMPLS(avx512)
FPS_DECLARE_TRIG_IMPLS(apx)
#undef FPS_DECLARE_TRIG_IMPLS

// Special values of the SSE implementations: a finite argument gives 0 and
// writes nothing; an infinite one writes NaN and gives 19; a NaN writes the
// quieted NaN and gives 0.
int trigSpecialValue_sse(float x, float* result);
int trigSpecialValueCos_sse(float x, float* result);

// Masks the six x87 exceptions for the AVX-512 implementations; returns 1 and
// the caller's control word in *saved when the word had to change, else 0.
int x87MaskExceptions_avx512(unsigned short* saved);

}  // extern "C"
