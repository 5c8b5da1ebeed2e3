// Public interface of the FFT primitives library.
//
// A plain function interface: every function returns a status code or a
// pointer, works in caller-owned memory, holds no locks and never throws.
// The six dispatched functions jump to the body of the instruction-set
// variant chosen for this processor (SSE, AVX2, AVX-512 or APX); the first
// call of any of them chooses the variant if dispatchInit has not run yet.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Status codes: 0 success, negative errors, positive warnings.
enum {
    STATUS_OK = 0,
    STATUS_ENGINE_FAILURE = -2,
    STATUS_BAD_LENGTH = -6,
    STATUS_NULL_POINTER = -8,
    STATUS_NO_WORK_AREA = -9,
    STATUS_WRONG_KIND = -13,
    STATUS_BAD_ORDER = -17,
    STATUS_BAD_FLAG = -18,
    STATUS_TRIG_DOMAIN = 19,
    STATUS_VENDOR_MISMATCH = 20,
    STATUS_CPU_NOT_SUPPORTED = 36,
    STATUS_CACHE_UNKNOWN = 37,
    STATUS_FEATURE_MISSING = 49,
    STATUS_FEATURE_PARTIAL = 51
};

// Scaling rule of a real-FFT specification (exactly one of these).
enum {
    FLAG_SCALE_FWD = 1,   // forward transform multiplied by 1/N
    FLAG_SCALE_INV = 2,   // inverse transform multiplied by 1/N
    FLAG_SCALE_SQRT = 4,  // both directions multiplied by 1/sqrt(N)
    FLAG_NO_SCALE = 8     // neither is scaled
};

// Algorithm hint: stored in the specification, never read back.
typedef enum FpsHintAlgorithm {
    FPS_ALG_HINT_NONE = 0,
    FPS_ALG_HINT_FAST = 1,
    FPS_ALG_HINT_ACCURATE = 2
} FpsHintAlgorithm;

// Opaque real-FFT specification, built in caller memory by fpsFFTInit_R_32f.
typedef struct FFTSpec_R_32f FFTSpec_R_32f;

// The library's constant version record.
typedef struct LibraryVersion {
    int major;
    int minor;
    int update;
    int revision;
    char target[8];
    const char* name;
    const char* version;
    const char* buildDate;
} LibraryVersion;

// ---- the six dispatched functions ----
float* fpsMalloc_32f(int count);
unsigned char* fpsAllocBytes(int bytes);
int fpsFFTGetSize_R_32f(int order, int flag, FpsHintAlgorithm hint,
                        int* specSize, int* initSize, int* workSize);
int fpsFFTInit_R_32f(FFTSpec_R_32f** spec, int order, int flag, FpsHintAlgorithm hint,
                     unsigned char* specMem, unsigned char* initBuf);
int fpsFFTFwd_RToPerm_32f(const float* src, float* dst, const FFTSpec_R_32f* spec,
                          unsigned char* work);
int fpsFFTInv_PermToR_32f(const float* src, float* dst, const FFTSpec_R_32f* spec,
                          unsigned char* work);

// ---- called directly ----
int dispatchInit(void);
void coreFree(void* ptr);
const LibraryVersion* coreVersionRecord(void);

#ifdef __cplusplus
}
#endif
