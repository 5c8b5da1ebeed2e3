// VecF<4>: four single-precision lanes over SSE registers.
//
// The small set of operations the FFT kernels and the vector sine and cosine
// are written against.  Wider
// variants provide VecF<8> / VecF<16> with the same members; every kernel in
// generic/ is a template over the vector type, so this header is the only
// place that knows about SSE instructions.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "generic/vec_inline.h"
#include "generic/vecf_pair_memory.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

template <int W>
struct VecF;
template <int W>
struct VecD;

// Two double-precision lanes (the vector sine and cosine work on halves of a
// VecF<4> in double precision).
template <>
struct VecD<2> {
    __m128d v;
    friend FPS_VEC_INLINE VecD operator+(VecD a, VecD b) { return {_mm_add_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator-(VecD a, VecD b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator*(VecD a, VecD b) { return {_mm_mul_pd(a.v, b.v)}; }
    static FPS_VEC_INLINE VecD set1(double x) { return {_mm_set1_pd(x)}; }
    // a * b + c and c - a * b (not fused at this level).
    static FPS_VEC_INLINE VecD mulAdd(VecD a, VecD b, VecD c) { return {_mm_add_pd(_mm_mul_pd(a.v, b.v), c.v)}; }
    static FPS_VEC_INLINE VecD negMulAdd(VecD a, VecD b, VecD c) { return {_mm_sub_pd(c.v, _mm_mul_pd(a.v, b.v))}; }
};

template <>
struct VecF<4> : PairMemoryThroughRegisters<VecF<4>> {
    static constexpr int width = 4;
    static constexpr int W = width;
    __m128 v;

    VecF() = default;
    FPS_VEC_INLINE VecF(__m128 x) : v(x) {}
    FPS_VEC_INLINE explicit VecF(float x) : v(_mm_set1_ps(x)) {}

    static FPS_VEC_INLINE VecF load(const float* p) { return {_mm_loadu_ps(p)}; }
    FPS_VEC_INLINE void store(float* p) const { _mm_storeu_ps(p, v); }
    static FPS_VEC_INLINE VecF set1(float x) { return {_mm_set1_ps(x)}; }
    // Every lane holding the float with the given encoding.
    static FPS_VEC_INLINE VecF bits(std::uint32_t x) { return {_mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(x)))}; }

    friend FPS_VEC_INLINE VecF operator+(VecF a, VecF b) { return {_mm_add_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a, VecF b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator*(VecF a, VecF b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
    friend FPS_VEC_INLINE VecF operator&(VecF a, VecF b) { return {_mm_and_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator^(VecF a, VecF b) { return {_mm_xor_ps(a.v, b.v)}; }
    // The lowest bit of each lane's encoding moved to the sign position.
    FPS_VEC_INLINE VecF lowBitToSign() const { return {_mm_castsi128_ps(_mm_slli_epi32(_mm_castps_si128(v), 31))}; }
    // One bit per lane: not (lane <= limit), so NaN lanes count.
    FPS_VEC_INLINE unsigned above(float limit) const {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnle_ps(v, _mm_set1_ps(limit))));
    }
    // Lanes 0-1 and 2-3 widened to double, and back.
    FPS_VEC_INLINE VecD<2> lowDoubles() const { return {_mm_cvtps_pd(v)}; }
    FPS_VEC_INLINE VecD<2> highDoubles() const { return {_mm_cvtps_pd(_mm_movehl_ps(v, v))}; }
    static FPS_VEC_INLINE VecF fromDoubles(VecD<2> lo, VecD<2> hi) {
        return {_mm_movelh_ps(_mm_cvtpd_ps(lo.v), _mm_cvtpd_ps(hi.v))};
    }

    // a * b + c, a * b - c and c - a * b (not fused at this level).
    static FPS_VEC_INLINE VecF mulAdd(VecF a, VecF b, VecF c) { return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)}; }
    static FPS_VEC_INLINE VecF mulSub(VecF a, VecF b, VecF c) { return {_mm_sub_ps(_mm_mul_ps(a.v, b.v), c.v)}; }
    static FPS_VEC_INLINE VecF negMulAdd(VecF a, VecF b, VecF c) { return {_mm_sub_ps(c.v, _mm_mul_ps(a.v, b.v))}; }

    // Two registers of interleaved complex values (re, im, re, im, ...) to one
    // register of real parts and one of imaginary parts, lanes in element order.
    static FPS_VEC_INLINE void deinterleave(VecF a, VecF b, VecF& re, VecF& im) {
        re.v = _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0));
        im.v = _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // The reverse of deinterleave.
    static FPS_VEC_INLINE void interleave(VecF re, VecF im, VecF& a, VecF& b) {
        a.v = _mm_unpacklo_ps(re.v, im.v);
        b.v = _mm_unpackhi_ps(re.v, im.v);
    }
    // deinterleave and interleave in the vector's own lane order (wider
    // vectors permute the pairs across their lanes; four lanes keep them in
    // order): lane l holds pair pairLane(l).
    static FPS_VEC_INLINE void splitPairs(VecF a, VecF b, VecF& re, VecF& im) { deinterleave(a, b, re, im); }
    static FPS_VEC_INLINE void joinPairs(VecF re, VecF im, VecF& a, VecF& b) { interleave(re, im, a, b); }
    static constexpr int pairLane(int l) { return l; }
    // Exchange lanes 2i and 2i + 1.
    static FPS_VEC_INLINE VecF swapPairs(VecF a) {
        return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 0, 1))};
    }
    // Reverse the lane order.
    static FPS_VEC_INLINE VecF reverse(VecF a) {
        return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(0, 1, 2, 3))};
    }
    // Transpose a 4 x 4 matrix held as four rows.
    static FPS_VEC_INLINE void transpose(VecF* r) { _MM_TRANSPOSE4_PS(r[0].v, r[1].v, r[2].v, r[3].v); }
};

}  // namespace FPS_VARIANT
}  // namespace fps
