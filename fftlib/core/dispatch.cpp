// The six dispatched public functions, their resolvers and dispatchInit.
//
// A public entry loads cpuVariantIndex and calls word index+1 of its record
// with the caller's arguments: with -1 that is the resolver, which runs
// dispatchInit once and then calls the chosen body the same way.
#include "core/dispatch.h"

#include "core/bodies.h"
#include "core/cpu_features.h"
#include "core/test_seam.h"

namespace fps {

// Routes the public allocation and FFT calls to the body for the running processor through a
// constant table of function pointers and one shared atomic index. While the index is -1, a call
// lands in a resolver, which has dispatchInit store a variant and then repeats the lookup with the
// same arguments. Later calls go straight to the body, at the cost of one load and one indirect
// call. The test hooks write the same index, so they redirect all six functions at once.
std::atomic<std::int32_t> cpuVariantIndex{-1};

namespace {

// The body (or resolver) that a record names for the current index.
template <typename Fn>
Fn current(const DispatchRecord<Fn>& record) {
    // The +1 skips the resolver in word 0: index -1 gives words[0], and index 2 gives words[3],
    // the AVX-512 body. Relaxed order is enough because the table is constant, so the index
    // publishes no other data.
    return record.words[cpuVariantIndex.load(std::memory_order_relaxed) + 1];
}

// The status of dispatchInit is dropped here and in the other resolvers. They rely only on the
// index having left -1, since otherwise current would return the resolver again and the call would
// recurse.
float* fpsMalloc_32f_resolve(int count) {
    dispatchInit();
    return current(dispatchTable.malloc32f)(count);
}

unsigned char* fpsAllocBytes_resolve(int bytes) {
    dispatchInit();
    return current(dispatchTable.allocBytes)(bytes);
}

int fpsFFTGetSize_R_32f_resolve(int order, int flag, FpsHintAlgorithm hint, int* specSize,
                                int* initSize, int* workSize) {
    dispatchInit();
    return current(dispatchTable.getSize)(order, flag, hint, specSize, initSize, workSize);
}

int fpsFFTInit_R_32f_resolve(FFTSpec_R_32f** spec, int order, int flag, FpsHintAlgorithm hint,
                             unsigned char* specMem, unsigned char* initBuf) {
    dispatchInit();
    return current(dispatchTable.init)(spec, order, flag, hint, specMem, initBuf);
}

int fpsFFTFwd_RToPerm_32f_resolve(const float* src, float* dst, const FFTSpec_R_32f* spec,
                                  unsigned char* work) {
    dispatchInit();
    return current(dispatchTable.forward)(src, dst, spec, work);
}

int fpsFFTInv_PermToR_32f_resolve(const float* src, float* dst, const FFTSpec_R_32f* spec,
                                  unsigned char* work) {
    dispatchInit();
    return current(dispatchTable.inverse)(src, dst, spec, work);
}

}  // namespace

// Word order must follow the variant numbers, with the resolver first.
#define FPS_FFT_RECORD(name) \
    {{name##_resolve, name##_sse, name##_avx2, name##_avx512, name##_apx}, nullptr}

// Initialisation is positional, and forward and inverse share one type, so the compiler would not
// notice those two being swapped. constinit makes the table usable from other files' static
// constructors.
constinit const DispatchTable dispatchTable = {
    {{fpsMalloc_32f_resolve, fpsMalloc_32f_sse, fpsMalloc_32f_sse, fpsMalloc_32f_avx512,
      fpsMalloc_32f_apx},
     nullptr},
    FPS_FFT_RECORD(fpsFFTGetSize_R_32f),
    FPS_FFT_RECORD(fpsFFTInv_PermToR_32f),
    {{fpsAllocBytes_resolve, fpsAllocBytes_common, fpsAllocBytes_common, fpsAllocBytes_common,
      fpsAllocBytes_common},
     nullptr},
    FPS_FFT_RECORD(fpsFFTFwd_RToPerm_32f),
    FPS_FFT_RECORD(fpsFFTInit_R_32f),
};

#undef FPS_FFT_RECORD

namespace testing {

// The value must lie in -1 to 3, because it indexes five words after the +1. A later dispatchInit
// overwrites it.
void forceVariant(int variant) { cpuVariantIndex.store(variant, std::memory_order_relaxed); }

void resetDispatch() {
    cpuVariantIndex.store(-1, std::memory_order_relaxed);
    resetFeatureCaches();
}

}  // namespace testing

}  // namespace fps

extern "C" {

int dispatchInit(void) {
    using namespace fps;
    std::uint64_t mask = 0;
    if (queryCpuFeatures(&mask, nullptr) != STATUS_OK) {
        cpuVariantIndex.store(0, std::memory_order_relaxed);
        setEnabledFeatures(ENABLED_MASK_SSE2_ONLY);
    }
    int variant = 0;
    const int status = variantFromFeatures(mask, &variant);
    // Stored before the vendor check, so a call that reports STATUS_VENDOR_MISMATCH still leaves a
    // variant selected.
    cpuVariantIndex.store(variant, std::memory_order_relaxed);
    if (!isReferenceVendor()) return STATUS_VENDOR_MISMATCH;
    return status;
}

float* fpsMalloc_32f(int count) { return fps::current(fps::dispatchTable.malloc32f)(count); }

unsigned char* fpsAllocBytes(int bytes) { return fps::current(fps::dispatchTable.allocBytes)(bytes); }

int fpsFFTGetSize_R_32f(int order, int flag, FpsHintAlgorithm hint, int* specSize, int* initSize,
                        int* workSize) {
    return fps::current(fps::dispatchTable.getSize)(order, flag, hint, specSize, initSize, workSize);
}

int fpsFFTInit_R_32f(FFTSpec_R_32f** spec, int order, int flag, FpsHintAlgorithm hint,
                     unsigned char* specMem, unsigned char* initBuf) {
    return fps::current(fps::dispatchTable.init)(spec, order, flag, hint, specMem, initBuf);
}

int fpsFFTFwd_RToPerm_32f(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    return fps::current(fps::dispatchTable.forward)(src, dst, spec, work);
}

int fpsFFTInv_PermToR_32f(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    return fps::current(fps::dispatchTable.inverse)(src, dst, spec, work);
}

}  // extern "C"
