// fpsFFTFwdZeroTail_RToPerm_32f: the body of the variant the dispatch chose
// (chosen on the first call if no dispatched function ran before).
#include "fps/zero_tail.h"

#include "core/bodies.h"
#include "core/dispatch.h"

extern "C" int fpsFFTFwdZeroTail_RToPerm_32f(const float* src, int count, float* dst, const FFTSpec_R_32f* spec,
                                             unsigned char* work) {
    int variant = fps::cpuVariantIndex.load(std::memory_order_relaxed);
    if (variant < 0) {
        dispatchInit();
        variant = fps::cpuVariantIndex.load(std::memory_order_relaxed);
    }
    switch (variant) {
        case 1: return fpsFFTFwdZeroTail_RToPerm_32f_avx2(src, count, dst, spec, work);
        case 2: return fpsFFTFwdZeroTail_RToPerm_32f_avx512(src, count, dst, spec, work);
        case 3: return fpsFFTFwdZeroTail_RToPerm_32f_apx(src, count, dst, spec, work);
        default: return fpsFFTFwdZeroTail_RToPerm_32f_sse(src, count, dst, spec, work);
    }
}
