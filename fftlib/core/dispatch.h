// The dispatch layer: one record of code addresses per dispatched public
// function and the process-wide index of the chosen variant.
#pragma once
#include <atomic>
#include <cstdint>

#include "fps/fps.h"

namespace fps {

using Malloc32fFn = float* (*)(int);
using AllocBytesFn = unsigned char* (*)(int);
using GetSizeFn = int (*)(int, int, FpsHintAlgorithm, int*, int*, int*);
using InitFn = int (*)(FFTSpec_R_32f**, int, int, FpsHintAlgorithm, unsigned char*, unsigned char*);
using TransformFn = int (*)(const float*, float*, const FFTSpec_R_32f*, unsigned char*);

// Six machine words: the resolver, the bodies of variants 0 to 3, and an
// unused word.  words[cpuVariantIndex + 1] is what a call reaches.
template <typename Fn>
struct DispatchRecord {
    Fn words[5];
    void* unused;
};

// The six records in their fixed order.
struct DispatchTable {
    DispatchRecord<Malloc32fFn> malloc32f;
    DispatchRecord<GetSizeFn> getSize;
    DispatchRecord<TransformFn> inverse;
    DispatchRecord<AllocBytesFn> allocBytes;
    DispatchRecord<TransformFn> forward;
    DispatchRecord<InitFn> init;
};

extern const DispatchTable dispatchTable;

// -1 until dispatchInit has chosen, then 0 SSE, 1 AVX2, 2 AVX-512, 3 APX.
// Written with plain (relaxed) stores: every writer stores the same value.
extern std::atomic<std::int32_t> cpuVariantIndex;

}  // namespace fps
