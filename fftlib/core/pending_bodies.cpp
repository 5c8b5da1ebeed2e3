// Interim FFT bodies of the wide variants: until their own transforms land,
// the AVX2, AVX-512 and APX slots run the SSE variant's bodies, so the public
// functions compute on every processor.  A variant's real bodies replace its
// block here when they land.
#include "core/bodies.h"

#define FPS_SSE_ROUTED_FFT_BODIES(sfx)                                                         \
    int fpsFFTGetSize_R_32f_##sfx(int order, int flag, FpsHintAlgorithm hint, int* specSize,  \
                                  int* initSize, int* workSize) {                             \
        return fpsFFTGetSize_R_32f_sse(order, flag, hint, specSize, initSize, workSize);      \
    }                                                                                          \
    int fpsFFTInit_R_32f_##sfx(FFTSpec_R_32f** spec, int order, int flag,                     \
                               FpsHintAlgorithm hint, unsigned char* specMem,                 \
                               unsigned char* initBuf) {                                      \
        return fpsFFTInit_R_32f_sse(spec, order, flag, hint, specMem, initBuf);               \
    }                                                                                          \
    int fpsFFTFwd_RToPerm_32f_##sfx(const float* src, float* dst, const FFTSpec_R_32f* spec,  \
                                    unsigned char* work) {                                    \
        return fpsFFTFwd_RToPerm_32f_sse(src, dst, spec, work);                               \
    }                                                                                          \
    int fpsFFTInv_PermToR_32f_##sfx(const float* src, float* dst, const FFTSpec_R_32f* spec,  \
                                    unsigned char* work) {                                    \
        return fpsFFTInv_PermToR_32f_sse(src, dst, spec, work);                               \
    }

extern "C" {
FPS_SSE_ROUTED_FFT_BODIES(avx2)
FPS_SSE_ROUTED_FFT_BODIES(avx512)
FPS_SSE_ROUTED_FFT_BODIES(apx)
}
