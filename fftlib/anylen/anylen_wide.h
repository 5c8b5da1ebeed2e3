// The any-length DFT engine over sixteen-lane vectors, shared by the AVX-512
// and APX variants.  Their headers name the rule parameters in which the two
// differ (AnyLenRuleParams, see anylen_rules.h) and include this.
#pragma once
#include "generic/vecf_avx512.h"
#include "generic/vecf_avx2.h"
#include "anylen/anylen_passes.h"
#include "anylen/anylen_rules.h"

namespace fps {
namespace FPS_VARIANT {

// Supplies the sixteen-lane pieces that the shared any-length passes are specialised on: limits,
// the half-width vector and access to a register as two chunks of eight or four of four. Chunk g
// of a register belongs to memory at p + g * stride, so one vector works on several short groups
// at once. Loads gather the chunks, repeat copies one short run into each of them, and storeBlocks
// writes R result vectors back as blocks m floats apart.
struct AnyLenTraits : AnyLenLimits {
    static constexpr int cfftCodeletOrder = 7;  // power-of-two sub-plans up to 2^7 points are codelets
    using Rules = anylen::WideRules<AnyLenRuleParams>;
};
using VecT = VecF<16>;
static_assert(VecT::width == FPS_VARIANT_LANES, "the 512-bit any-length engine runs on sixteen lanes");

namespace anylen {
template <>
struct HalfLanes<VecF<16>> {
    using type = VecF<8>;
};
// Chunks of eight and of four lanes.
template <>
struct Chunks<VecF<16>, 8> {
    static constexpr bool enabled = true;
    static FPS_ANYLEN_INLINE __m256 part(const VecF<16>& x, int g) {
        // The detour through doubles keeps this within AVX-512F; the eight-float extract would
        // need AVX-512DQ.
        return g == 0 ? _mm512_castps512_ps256(x.v) : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(x.v), 1));
    }
    static FPS_ANYLEN_INLINE VecF<16> repeat(const float* p, Index n) {
        const __m256d h = _mm256_castps_pd(loadUpTo<VecF<8>>(p, n).v);
        return {_mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(h), h, 1))};
    }
    static FPS_ANYLEN_INLINE VecF<16> load(const float* p, Index stride) {
        // The widening cast leaves the upper half undefined until the insert below fills it.
        const __m512d lo = _mm512_castps_pd(_mm512_castps256_ps512(_mm256_loadu_ps(p)));
        return {_mm512_castpd_ps(_mm512_insertf64x4(lo, _mm256_castps_pd(_mm256_loadu_ps(p + stride)), 1))};
    }
    template <int R>
    static FPS_ANYLEN_INLINE void storeBlocks(const VecF<16>* x, float* p, Index m, Index stride) {
        // Stores are eight floats wide even when m is smaller, so ascending order matters: each
        // store overwrites the spill of the one before. With R = 3, m = 5 and stride = 15, the
        // stores cover 0-7, 5-12 and 10-17, and the second chunk then rewrites from 15.
        for (int q = 0; q < R; ++q) _mm256_storeu_ps(p + q * m, part(x[q], 0));
        for (int q = 0; q < R - 1; ++q) _mm256_storeu_ps(p + stride + q * m, part(x[q], 1));
        // No later store would cover a spill from the final block, so it is written apart, with m
        // passed along.
        storeChunkHead(p + stride + (R - 1) * m, part(x[R - 1], 1), m);
    }
};
template <>
struct Chunks<VecF<16>, 4> {
    static constexpr bool enabled = true;
    static FPS_ANYLEN_INLINE VecF<16> repeat(const float* p, Index n) {
        // For n = 3 the mask is 0b111: p[3] is not read and its lane becomes zero.
        const __m128 h = n == 4 ? _mm_loadu_ps(p) : _mm_maskz_loadu_ps(static_cast<__mmask8>((1u << n) - 1u), p);
        return {_mm512_broadcast_f32x4(h)};
    }
    static FPS_ANYLEN_INLINE VecF<16> load(const float* p, Index stride) {
        __m512 v = _mm512_castps128_ps512(_mm_loadu_ps(p));
        v = _mm512_insertf32x4(v, _mm_loadu_ps(p + stride), 1);
        v = _mm512_insertf32x4(v, _mm_loadu_ps(p + 2 * stride), 2);
        return {_mm512_insertf32x4(v, _mm_loadu_ps(p + 3 * stride), 3)};
    }
    template <int R>
    static FPS_ANYLEN_INLINE void storeBlocks(const VecF<16>* x, float* p, Index m, Index stride) {
        // Finishing each chunk before the next lets spills past a group be overwritten by the
        // following group, as in the eight-lane version.
        for (int q = 0; q < R; ++q) _mm_storeu_ps(p + q * m, _mm512_castps512_ps128(x[q].v));
        for (int q = 0; q < R; ++q) _mm_storeu_ps(p + stride + q * m, _mm512_extractf32x4_ps(x[q].v, 1));
        for (int q = 0; q < R; ++q) _mm_storeu_ps(p + 2 * stride + q * m, _mm512_extractf32x4_ps(x[q].v, 2));
        for (int q = 0; q < R - 1; ++q) _mm_storeu_ps(p + 3 * stride + q * m, _mm512_extractf32x4_ps(x[q].v, 3));
        storeChunkHead(p + 3 * stride + (R - 1) * m, _mm512_extractf32x4_ps(x[R - 1].v, 3), m);
    }
};
template <>
struct CompositeRadices<VecF<16>> {
    static constexpr bool enabled = true;
};
}  // namespace anylen

}  // namespace FPS_VARIANT
}  // namespace fps
