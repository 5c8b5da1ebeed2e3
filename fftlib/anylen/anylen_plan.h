// Records of the any-length DFT engine: the real and complex any-length plans
// (one layout for both kinds), the level records of their factor plans, and
// the power-of-two complex sub-plan.  Plans live in caller memory, own nothing
// and are read-only once built.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/descriptor.h"

namespace fps {

constexpr int KIND_ANYLEN_REAL = KIND_ANYLEN_PLAN;  // 15
constexpr int KIND_ANYLEN_COMPLEX = 13;
constexpr int KIND_CFFT_PLAN = 4;

// Bytes the size queries count for a plan record; its first table starts this
// far after the record's 64-byte aligned start.
constexpr int ANYLEN_RECORD_BYTES = 832;
constexpr int ANYLEN_MAX_LEVELS = 20;
// A sub-transform of more points is split by recursion, one of this many or
// fewer is computed level by level.
constexpr int MIXED_RADIX_LOOP_LIMIT = 2000;

// Limits every variant's any-length engine shares; a variant's AnyLenTraits
// adds what is its own.
struct AnyLenLimits {
    static constexpr int lengthLimit = 134217728;  // lengths that are not powers of two stay below
    static constexpr int convLimit = 67108864;     // complex lengths of the chirp convolution stay below
    static constexpr int directLimit = 50;         // longest direct DFT
    static constexpr int streamingFillBytes = 2097152;
};

// Level i of a factor plan: a twiddle pass combining `radix` legs of
// `legLength` points each.
struct MixedRadixLevel {
    std::int32_t radix;
    std::int32_t legLength;    // L / (radix(0) ... radix(i)); the first-pass factor at the deepest level
    std::int32_t inputStride;  // radix(0) ... radix(i-1)
    std::int32_t blockCount;   // level-i blocks in one run of the level loop
    const float* radixTable;   // roots of an odd radix of 14 or more, else null
    const float* twiddles;     // the level's twiddle table
};

struct AnyLenPlanRecord {
    std::int32_t kind;  // KIND_ANYLEN_REAL or KIND_ANYLEN_COMPLEX
    std::int32_t length;
    std::int32_t scaleFwd;
    std::int32_t scaleInv;
    float scale;
    std::int32_t hint;
    std::int32_t workBytes;
    std::int32_t usePow2Plan;
    std::int32_t oddRealFactorPlan;
    std::int32_t convLength;
    const float* directTable;
    const float* splitFwdTwiddles;
    const float* splitInvTwiddles;
    const float* chirp;
    const float* chirpSpectrum;
    const void* pow2Plan;  // Pow2RealPlan (real plan) or CfftPlan (complex plan)
    const AnyLenPlanRecord* convPlan;
    std::int32_t useFactorPlan;
    std::int32_t deepestLevel;
    const std::int32_t* blockOffsets;
    MixedRadixLevel levels[ANYLEN_MAX_LEVELS];
};
static_assert(sizeof(AnyLenPlanRecord) <= ANYLEN_RECORD_BYTES);

struct AnyLenRealPlan : AnyLenPlanRecord {};
struct AnyLenComplexPlan : AnyLenPlanRecord {};

// Power-of-two complex sub-plan.  Up to kCfftCodeletOrder it is this header
// alone.  Up to CFFT_RADIX_MAX_ORDER the library's radix kernel runs it: a
// bit-reversal table and the radix twiddle layout follow the header's first
// 64 bytes.  Above, the level records of a radix-4 factor plan are filled,
// with their twiddle tables after the record.
constexpr int CFFT_MAX_LEVELS = 14;
constexpr int CFFT_RADIX_MAX_ORDER = 18;
struct CfftPlan {
    std::int32_t kind;  // KIND_CFFT_PLAN
    std::int32_t order;
    std::int32_t scaleFwd;
    std::int32_t scaleInv;
    float scale;
    std::int32_t hint;
    std::int32_t workBytes;
    std::int32_t deepestLevel;
    const std::int32_t* blockOffsets;
    const std::int32_t* bitrevTable;  // radix kernel orders
    const float* radixTwiddles;       // radix kernel orders
    MixedRadixLevel levels[CFFT_MAX_LEVELS];
};
// The radix kernel's tables start this far after the header.
constexpr int CFFT_RADIX_HEADER_BYTES = 64;
static_assert(offsetof(CfftPlan, levels) <= CFFT_RADIX_HEADER_BYTES);

}  // namespace fps
