// Placeholder FFT bodies for variants whose transform is not built yet: each
// refuses with STATUS_ENGINE_FAILURE.  A variant's real bodies replace its
// block here when they land.
#include "core/bodies.h"

#define FPS_PENDING_FFT_BODIES(sfx)                                                          \
    int fpsFFTGetSize_R_32f_##sfx(int, int, FpsHintAlgorithm, int*, int*, int*) {            \
        return STATUS_ENGINE_FAILURE;                                                        \
    }                                                                                        \
    int fpsFFTInit_R_32f_##sfx(FFTSpec_R_32f**, int, int, FpsHintAlgorithm, unsigned char*,  \
                               unsigned char*) {                                             \
        return STATUS_ENGINE_FAILURE;                                                        \
    }                                                                                        \
    int fpsFFTFwd_RToPerm_32f_##sfx(const float*, float*, const FFTSpec_R_32f*,              \
                                    unsigned char*) {                                        \
        return STATUS_ENGINE_FAILURE;                                                        \
    }                                                                                        \
    int fpsFFTInv_PermToR_32f_##sfx(const float*, float*, const FFTSpec_R_32f*,              \
                                    unsigned char*) {                                        \
        return STATUS_ENGINE_FAILURE;                                                        \
    }

extern "C" {
FPS_PENDING_FFT_BODIES(sse)
FPS_PENDING_FFT_BODIES(avx2)
FPS_PENDING_FFT_BODIES(avx512)
FPS_PENDING_FFT_BODIES(apx)
}
