// VecF<8>: eight single-precision lanes over AVX registers, with the same
// members as VecF<4> (see vecf_sse.h).  For translation units compiled with
// the AVX2 flags.
#pragma once
#include <immintrin.h>

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

template <int W>
struct VecF;

template <>
struct VecF<8> {
    static constexpr int width = 8;
    __m256 v;

    VecF() = default;
    VecF(__m256 x) : v(x) {}
    explicit VecF(float x) : v(_mm256_set1_ps(x)) {}

    static inline VecF load(const float* p) { return {_mm256_loadu_ps(p)}; }
    inline void store(float* p) const { _mm256_storeu_ps(p, v); }

    friend inline VecF operator+(VecF a, VecF b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend inline VecF operator-(VecF a, VecF b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend inline VecF operator*(VecF a, VecF b) { return {_mm256_mul_ps(a.v, b.v)}; }
    friend inline VecF operator-(VecF a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }

    // a * b + c, a * b - c and c - a * b, each with one rounding.
    static inline VecF mulAdd(VecF a, VecF b, VecF c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
    static inline VecF mulSub(VecF a, VecF b, VecF c) { return {_mm256_fmsub_ps(a.v, b.v, c.v)}; }
    static inline VecF negMulAdd(VecF a, VecF b, VecF c) { return {_mm256_fnmadd_ps(a.v, b.v, c.v)}; }

    static inline void deinterleave(VecF a, VecF b, VecF& re, VecF& im) {
        // within 128-bit halves: (r0 r1 r4 r5 | r2 r3 r6 r7), then fix the
        // order of the 64-bit pairs
        const __m256 r = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 i = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1));
        re.v = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(r), _MM_SHUFFLE(3, 1, 2, 0)));
        im.v = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(i), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    static inline void interleave(VecF re, VecF im, VecF& a, VecF& b) {
        const __m256 lo = _mm256_unpacklo_ps(re.v, im.v);  // (r0 i0 r1 i1 | r4 i4 r5 i5)
        const __m256 hi = _mm256_unpackhi_ps(re.v, im.v);  // (r2 i2 r3 i3 | r6 i6 r7 i7)
        a.v = _mm256_permute2f128_ps(lo, hi, 0x20);
        b.v = _mm256_permute2f128_ps(lo, hi, 0x31);
    }
    static inline VecF swapPairs(VecF a) { return {_mm256_permute_ps(a.v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static inline VecF reverse(VecF a) {
        return {_mm256_permutevar8x32_ps(a.v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0))};
    }
    // Transpose an 8 x 8 matrix held as eight rows.
    static inline void transpose(VecF* r) {
        const __m256 t0 = _mm256_unpacklo_ps(r[0].v, r[1].v), t1 = _mm256_unpackhi_ps(r[0].v, r[1].v);
        const __m256 t2 = _mm256_unpacklo_ps(r[2].v, r[3].v), t3 = _mm256_unpackhi_ps(r[2].v, r[3].v);
        const __m256 t4 = _mm256_unpacklo_ps(r[4].v, r[5].v), t5 = _mm256_unpackhi_ps(r[4].v, r[5].v);
        const __m256 t6 = _mm256_unpacklo_ps(r[6].v, r[7].v), t7 = _mm256_unpackhi_ps(r[6].v, r[7].v);
        const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
        r[0].v = _mm256_permute2f128_ps(u0, u4, 0x20);
        r[1].v = _mm256_permute2f128_ps(u1, u5, 0x20);
        r[2].v = _mm256_permute2f128_ps(u2, u6, 0x20);
        r[3].v = _mm256_permute2f128_ps(u3, u7, 0x20);
        r[4].v = _mm256_permute2f128_ps(u0, u4, 0x31);
        r[5].v = _mm256_permute2f128_ps(u1, u5, 0x31);
        r[6].v = _mm256_permute2f128_ps(u2, u6, 0x31);
        r[7].v = _mm256_permute2f128_ps(u3, u7, 0x31);
    }
};

}  // namespace FPS_VARIANT
}  // namespace fps
