// VecF<16>: sixteen single-precision lanes over 512-bit registers, with the
// same members as VecF<8> (see vecf_avx2.h), the one sixteen-lane type of the
// FFT kernels and the vector sine and cosine; VecD<8> the eight
// double-precision lanes the sine and cosine work in.  For the 16-lane
// translation units; the intrinsics come through avx512_intrinsics.h (native
// or emulated).
#pragma once
#include "generic/avx512_intrinsics.h"
#include "generic/vec_inline.h"
#include "generic/vecf_pair_memory.h"

#include <cstdint>

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

template <int W>
struct VecF;
template <int W>
struct VecD;

// Eight double-precision lanes (the vector sine and cosine work on halves of a
// VecF<16> in double precision).
template <>
struct VecD<8> {
    __m512d v;
    friend FPS_VEC_INLINE VecD operator+(VecD a, VecD b) { return {_mm512_add_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator-(VecD a, VecD b) { return {_mm512_sub_pd(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecD operator*(VecD a, VecD b) { return {_mm512_mul_pd(a.v, b.v)}; }
    static FPS_VEC_INLINE VecD set1(double x) { return {_mm512_set1_pd(x)}; }
    // a * b + c and c - a * b, each with one rounding.
    static FPS_VEC_INLINE VecD mulAdd(VecD a, VecD b, VecD c) { return {_mm512_fmadd_pd(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecD negMulAdd(VecD a, VecD b, VecD c) { return {_mm512_fnmadd_pd(a.v, b.v, c.v)}; }
};

template <>
struct VecF<16> : PairMemoryThroughRegisters<VecF<16>> {
    static constexpr int width = 16;
    static constexpr int W = width;
    __m512 v;

    VecF() = default;
    FPS_VEC_INLINE VecF(__m512 x) : v(x) {}
    FPS_VEC_INLINE explicit VecF(float x) : v(_mm512_set1_ps(x)) {}

    static FPS_VEC_INLINE VecF load(const float* p) { return {_mm512_loadu_ps(p)}; }
    FPS_VEC_INLINE void store(float* p) const { _mm512_storeu_ps(p, v); }
    static FPS_VEC_INLINE VecF set1(float x) { return {_mm512_set1_ps(x)}; }

    friend FPS_VEC_INLINE VecF operator+(VecF a, VecF b) { return {_mm512_add_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a, VecF b) { return {_mm512_sub_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator*(VecF a, VecF b) { return {_mm512_mul_ps(a.v, b.v)}; }
    friend FPS_VEC_INLINE VecF operator-(VecF a) {
        return {_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a.v), _mm512_set1_epi32(-2147483647 - 1)))};
    }
    friend FPS_VEC_INLINE VecF operator&(VecF a, VecF b) {
        return {_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v)))};
    }
    friend FPS_VEC_INLINE VecF operator^(VecF a, VecF b) {
        return {_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v)))};
    }
    // Every lane holding the float with the given encoding.
    static FPS_VEC_INLINE VecF bits(std::uint32_t x) { return {_mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(x)))}; }
    // The lowest bit of each lane's encoding moved to the sign position.
    FPS_VEC_INLINE VecF lowBitToSign() const {
        return {_mm512_castsi512_ps(_mm512_maskz_slli_epi32(0xFFFF, _mm512_castps_si512(v), 31))};
    }
    // One bit per lane: not (lane <= limit), so NaN lanes count.
    FPS_VEC_INLINE unsigned above(float limit) const { return _mm512_cmp_ps_mask(v, _mm512_set1_ps(limit), _CMP_NLE_UQ); }
    // One bit per lane: lane == c.
    FPS_VEC_INLINE unsigned equalTo(float c) const { return _mm512_cmp_ps_mask(v, _mm512_set1_ps(c), _CMP_EQ_OQ); }
    // b in the lanes whose bit is set in mask, a in the others.
    static FPS_VEC_INLINE VecF blend(unsigned mask, VecF a, VecF b) {
        return {_mm512_mask_blend_ps(static_cast<__mmask16>(mask), a.v, b.v)};
    }
    // Lanes 0-7 and 8-15 widened to double, and back.
    FPS_VEC_INLINE VecD<8> lowDoubles() const { return {_mm512_maskz_cvtps_pd(0xFF, _mm512_castps512_ps256(v))}; }
    FPS_VEC_INLINE VecD<8> highDoubles() const {
        return {_mm512_maskz_cvtps_pd(0xFF, _mm512_castps512_ps256(_mm512_shuffle_f32x4(v, v, 0xEE)))};
    }
    static FPS_VEC_INLINE VecF fromDoubles(VecD<8> lo, VecD<8> hi) {
        const __m256 l = _mm512_maskz_cvtpd_ps(0xFF, lo.v), h = _mm512_maskz_cvtpd_ps(0xFF, hi.v);
        return {_mm512_castpd_ps(
            _mm512_maskz_insertf64x4(0xFF, _mm512_castpd256_pd512(_mm256_castps_pd(l)), _mm256_castps_pd(h), 1))};
    }

    // The constant rotations fold their multiplications into the butterflies'
    // fused additions (fewer operations, and a smaller error).
    static constexpr bool foldedRotations = true;

    // a * b + c, a * b - c and c - a * b, each with one rounding.
    static FPS_VEC_INLINE VecF mulAdd(VecF a, VecF b, VecF c) { return {_mm512_fmadd_ps(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecF mulSub(VecF a, VecF b, VecF c) { return {_mm512_fmsub_ps(a.v, b.v, c.v)}; }
    static FPS_VEC_INLINE VecF negMulAdd(VecF a, VecF b, VecF c) { return {_mm512_fnmadd_ps(a.v, b.v, c.v)}; }

    static FPS_VEC_INLINE void deinterleave(VecF a, VecF b, VecF& re, VecF& im) {
        const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        re.v = _mm512_permutex2var_ps(a.v, even, b.v);
        im.v = _mm512_permutex2var_ps(a.v, odd, b.v);
    }
    static FPS_VEC_INLINE void interleave(VecF re, VecF im, VecF& a, VecF& b) {
        const __m512i lo = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i hi = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        a.v = _mm512_permutex2var_ps(re.v, lo, im.v);
        b.v = _mm512_permutex2var_ps(re.v, hi, im.v);
    }
    // deinterleave and interleave in the vector's own lane order, without the
    // lane-crossing permutes: lane l holds pair pairLane(l) (within each
    // 128-bit block two pairs of the first vector, then the same two of the
    // second: 0 1 8 9 2 3 10 11 ...); joinPairs undoes splitPairs.
    static FPS_VEC_INLINE void splitPairs(VecF a, VecF b, VecF& re, VecF& im) {
        re.v = _mm512_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0));
        im.v = _mm512_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static FPS_VEC_INLINE void joinPairs(VecF re, VecF im, VecF& a, VecF& b) {
        a.v = _mm512_unpacklo_ps(re.v, im.v);
        b.v = _mm512_unpackhi_ps(re.v, im.v);
    }
    static constexpr int pairLane(int l) { return (l & 1) | ((l >> 2) << 1) | (((l >> 1) & 1) << 3); }
    // The pair loads and stores of vecf_pair_memory.h, each from or to a
    // two-source permute (below the type), and the reversed loads from two
    // places: the eight pairs at hi reversed into the lanes of pairs 0-7, the
    // eight at lo into those of pairs 8-15; and with each two neighbouring
    // pairs exchanged after the reversal (lane l holds pair
    // 7 - (pairLane(l) ^ 1) of hi, or of lo from pair 8 on), for tables that
    // store them so.
    static FPS_VEC_INLINE void loadPairsReversed(const float* p, VecF& re, VecF& im) { loadPairsReversed(p + 16, p, re, im); }
    static FPS_VEC_INLINE void loadPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im);
    static FPS_VEC_INLINE void loadSwappedPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im);
    static FPS_VEC_INLINE void loadSwappedPairs(const float* p, VecF& re, VecF& im);
    static FPS_VEC_INLINE void storePairsReversed(float* p, VecF re, VecF im);
    // The real pass over split blocks (blocks of W real parts, then W
    // imaginary parts) takes its bins in descending lane order: lane l holds
    // element W - l of the blocks a and b together (b's lane 0, then a's lanes
    // W-1 .. 1), and storeInterleavedDescending writes pair i from lane
    // W-1-i.
    static FPS_VEC_INLINE VecF descendingFromNext(VecF a, VecF b);
    // From two blocks of sixteen values in splitPairs' lane order (value
    // pairLane(l) in lane l), a of t = q - 16 .. q - 1 and b from t = q on:
    // t = q - pairLane(l) in lane l.
    static FPS_VEC_INLINE VecF mirrorFromBlocks(VecF a, VecF b);
    // The inverse: lane l of the W pairs at p in descending order (pair
    // W-1-l), and the block of elements W-1 .. 2W-2 of a and b in
    // descending order joined (lane 0 from a's lane 0, lane i from b's lane
    // W - i): the W values that follow element 0 of a step of the pass.
    static FPS_VEC_INLINE void loadPairsDescending(const float* p, VecF& re, VecF& im);
    static FPS_VEC_INLINE VecF ascendingFromPrevious(VecF a, VecF b);
    static FPS_VEC_INLINE void storeInterleavedDescending(float* p, VecF re, VecF im);
    // Pairs 0, 2, .. of a with pairs 1, 3, .. of b.
    static FPS_VEC_INLINE VecF blendOddPairs(VecF a, VecF b) { return {_mm512_mask_blend_ps(0xCCCC, a.v, b.v)}; }
    static FPS_VEC_INLINE VecF swapPairs(VecF a) { return {_mm512_permute_ps(a.v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static FPS_VEC_INLINE VecF reverse(VecF a) {
        return {_mm512_permutexvar_ps(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), a.v)};
    }
    // Transpose a 16 x 16 matrix held as sixteen rows: 4 x 4 transposes inside
    // the 128-bit blocks, then two rounds of block shuffles.  Always inlined:
    // out of line, its rows go through memory.
    static FPS_VEC_INLINE __attribute__((always_inline)) void transpose(VecF* r) {
        __m512 u[16];
        for (int q = 0; q < 4; ++q) {
            const __m512 t0 = _mm512_unpacklo_ps(r[4 * q].v, r[4 * q + 1].v);
            const __m512 t1 = _mm512_unpackhi_ps(r[4 * q].v, r[4 * q + 1].v);
            const __m512 t2 = _mm512_unpacklo_ps(r[4 * q + 2].v, r[4 * q + 3].v);
            const __m512 t3 = _mm512_unpackhi_ps(r[4 * q + 2].v, r[4 * q + 3].v);
            // block j of u[4q + c]: column 4j + c of rows 4q .. 4q + 3
            u[4 * q] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
            u[4 * q + 1] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
            u[4 * q + 2] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
            u[4 * q + 3] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        }
        __m512 w[16];
        for (int c = 0; c < 4; ++c) {
            // w[c]: columns c (blocks 0, 1 from rows 0-7) and 8 + c (blocks 2, 3);
            // w[4 + c]: columns 4 + c and 12 + c; w[8 + ...]: the same for rows 8-15
            w[c] = _mm512_shuffle_f32x4(u[c], u[4 + c], 0x88);
            w[4 + c] = _mm512_shuffle_f32x4(u[c], u[4 + c], 0xDD);
            w[8 + c] = _mm512_shuffle_f32x4(u[8 + c], u[12 + c], 0x88);
            w[12 + c] = _mm512_shuffle_f32x4(u[8 + c], u[12 + c], 0xDD);
        }
        for (int c = 0; c < 8; ++c) {
            r[c].v = _mm512_shuffle_f32x4(w[c], w[8 + c], 0x88);
            r[8 + c].v = _mm512_shuffle_f32x4(w[c], w[8 + c], 0xDD);
        }
    }
    // The same transpose in two independent halves, either first: the rows
    // 4 j + i (j = 0..3) of one i swap their 128-bit blocks (block j' of row
    // 4 j + i takes block j of row 4 j' + i; r[i], r[i + 4], ... given by
    // pointer and stride), and the rows 4 q .. 4 q + 3 of one q transpose
    // their 4 x 4 values inside each block.  Swapping the blocks first lets a
    // caller do it as soon as such a set of rows is final.
    static FPS_VEC_INLINE void transposeBlocks(VecF* r, int stride) {
        const __m512 u0 = _mm512_shuffle_f32x4(r[0].v, r[stride].v, 0x88);
        const __m512 u1 = _mm512_shuffle_f32x4(r[0].v, r[stride].v, 0xDD);
        const __m512 u2 = _mm512_shuffle_f32x4(r[2 * stride].v, r[3 * stride].v, 0x88);
        const __m512 u3 = _mm512_shuffle_f32x4(r[2 * stride].v, r[3 * stride].v, 0xDD);
        r[0].v = _mm512_shuffle_f32x4(u0, u2, 0x88);
        r[stride].v = _mm512_shuffle_f32x4(u1, u3, 0x88);
        r[2 * stride].v = _mm512_shuffle_f32x4(u0, u2, 0xDD);
        r[3 * stride].v = _mm512_shuffle_f32x4(u1, u3, 0xDD);
    }
    // The first half of the 128-bit block exchange of transposeBlocks, in
    // two-source permutes: of the rows a = r[0], b = r[stride] and c, d (at
    // 2 and 3 strides), r[0] becomes blocks j of a and b, then blocks j + 1
    // (j = 0): [a0 b0 | a1 b1]; r[stride] the same of c and d; r[2 stride]
    // and r[3 stride] the same with j = 2.  The 256-bit halves so hold the
    // halves of transposeBlocks' rows (its row j is the low halves of r[0]
    // and r[stride], its row j + 1 their high halves), and storing the
    // halves where those rows go finishes the exchange without the second
    // round of block shuffles.
    static FPS_VEC_INLINE void pairBlocks(VecF* r, int stride) {
        const __m512i low = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
        const __m512i high = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        const __m512 a = r[0].v, b = r[stride].v, c = r[2 * stride].v, d = r[3 * stride].v;
        r[0].v = _mm512_permutex2var_ps(a, low, b);
        r[stride].v = _mm512_permutex2var_ps(c, low, d);
        r[2 * stride].v = _mm512_permutex2var_ps(a, high, b);
        r[3 * stride].v = _mm512_permutex2var_ps(c, high, d);
    }
    // The in-half part of the 16 x 16 transpose: afterwards r[j] (j < 8)
    // holds lane j of rows 0-7 in its low half and lane j + 8 of rows 0-7 in
    // its high half, r[j + 8] the same of rows 8-15.
    static FPS_VEC_INLINE void transposeInHalves(VecF* r) {
        transposeOctInHalves(r);
        transposeOctInHalves(r + 8);
    }
    // transposeInHalves of eight rows alone: 4 x 4 transposes inside the
    // 128-bit blocks, then one two-source permute per row gathers its blocks.
    static FPS_VEC_INLINE void transposeOctInHalves(VecF* r) {
        transposeInBlocks(r);
        transposeInBlocks(r + 4);
        // block j of r[c] (r[4 + c]): lane 4 j + c of rows 0-3 (rows 4-7)
        const __m512i first = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        const __m512i second = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
        __m512 u[8];
        for (int c = 0; c < 4; ++c) {
            u[c] = _mm512_permutex2var_ps(r[c].v, first, r[4 + c].v);
            u[4 + c] = _mm512_permutex2var_ps(r[c].v, second, r[4 + c].v);
        }
        for (int j = 0; j < 8; ++j) r[j].v = u[j];
    }
    // The low eight lanes stored at lo, the high eight at hi.
    FPS_VEC_INLINE void storeHalves(float* lo, float* hi) const {
        _mm256_storeu_ps(lo, _mm512_castps512_ps256(v));
        _mm256_storeu_ps(hi, _mm512_extractf32x8_ps(v, 1));
    }
    static FPS_VEC_INLINE void transposeInBlocks(VecF* r) {
        const __m512 t0 = _mm512_unpacklo_ps(r[0].v, r[1].v);
        const __m512 t1 = _mm512_unpackhi_ps(r[0].v, r[1].v);
        const __m512 t2 = _mm512_unpacklo_ps(r[2].v, r[3].v);
        const __m512 t3 = _mm512_unpackhi_ps(r[2].v, r[3].v);
        r[0].v = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        r[1].v = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        r[2].v = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r[3].v = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

// The two-source permutes of VecF<16>'s pair loads and stores.  A load
// takes lane l's real part from float re[l] of the two sources (0-15 the
// first, 16-31 the second) and its imaginary part from the next float; a
// store takes float 2 j of a vector of pairs from lane of[j] of the real
// parts (or of[j] - 16 of the imaginary ones) and float 2 j + 1 from the
// imaginary part of that lane.
namespace pairs16 {

// Where pair j of the sixteen at the loads goes: lane l holds pair
// source(pairLane(l)).
enum class Order { Swapped, Reversed, ReversedSwapped };
constexpr int source(Order o, int k) {
    return o == Order::Swapped ? k ^ 1 : o == Order::Reversed ? (k & 8) + 7 - (k & 7) : (k & 8) + 7 - ((k & 7) ^ 1);
}

struct LoadLanes {
    int re[16], im[16];
    constexpr explicit LoadLanes(Order o) : re{}, im{} {
        for (int l = 0; l < 16; ++l) {
            re[l] = 2 * source(o, VecF<16>::pairLane(l));
            im[l] = re[l] + 1;
        }
    }
    FPS_VEC_INLINE void permute(__m512 a, __m512 b, VecF<16>& r, VecF<16>& i) const {
        r.v = _mm512_permutex2var_ps(a, _mm512_loadu_si512(re), b);
        i.v = _mm512_permutex2var_ps(a, _mm512_loadu_si512(im), b);
    }
};
inline constexpr LoadLanes kSwapped{Order::Swapped}, kReversed{Order::Reversed},
    kReversedSwapped{Order::ReversedSwapped};

// Pairs 15 - j, j = 0..15, of the lanes of splitPairs: the first eight in
// `low`, the others in `high`, as permutes of the real (0-15) and imaginary
// (16-31) parts.
struct ReversedStoreLanes {
    int low[16], high[16];
    constexpr ReversedStoreLanes() : low{}, high{} {
        for (int l = 0; l < 16; ++l) {
            const int j = 15 - VecF<16>::pairLane(l);
            int* v = j < 8 ? low : high;
            v[2 * (j & 7)] = l;
            v[2 * (j & 7) + 1] = 16 + l;
        }
    }
};
inline constexpr ReversedStoreLanes kReversedStore{};

// The descending lane orders of the split-block real pass: element 16 - l of
// two blocks; pair i stored from lane 15 - i, as permutes of the real (0-15)
// and imaginary (16-31) parts.
struct DescendingLanes {
    int next[16], previous[16], pairsRe[16], pairsIm[16], storeLow[16], storeHigh[16];
    constexpr DescendingLanes() : next{}, previous{}, pairsRe{}, pairsIm{}, storeLow{}, storeHigh{} {
        for (int l = 0; l < 16; ++l) {
            next[l] = 16 - l;
            previous[l] = l == 0 ? 0 : 32 - l;
            pairsRe[l] = 2 * (15 - l);
            pairsIm[l] = pairsRe[l] + 1;
        }
        for (int i = 0; i < 16; ++i) {
            int* v = i < 8 ? storeLow : storeHigh;
            v[2 * (i & 7)] = 15 - i;
            v[2 * (i & 7) + 1] = 16 + 15 - i;
        }
    }
};
inline constexpr DescendingLanes kDescending{};

// mirrorFromBlocks' permute: lane l takes t = q - pairLane(l) from the block
// pair a (t = q - 16 .. q - 1) and b (t = q ..), both in pairLane order.
struct MirrorLanes {
    int of[16];
    constexpr MirrorLanes() : of{} {
        int laneOfPair[16] = {};
        for (int l = 0; l < 16; ++l) laneOfPair[VecF<16>::pairLane(l)] = l;
        for (int l = 0; l < 16; ++l) {
            const int k = VecF<16>::pairLane(l);
            of[l] = k == 0 ? 16 + laneOfPair[0] : laneOfPair[16 - k];
        }
    }
};
inline constexpr MirrorLanes kMirror{};

}  // namespace pairs16

FPS_VEC_INLINE VecF<16> VecF<16>::mirrorFromBlocks(VecF a, VecF b) {
    return {_mm512_permutex2var_ps(a.v, _mm512_loadu_si512(pairs16::kMirror.of), b.v)};
}
FPS_VEC_INLINE VecF<16> VecF<16>::descendingFromNext(VecF a, VecF b) {
    return {_mm512_permutex2var_ps(a.v, _mm512_loadu_si512(pairs16::kDescending.next), b.v)};
}
FPS_VEC_INLINE void VecF<16>::loadPairsDescending(const float* p, VecF& re, VecF& im) {
    using pairs16::kDescending;
    const __m512 a = _mm512_loadu_ps(p), b = _mm512_loadu_ps(p + 16);
    re.v = _mm512_permutex2var_ps(a, _mm512_loadu_si512(kDescending.pairsRe), b);
    im.v = _mm512_permutex2var_ps(a, _mm512_loadu_si512(kDescending.pairsIm), b);
}
FPS_VEC_INLINE VecF<16> VecF<16>::ascendingFromPrevious(VecF a, VecF b) {
    return {_mm512_permutex2var_ps(a.v, _mm512_loadu_si512(pairs16::kDescending.previous), b.v)};
}
FPS_VEC_INLINE void VecF<16>::storeInterleavedDescending(float* p, VecF re, VecF im) {
    using pairs16::kDescending;
    _mm512_storeu_ps(p, _mm512_permutex2var_ps(re.v, _mm512_loadu_si512(kDescending.storeLow), im.v));
    _mm512_storeu_ps(p + 16, _mm512_permutex2var_ps(re.v, _mm512_loadu_si512(kDescending.storeHigh), im.v));
}

FPS_VEC_INLINE void VecF<16>::loadSwappedPairs(const float* p, VecF& re, VecF& im) {
    pairs16::kSwapped.permute(_mm512_loadu_ps(p), _mm512_loadu_ps(p + 16), re, im);
}
FPS_VEC_INLINE void VecF<16>::loadPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im) {
    pairs16::kReversed.permute(_mm512_loadu_ps(hi), _mm512_loadu_ps(lo), re, im);
}
FPS_VEC_INLINE void VecF<16>::loadSwappedPairsReversed(const float* hi, const float* lo, VecF& re, VecF& im) {
    pairs16::kReversedSwapped.permute(_mm512_loadu_ps(hi), _mm512_loadu_ps(lo), re, im);
}
FPS_VEC_INLINE void VecF<16>::storePairsReversed(float* p, VecF re, VecF im) {
    using pairs16::kReversedStore;
    _mm512_storeu_ps(p, _mm512_permutex2var_ps(re.v, _mm512_loadu_si512(kReversedStore.low), im.v));
    _mm512_storeu_ps(p + 16, _mm512_permutex2var_ps(re.v, _mm512_loadu_si512(kReversedStore.high), im.v));
}

}  // namespace FPS_VARIANT
}  // namespace fps
