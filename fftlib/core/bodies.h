// The variant bodies behind the six dispatched public functions.
// Variant 0 is SSE, 1 AVX2, 2 AVX-512, 3 APX; each body lives in its variant's
// translation units and is compiled with that variant's flags only.
#pragma once
#include "fps/fps.h"

extern "C" {

float* fpsMalloc_32f_sse(int count);     // serves variants 0 and 1
float* fpsMalloc_32f_avx512(int count);
float* fpsMalloc_32f_apx(int count);
unsigned char* fpsAllocBytes_common(int bytes);  // serves all four

#define FPS_DECLARE_FFT_BODIES(sfx)                                                        \
    int fpsFFTGetSize_R_32f_##sfx(int order, int flag, FpsHintAlgorithm hint, int* specSize, \
                                  int* initSize, int* workSize);                            \
    int fpsFFTInit_R_32f_##sfx(FFTSpec_R_32f** spec, int order, int flag,                   \
                               FpsHintAlgorithm hint, unsigned char* specMem,               \
                               unsigned char* initBuf);                                     \
    int fpsFFTFwd_RToPerm_32f_##sfx(const float* src, float* dst, const FFTSpec_R_32f* spec, \
                                    unsigned char* work);                                   \
    int fpsFFTInv_PermToR_32f_##sfx(const float* src, float* dst, const FFTSpec_R_32f* spec, \
                                    unsigned char* work);

FPS_DECLARE_FFT_BODIES(sse)
FPS_DECLARE_FFT_BODIES(avx2)
FPS_DECLARE_FFT_BODIES(avx512)
FPS_DECLARE_FFT_BODIES(apx)

#undef FPS_DECLARE_FFT_BODIES

// The variant bodies of fpsFFTFwdZeroTail_RToPerm_32f (fps/zero_tail.h).
#define FPS_DECLARE_ZERO_TAIL_BODY(sfx)                                                        \
    int fpsFFTFwdZeroTail_RToPerm_32f_##sfx(const float* src, int count, float* dst,          \
                                            const FFTSpec_R_32f* spec, unsigned char* work);

FPS_DECLARE_ZERO_TAIL_BODY(sse)
FPS_DECLARE_ZERO_TAIL_BODY(avx2)
FPS_DECLARE_ZERO_TAIL_BODY(avx512)
FPS_DECLARE_ZERO_TAIL_BODY(apx)

#undef FPS_DECLARE_ZERO_TAIL_BODY
}
