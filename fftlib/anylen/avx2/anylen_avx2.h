// The any-length DFT engine of the avx2 variant: the generic engine over
// eight-lane vectors, with this variant's limits.  Every translation unit of
// the variant's engine (anylen_avx2.cpp and the parts in ../parts/) starts
// with this.
#pragma once
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"
#include "anylen/anylen_passes.h"

namespace fps::avx2 {

struct AnyLenTraits : AnyLenLimits {
    static constexpr int cfftCodeletOrder = 6;  // power-of-two sub-plans up to 2^6 points are codelets
};
using VecT = VecF<8>;

namespace anylen {
template <>
struct HalfLanes<VecF<8>> {
    using type = VecF<4>;
};
// Chunks of four lanes.
template <>
struct Chunks<VecF<8>, 4> {
    static constexpr bool enabled = true;
    static FPS_ANYLEN_INLINE VecF<8> repeat(const float* p, Index n) {
        const __m128 h = loadUpTo<VecF<4>>(p, n).v;
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(h), h, 1)};
    }
    static FPS_ANYLEN_INLINE VecF<8> load(const float* p, Index stride) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + stride), 1)};
    }
    template <int R>
    static FPS_ANYLEN_INLINE void storeBlocks(const VecF<8>* x, float* p, Index m, Index stride) {
        for (int q = 0; q < R; ++q) _mm_storeu_ps(p + q * m, _mm256_castps256_ps128(x[q].v));
        for (int q = 0; q < R - 1; ++q) _mm_storeu_ps(p + stride + q * m, _mm256_extractf128_ps(x[q].v, 1));
        storeChunkHead(p + stride + (R - 1) * m, _mm256_extractf128_ps(x[R - 1].v, 1), m);
    }
};
}  // namespace anylen

}  // namespace fps::avx2
