// VecF<8>: eight single-precision lanes over AVX registers, with the same
// members as VecF<4> (see vecf_sse.h), the one eight-lane type of the FFT
// kernels and the vector sine and cosine.  For translation units compiled
// with the AVX2 flags.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "generic/vec_inline.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

template <int W>
struct VecF;
template <int W>
struct VecD;

// Four double-precision lanes (the vector sine and cosine work on halves of a
// VecF<8> in double precision).
template <>
struct VecD<4> {
    __m256d v;
    friend FPS_VEC_INLINE VecD operator+(VecD a, VecD b) { return {_mm256_add_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator-(VecD a, VecD b) { return {_mm256_sub_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator*(VecD a, VecD b) { return {_mm256_mul_pd(a.v, b.v)}; }
    static FPS_VEC_INLINE VecD set1(double x) { return {_mm256_set1_pd(x)}; }
    // a * b + c and c - a * b, each with one rounding.
    static FPS_VEC_INLINE VecD mulAdd(VecD a, VecD b, VecD c) { return {_mm256_fmadd_pd(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecD negMulAdd(VecD a, VecD b, VecD c) { return {_mm256_fnmadd_pd(a.v, b.v, c.v)}; }
};

template <>
struct VecF<8> {
    static constexpr int width = 8;
    static constexpr int W = width;
    __m256 v;

    VecF() = default;
    FPS_VEC_INLINE VecF(__m256 x) : v(x) {}
    FPS_VEC_INLINE explicit VecF(float x) : v(_mm256_set1_ps(x)) {}

    static FPS_VEC_INLINE VecF load(const float* p) { return {_mm256_loadu_ps(p)}; }
    FPS_VEC_INLINE void store(float* p) const { _mm256_storeu_ps(p, v); }
    static FPS_VEC_INLINE VecF set1(float x) { return {_mm256_set1_ps(x)}; }
    // Every lane holding the float with the given encoding.
    static FPS_VEC_INLINE VecF bits(std::uint32_t x) { return {_mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(x)))}; }

    friend FPS_VEC_INLINE VecF operator+(VecF a, VecF b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a, VecF b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator*(VecF a, VecF b) { return {_mm256_mul_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }
    friend FPS_VEC_INLINE VecF operator&(VecF a, VecF b) { return {_mm256_and_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator^(VecF a, VecF b) { return {_mm256_xor_ps(a.v, b.v)}; }
    // The lowest bit of each lane's encoding moved to the sign position.
    FPS_VEC_INLINE VecF lowBitToSign() const { return {_mm256_castsi256_ps(_mm256_slli_epi32(_mm256_castps_si256(v), 31))}; }
    // One bit per lane: not (lane <= limit), so NaN lanes count.
    FPS_VEC_INLINE unsigned above(float limit) const {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_set1_ps(limit), _CMP_NLE_UQ)));
    }
    // Lanes 0-3 and 4-7 widened to double, and back.
    FPS_VEC_INLINE VecD<4> lowDoubles() const { return {_mm256_cvtps_pd(_mm256_castps256_ps128(v))}; }
    FPS_VEC_INLINE VecD<4> highDoubles() const { return {_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))}; }
    static FPS_VEC_INLINE VecF fromDoubles(VecD<4> lo, VecD<4> hi) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo.v)), _mm256_cvtpd_ps(hi.v), 1)};
    }

    // The constant rotations keep one rounded product each: the eight-lane
    // kernels' values are fixed product by product (the sixteen-lane plans'
    // largest orders must give them value for value), and the folded form
    // measured no faster on eight lanes but in the span-16 first pass of
    // complex order 12 (kSpan16FoldedRotationsOrder), which asks for it.
    static constexpr bool foldedRotations = false;

    // a * b + c, a * b - c and c - a * b, each with one rounding.
    static FPS_VEC_INLINE VecF mulAdd(VecF a, VecF b, VecF c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecF mulSub(VecF a, VecF b, VecF c) { return {_mm256_fmsub_ps(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecF negMulAdd(VecF a, VecF b, VecF c) { return {_mm256_fnmadd_ps(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecF negMulSub(VecF a, VecF b, VecF c) { return {_mm256_fnmsub_ps(a.v, b.v, c.v)}; }

    static FPS_VEC_INLINE void deinterleave(VecF a, VecF b, VecF& re, VecF& im) {
        // regroup the 128-bit halves first, (a.lo, b.lo) and (a.hi, b.hi),
        // so that the in-half shuffles give element order
        splitPairs(lowHalves(a.v, b.v), highHalves(a.v, b.v), re, im);
    }
    static FPS_VEC_INLINE void interleave(VecF re, VecF im, VecF& a, VecF& b) {
        const __m256 lo = _mm256_unpacklo_ps(re.v, im.v);  // (r0 i0 r1 i1 | r4 i4 r5 i5)
        const __m256 hi = _mm256_unpackhi_ps(re.v, im.v);  // (r2 i2 r3 i3 | r6 i6 r7 i7)
        a.v = lowHalves(lo, hi);
        b.v = highHalves(lo, hi);
    }
    // deinterleave and interleave straight from and to memory: the halves are
    // loaded and stored where they belong, with no shuffle across them.
    static FPS_VEC_INLINE void loadInterleaved(const float* p, VecF& re, VecF& im) {
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 8), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 12), 1);
        splitPairs(a, b, re, im);
    }
    // Four pairs at p to lanes 0-3, four at q to lanes 4-7.
    static FPS_VEC_INLINE void loadInterleavedHalves(const float* p, const float* q, VecF& re, VecF& im) {
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(q), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(q + 4), 1);
        splitPairs(a, b, re, im);
    }
    static FPS_VEC_INLINE void storeInterleaved(float* p, VecF re, VecF im) {
        const __m256 lo = unpackLow(re.v, im.v);
        const __m256 hi = unpackHigh(re.v, im.v);
        _mm_storeu_ps(p, _mm256_castps256_ps128(lo));
        _mm_storeu_ps(p + 4, _mm256_castps256_ps128(hi));
        _mm_storeu_ps(p + 8, _mm256_extractf128_ps(lo, 1));
        _mm_storeu_ps(p + 12, _mm256_extractf128_ps(hi, 1));
    }
    // _mm256_unpacklo_ps and _mm256_unpackhi_ps as the integer unpacks of
    // the same lanes, which issue on two ports where the float ones have one.
    static FPS_VEC_INLINE __m256 unpackLow(__m256 a, __m256 b) {
        return _mm256_castsi256_ps(_mm256_unpacklo_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b)));
    }
    static FPS_VEC_INLINE __m256 unpackHigh(__m256 a, __m256 b) {
        return _mm256_castsi256_ps(_mm256_unpackhi_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b)));
    }
    // The low halves of a and b (one insert), and their high halves (one
    // two-source half permute: a single shuffle where an extract and an
    // insert would take two).
    static FPS_VEC_INLINE __m256 lowHalves(__m256 a, __m256 b) { return _mm256_insertf128_ps(a, _mm256_castps256_ps128(b), 1); }
    static FPS_VEC_INLINE __m256 highHalves(__m256 a, __m256 b) { return _mm256_permute2f128_ps(a, b, 0x31); }
    // deinterleave and interleave in the vector's own lane order: lane l
    // holds pair pairLane(l) (bits 1 and 2 of l exchanged: 0 1 4 5 2 3 6 7),
    // which saves the lane-crossing permutes; joinPairs undoes splitPairs.
    static FPS_VEC_INLINE void splitPairs(VecF a, VecF b, VecF& re, VecF& im) {
        re.v = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0));
        im.v = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static FPS_VEC_INLINE void joinPairs(VecF re, VecF im, VecF& a, VecF& b) {
        a.v = _mm256_unpacklo_ps(re.v, im.v);
        b.v = _mm256_unpackhi_ps(re.v, im.v);
    }
    static constexpr int pairLane(int l) { return (l & 1) | ((l & 2) << 1) | ((l & 4) >> 1); }
    // splitPairs and swapPairs in one shuffle (see vecf_pair_memory.h).
    static FPS_VEC_INLINE void loadSwappedPairs(const float* p, VecF& re, VecF& im) {
        const __m256 a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
        re.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 2, 0, 2));
        im.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 3, 1, 3));
    }
    // splitPairs and joinPairs with the pairs reversed: lane l holds pair
    // 7 - pairLane(l) (7 6 3 2 5 4 1 0).  The halves are loaded and stored
    // exchanged, so nothing crosses them.
    static FPS_VEC_INLINE void loadPairsReversed(const float* p, VecF& re, VecF& im) { loadPairsReversed(p + 8, p, re, im); }
    // The same from two places: the four pairs at hi reversed into the lanes
    // of pairs 0-3, the four at lo into those of pairs 4-7; and with each two
    // neighbouring pairs exchanged after the reversal (lane l holds pair
    // 3 - (pairLane(l) ^ 1) of hi, or of lo from pair 4 on), for tables that
    // store them so.
    static FPS_VEC_INLINE void loadPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im) {
        const __m256 a = halvesExchanged(hi), b = halvesExchanged(lo);
        re.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 2, 0, 2));
        im.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 3, 1, 3));
    }
    static FPS_VEC_INLINE void loadSwappedPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im) {
        splitPairs({halvesExchanged(hi)}, {halvesExchanged(lo)}, re, im);
    }
    // The eight values at p with their halves exchanged, each half loaded
    // where it goes.
    static FPS_VEC_INLINE __m256 halvesExchanged(const float* p) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p), 1);
    }
    // loadInterleaved and storeInterleaved with the lanes reversed (lane l
    // holds pair 7 - l), each quarter loaded and stored where it goes.
    static FPS_VEC_INLINE void loadInterleavedReversed(const float* p, VecF& re, VecF& im) {
        const __m256 a = quarters(p + 12, p + 4), b = quarters(p + 8, p);
        re.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 2, 0, 2));
        im.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 3, 1, 3));
    }
    static FPS_VEC_INLINE void storeInterleavedReversed(float* p, VecF re, VecF im) {
        const VecF a{pairsExchanged(unpackLow(re.v, im.v))};
        const VecF b{pairsExchanged(unpackHigh(re.v, im.v))};
        a.storeHalves(p + 12, p + 4);
        b.storeHalves(p + 8, p);
    }
    // The two pairs of each half exchanged, as a two-source shuffle of x with
    // itself: it issues on two ports where the one-source permute of the
    // same lanes has one.  The second source passes through an empty asm, or
    // the compiler turns the shuffle back into that permute.
    static FPS_VEC_INLINE __m256 pairsExchanged(__m256 x) {
        __m256 y = x;
        __asm__("" : "+x"(y));
        return _mm256_shuffle_ps(x, y, _MM_SHUFFLE(1, 0, 3, 2));
    }
    // The same load from a table that stores each two neighbouring pairs
    // exchanged: lane l holds the pair that belongs at 7 - l.
    static FPS_VEC_INLINE void loadSwappedInterleavedReversed(const float* p, VecF& re, VecF& im) {
        splitPairs({quarters(p + 12, p + 4)}, {quarters(p + 8, p)}, re, im);
    }
    // Four floats at lo in the low half, four at hi in the high half.
    static FPS_VEC_INLINE __m256 quarters(const float* lo, const float* hi) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
    }
    // The real pass over split blocks (eight real parts, then eight
    // imaginary parts) takes its bins in descending lane order: lane l holds
    // element 8 - l of the blocks a and b together (b's lane 0, then a's
    // lanes 7 .. 1), and storeInterleavedDescending writes pair i from lane
    // 7-i.
    static FPS_VEC_INLINE VecF descendingFromNext(VecF a, VecF b) {
        return {_mm256_permutevar8x32_ps(_mm256_blend_ps(a.v, b.v, 0x01), _mm256_setr_epi32(0, 7, 6, 5, 4, 3, 2, 1))};
    }
    static FPS_VEC_INLINE void storeInterleavedDescending(float* p, VecF re, VecF im) { storeInterleavedReversed(p, re, im); }
    // The inverse pre-pass into rows (realInvPrePassRows): lanes 2 7 0 5 6 3 4
    // 1 of a (a step's bins k + g + 3 - off(l), off = 0 1 g g+1 2 3 g+2 g+3,
    // moved to the lanes of the row k - 1, whose lanes 0 and 2 then hold bins
    // k + 3 and k + g + 3, those of the row after), and lanes 0 and 2 from b,
    // the others from a.
    static FPS_VEC_INLINE VecF rowLanesOfNext(VecF a) {
        return {_mm256_permutevar8x32_ps(a.v, _mm256_setr_epi32(2, 7, 0, 5, 6, 3, 4, 1))};
    }
    static FPS_VEC_INLINE VecF blendLanes0And2(VecF a, VecF b) { return {_mm256_blend_ps(a.v, b.v, 0x05)}; }
    // Lane 2 of b in lane 0 and lane 0 of a in lane 2 (the other lanes
    // undefined).
    static FPS_VEC_INLINE VecF lane2ThenLane0(VecF a, VecF b) {
        return {_mm256_permute_ps(_mm256_blend_ps(a.v, b.v, 0x04), _MM_SHUFFLE(3, 0, 1, 2))};
    }
    // From two blocks of eight values in splitPairs' lane order (value
    // pairLane(l) in lane l), a of t = q - 8 .. q - 1 and b from t = q on:
    // t = q - pairLane(l) in lane l (lane 0 from b's lane 0, lane l > 0 from
    // a's lane of pair 8 - pairLane(l)).
    static FPS_VEC_INLINE VecF mirrorFromBlocks(VecF a, VecF b) {
        return {_mm256_permutevar8x32_ps(_mm256_blend_ps(a.v, b.v, 0x01), _mm256_setr_epi32(0, 7, 2, 5, 6, 3, 4, 1))};
    }
    // From blocks laid out so (pair pairLane(l) in lane l), a of t = j .. j + 7
    // and b from t = j + 8 on: t = j + 1 + pairLane(l) in lane l (lane 7 from
    // b's lane 0, the others from a's lane of pair pairLane(l) + 1).
    static FPS_VEC_INLINE VecF ascendingFromBlocks(VecF a, VecF b) {
        return {_mm256_permutevar8x32_ps(_mm256_blend_ps(a.v, b.v, 0x01), _mm256_setr_epi32(1, 4, 3, 6, 5, 2, 7, 0))};
    }
    // Lane 0 of each half from b, lanes 1-3 from a; and the same over the
    // whole vector.
    static FPS_VEC_INLINE VecF blendFirstOfHalves(VecF a, VecF b) { return {_mm256_blend_ps(a.v, b.v, 0x11)}; }
    static FPS_VEC_INLINE VecF blendFirst(VecF a, VecF b) { return {_mm256_blend_ps(a.v, b.v, 0x01)}; }
    // Lane j of each half from lane (4 - j) mod 4 (lanes 1 and 3 exchanged);
    // and lane j from lane (8 - j) mod 8.
    static FPS_VEC_INLINE VecF mirrorInHalves(VecF a) { return {_mm256_permute_ps(a.v, _MM_SHUFFLE(1, 2, 3, 0))}; }
    static FPS_VEC_INLINE VecF mirror(VecF a) {
        return {_mm256_permutevar8x32_ps(a.v, _mm256_setr_epi32(0, 7, 6, 5, 4, 3, 2, 1))};
    }
    // The low halves of a and b, and their high halves, as vectors.
    static FPS_VEC_INLINE VecF lowHalvesOf(VecF a, VecF b) { return {lowHalves(a.v, b.v)}; }
    static FPS_VEC_INLINE VecF highHalvesOf(VecF a, VecF b) { return {highHalves(a.v, b.v)}; }
    // The two halves exchanged.
    static FPS_VEC_INLINE VecF swapHalves(VecF a) { return {_mm256_permute2f128_ps(a.v, a.v, 1)}; }
    // Lane 0 and lane 4.
    FPS_VEC_INLINE float first() const { return _mm256_cvtss_f32(v); }
    FPS_VEC_INLINE float firstOfHigh() const { return _mm_cvtss_f32(_mm256_extractf128_ps(v, 1)); }
    // (x, 0, 0, 0 | y, 0, 0, 0).
    static FPS_VEC_INLINE VecF firstOfHalves(float x, float y) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set_ss(x)), _mm_set_ss(y), 1)};
    }
    // Four interleaved complex values at p as (real parts | imaginary parts),
    // and back.
    static FPS_VEC_INLINE VecF loadSplitHalves(const float* p) {
        return {_mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7))};
    }
    FPS_VEC_INLINE void storeJoinedHalves(float* p) const {
        _mm256_storeu_ps(p, _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    // Pairs 0 and 2 of a with pairs 1 and 3 of b.
    static FPS_VEC_INLINE VecF blendOddPairs(VecF a, VecF b) { return {_mm256_blend_ps(a.v, b.v, 0xCC)}; }
    static FPS_VEC_INLINE void storePairsReversed(float* p, VecF re, VecF im) {
        const __m256 a = _mm256_permute_ps(_mm256_unpacklo_ps(re.v, im.v), _MM_SHUFFLE(1, 0, 3, 2));
        const __m256 b = _mm256_permute_ps(_mm256_unpackhi_ps(re.v, im.v), _MM_SHUFFLE(1, 0, 3, 2));
        _mm_storeu_ps(p + 12, _mm256_castps256_ps128(a));
        _mm_storeu_ps(p + 8, _mm256_extractf128_ps(a, 1));
        _mm_storeu_ps(p + 4, _mm256_castps256_ps128(b));
        _mm_storeu_ps(p, _mm256_extractf128_ps(b, 1));
    }
    // storePairsReversed as two whole stores: each of joinPairs' vectors
    // holds four pairs in descending order, reversed by one permute of
    // 64-bit elements (one port, where the in-half exchange takes two; but
    // two stores fewer).
    static FPS_VEC_INLINE void storePairsDescendingWhole(float* p, VecF re, VecF im) {
        const __m256 a = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_unpacklo_ps(re.v, im.v)), 0x1B));
        const __m256 b = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_unpackhi_ps(re.v, im.v)), 0x1B));
        _mm256_storeu_ps(p, b);
        _mm256_storeu_ps(p + 8, a);
    }
    static FPS_VEC_INLINE VecF swapPairs(VecF a) { return {_mm256_permute_ps(a.v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static FPS_VEC_INLINE VecF reverse(VecF a) {
        return {_mm256_permutevar8x32_ps(a.v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0))};
    }
    // The in-half part of the 8 x 8 transpose: afterwards r[j] (j < 4) holds
    // lane j of rows 0-3 in its low half and lane j + 4 of rows 0-3 in its
    // high half, r[j + 4] the same of rows 4-7.  Eight two-source shuffles
    // per four rows, all of them the kind that issues on two ports (the
    // unpacks of the usual form issue on one).
    static FPS_VEC_INLINE void transposeInHalves(VecF* r) {
        transposeQuadInHalves(r);
        transposeQuadInHalves(r + 4);
    }
    // transposeInHalves of four rows alone: r[j] then holds lane j of the
    // rows in its low half and lane j + 4 in its high half.
    static FPS_VEC_INLINE void transposeQuadInHalves(VecF* r) {
        const __m256 t0 = _mm256_shuffle_ps(r[0].v, r[1].v, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 t1 = _mm256_shuffle_ps(r[0].v, r[1].v, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 t2 = _mm256_shuffle_ps(r[2].v, r[3].v, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 t3 = _mm256_shuffle_ps(r[2].v, r[3].v, _MM_SHUFFLE(3, 2, 3, 2));
        r[0].v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(2, 0, 2, 0));
        r[1].v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 1, 3, 1));
        r[2].v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(2, 0, 2, 0));
        r[3].v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // Stores the low four lanes at lo and the high four at hi.
    FPS_VEC_INLINE void storeHalves(float* lo, float* hi) const {
        _mm_storeu_ps(lo, _mm256_castps256_ps128(v));
        _mm_storeu_ps(hi, _mm256_extractf128_ps(v, 1));
    }
    // The low halves of a and b (a's first) at lo, their high halves at hi:
    // storeHalves of a at (lo, hi) and of b at (lo + 4, hi + 4) as two whole
    // stores.
    static FPS_VEC_INLINE void storeHalvesOfPair(VecF a, VecF b, float* lo, float* hi) {
        _mm256_storeu_ps(lo, _mm256_permute2f128_ps(a.v, b.v, 0x20));
        _mm256_storeu_ps(hi, _mm256_permute2f128_ps(a.v, b.v, 0x31));
    }
    // Transpose an 8 x 8 matrix held as eight rows.
    static FPS_VEC_INLINE void transpose(VecF* r) {
        transposeInHalves(r);
        const __m256 u0 = r[0].v, u1 = r[1].v, u2 = r[2].v, u3 = r[3].v;
        const __m256 u4 = r[4].v, u5 = r[5].v, u6 = r[6].v, u7 = r[7].v;
        r[0].v = lowHalves(u0, u4);
        r[1].v = lowHalves(u1, u5);
        r[2].v = lowHalves(u2, u6);
        r[3].v = lowHalves(u3, u7);
        r[4].v = highHalves(u0, u4);
        r[5].v = highHalves(u1, u5);
        r[6].v = highHalves(u2, u6);
        r[7].v = highHalves(u3, u7);
    }
};

}  // namespace FPS_VARIANT
}  // namespace fps
