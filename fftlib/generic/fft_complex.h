// Complex FFT kernels of the power-of-two real FFT, written once over a vector
// type V (V::width lanes of float) and the direction.
//
// Working layout ("split blocks"): the array is cut into blocks of W = V::width
// complex values; a block holds its W real parts, then its W imaginary parts,
// and occupies the same 2W floats as the W interleaved values it replaces.  So
// element e lives at float offset 2e in either layout, and a stage can turn
// split blocks back into interleaved values in place.
//
// The transforms are decimation-in-time FFTs on bit-reversed input.  A first
// pass computes DFTs of L = 2^firstPassLog(c, W) points with the lanes running
// over W different sub-sequences (so it needs no twiddles and no shuffles
// inside a transform), then transposes them into split blocks.  Then radix-4
// and radix-8 stages follow the schedule of the twiddle layout; the lanes
// carry W consecutive positions, so a twiddle multiplication is whole-vector
// arithmetic.  The last stage writes interleaved output in natural order.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/fft_codelets.h"
#include "generic/fft_tables.h"

namespace fps {
namespace FPS_VARIANT {

template <class V>
FPS_INLINE void loadComplex(const float* p, V& re, V& im) {
    V::loadInterleaved(p, re, im);
}
template <class V>
FPS_INLINE void storeComplex(float* p, V re, V im) {
    V::storeInterleaved(p, re, im);
}
// The same in the vector's own lane order (lane l holds point V::pairLane(l)).
template <class V>
FPS_INLINE void loadPairs(const float* p, V& re, V& im) {
    V::splitPairs(V::load(p), V::load(p + V::width), re, im);
}
template <class V>
FPS_INLINE void storePairs(float* p, V re, V im) {
    V a, b;
    V::joinPairs(re, im, a, b);
    a.store(p);
    b.store(p + V::width);
}
// storeComplex from a block in pairLane order (PairLanes, see
// pairLaneBlocks) or in natural order.
template <bool PairLanes, class V>
FPS_INLINE void storeComplexFrom(float* p, V re, V im) {
    if constexpr (PairLanes)
        storePairs(p, re, im);
    else
        storeComplex(p, re, im);
}

// Multiply (re, im) by the stored forward twiddle (c, s) = (cos, -sin), or by
// its conjugate for the inverse.
template <bool Inv, class V>
FPS_INLINE void mulTwiddle(V& re, V& im, V c, V s) {
    V r, i;
    if constexpr (!Inv) {
        r = V::negMulAdd(im, s, re * c);
        i = V::mulAdd(re, s, im * c);
    } else {
        r = V::mulAdd(im, s, re * c);
        i = V::negMulAdd(re, s, im * c);
    }
    re = r;
    im = i;
}

// The stage schedules of the radix kernels and their twiddle layouts.  The
// SSE layout leaves out the stages the first pass covers; the wide layout
// keeps their blocks (the kernels skip them).
struct SseSchedule {
    static constexpr bool layoutHoldsFirstPass = false;
    static constexpr bool radix2Front = false;
    template <class F>
    static void forEach(int c, int, F&& f) { forEachStage(c, f); }
    static int firstPass(int c, int W) { return firstPassLog(c, W); }
};
struct WideSchedule {
    static constexpr bool layoutHoldsFirstPass = true;
    template <class F>
    static constexpr void forEach(int c, int W, F&& f) { forEachWideStage(c, W, f); }
    // The twiddle-free stage and the span-16 stage: every later stage has
    // at least 16 positions per group.  The first pass gathers 8-point DFTs
    // (their values fit the registers) and a radix-2 sweep with constant
    // twiddles joins them into 16-point ones.
    static constexpr int firstPass(int, int) { return 4; }
    static constexpr bool radix2Front = true;
    // The split blocks of the static stage lists in pairLane order
    // (pairLaneBlocks).
    static constexpr bool pairLanes = true;
};
// WideSchedule with the blocks in natural order at every order, for a layout
// that other kernels read so too (the convolutions of the any-length plans).
struct WideNaturalLanesSchedule : WideSchedule {
    static constexpr bool pairLanes = false;
};

// Whether the first pass of Schedule at width V::width is the 8-point gather
// plus the radix-2 span-16 sweep (eight lanes), or one 16-point pass.
template <class V, class Schedule>
inline constexpr bool kRadix2Front = Schedule::radix2Front && V::width == 8;

// (cos, -sin) of 2 pi k / 16, k = 0..7.
constexpr float kSpan16Cos[8] = {kCos32[0], kCos32[2], kCos32[4], kCos32[6], kCos32[8], -kCos32[6], -kCos32[4], -kCos32[2]};
constexpr float kSpan16NegSin[8] = {-kCos32[8], -kCos32[6], -kCos32[4], -kCos32[2], -kCos32[0], -kCos32[2], -kCos32[4], -kCos32[6]};

// The radix-2 stage of span 16 over split blocks of eight points, in place:
// positions 0-7 and 8-15 of every 16 hold two 8-point DFTs.
template <class V, bool Inv>
void radix2Span16(float* data, std::int64_t points) {
    static_assert(V::width == 8, "one split block holds the eight positions of a half");
    const V c = V::load(kSpan16Cos), sn = V::load(kSpan16NegSin);
    for (std::int64_t p = 0; p < points; p += 16) {
        float* e = data + 2 * p;
        float* o = e + 16;
        const V er = V::load(e), ei = V::load(e + 8);
        V orr = V::load(o), oi = V::load(o + 8);
        mulTwiddle<Inv>(orr, oi, c, sn);
        (er + orr).store(e);
        (ei + oi).store(e + 8);
        (er - orr).store(o);
        (ei - oi).store(o + 8);
    }
}

// ---- first passes -------------------------------------------------------

// The first passes take their L rows (the sub-sequences' values at r + S i,
// S = M/L) from a loader: rows(i, r + S i, re[i], im[i]) for i = 0..L-1, with
// i as a std::integral_constant.  (A helper function rather than a lambda:
// the compiler may keep a lambda out of line, and the rows then pass through
// memory.)
template <class V, class Rows, int... I>
FPS_INLINE void loadRowsOf(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im,
                           std::integer_sequence<int, I...>) {
    (rows(std::integral_constant<int, I>{}, r + stride * I, re[I], im[I]), ...);
}
template <int L, class V, class Rows>
FPS_INLINE void loadRows(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im) {
    loadRowsOf(rows, r, stride, re, im, std::make_integer_sequence<int, L>{});
}
// Rows Odd, Odd + 2, Odd + 4 and Odd + 6 (the inputs of one half of an
// eight-point DFT) into re[k], im[k] for row 2 k + Odd.
template <int Odd, class V, class Rows, int... K>
FPS_INLINE void loadHalfRows(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im,
                             std::integer_sequence<int, K...>) {
    (rows(std::integral_constant<int, 2 * K + Odd>{}, r + stride * (2 * K + Odd), re[K], im[K]), ...);
}

// Transposes the L result vectors (lanes = W sub-transforms) into split blocks
// and stores the block of sub-transform l at float offset 2 * dest(l).
template <class V, int L, class Dest>
FPS_INLINE void storeTransposed(V* re, V* im, float* out, Dest&& dest) {
    constexpr int W = V::width;
    for (int beta = 0; beta < L / W; ++beta) {
        V::transpose(re + beta * W);
        V::transpose(im + beta * W);
        for (int l = 0; l < W; ++l) {
            float* p = out + 2 * (dest(l) + static_cast<std::int64_t>(beta) * W);
            re[beta * W + l].store(p);
            im[beta * W + l].store(p + W);
        }
    }
}

// The lanes of a first pass in the order of their blocks: lane l holds
// sub-sequence r + pairLane(l), whose block lies rev(pairLane(l)) (over
// log2(W) bits) steps of M/W values after the block of r.
template <class V>
struct BlockOrder {
    static_assert(V::width == 16, "the sixteen-lane first pass");
    static constexpr int logW = 4;
    struct Lanes {
        int of[V::width];
    };
    static constexpr Lanes lanes = [] {
        Lanes t{};
        for (int l = 0; l < V::width; ++l) t.of[reverseBits(V::pairLane(l), logW)] = l;
        return t;
    }();
};

// Column n1 of a 16-point first-pass DFT: its rows n1 + 4 n2 loaded, then
// transformed into y (dft16Columns, one column).  Live = 8: rows 8..15 are
// zero, neither loaded nor added.
template <class V, int N1, bool Inv, int Live, class Rows>
FPS_INLINE void firstPassColumn(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im, V* yr, V* yi) {
    static_assert(Live == 16 || Live == 8, "all rows, or the upper half zero");
    [&]<int... N2>(std::integer_sequence<int, N2...>) {
        (rows(std::integral_constant<int, N1 + 4 * N2>{}, r + stride * (N1 + 4 * N2), re[N1 + 4 * N2],
              im[N1 + 4 * N2]),
         ...);
    }(std::make_integer_sequence<int, Live / 4>{});
    dft4Column<N1, Inv, V, Live == 8>(re, im, yr, yi);
}

// One group of the sixteen-lane, sixteen-point first pass: the 16-point DFTs
// of the sub-sequences at r + stride i, i = 0..15 (rows from the loader), for
// the sixteen lanes, their
// blocks stored at p + k * blockStep in destination order.  The transposes run
// in two halves around the DFT's rows: row k2 finishes the outputs k2 + 4 k1,
// exactly the rows that swap their 128-bit blocks together, so it does so at
// once; then each set of four rows 4q .. 4q + 3 transposes inside the blocks
// and is stored, freeing its registers.  Fewer values are live at a time than
// with the whole DFT before the whole transpose (32 registers hold them).
// Live = 8: the rows 8..15 are zero (firstPassColumn).
// Whether a row loader gives lane l point p + l (split blocks) rather than
// point p + V::pairLane(l).
template <class Rows>
inline constexpr bool kNaturalLanes = requires { Rows::naturalLanes; };

template <class V, bool Inv, int Live, class Rows>
FPS_INLINE void firstPass16x16(const Rows& rows, std::int64_t r, std::int64_t stride, float* p,
                               std::int64_t blockStep) {
    constexpr int W = V::width;
    static_assert(W == 16, "sixteen lanes");
    V re[16], im[16], yr[16], yi[16];
    // Each column's rows loaded just before its DFT.
    firstPassColumn<V, 0, Inv, Live>(rows, r, stride, re, im, yr, yi);
    firstPassColumn<V, 1, Inv, Live>(rows, r, stride, re, im, yr, yi);
    firstPassColumn<V, 2, Inv, Live>(rows, r, stride, re, im, yr, yi);
    firstPassColumn<V, 3, Inv, Live>(rows, r, stride, re, im, yr, yi);
    // Vector l holds lane l's block once the values are transposed: block
    // order k keeps lane BlockOrder::lanes.of[k], i.e. lane l goes to
    // k = rev(pairLane(l)) (rev(l) where the rows' lanes run in natural
    // order).
    constexpr auto block = [](int l) { return reverseBits(kNaturalLanes<Rows> ? l : V::pairLane(l), 4); };
    if constexpr (Live == 8) {
        // Half the rows zero: the second round of the block exchange is left
        // to the stores.  Once the values are also transposed inside the
        // blocks, lane l's block (l = 4 j + c) is the halves of two vectors:
        // for j = 0 and 2 the low halves of vectors 4 j + c and 4 j + 4 + c,
        // for j = 1 and 3 the high halves of vectors 4 j - 4 + c and 4 j + c
        // (pairBlocks).  (Measured faster with these rows only; with all
        // sixteen rows the whole shuffles are.)
        [&]<int... K2>(std::integer_sequence<int, K2...>) {
            ((dft16Row<K2, Inv>(yr, yi, re, im), V::pairBlocks(re + K2, 4), V::pairBlocks(im + K2, 4)), ...);
        }(std::make_integer_sequence<int, 4>{});
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const int j = q & 2, half = (q & 1) * (W / 2);
            V::transposeInBlocks(re + 4 * q);
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                re[4 * q + c].storeHalves(p + block(4 * j + c) * blockStep + half,
                                          p + block(4 * j + 4 + c) * blockStep + half);
            V::transposeInBlocks(im + 4 * q);
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                im[4 * q + c].storeHalves(p + block(4 * j + c) * blockStep + W + half,
                                          p + block(4 * j + 4 + c) * blockStep + W + half);
        }
    } else {
        [&]<int... K2>(std::integer_sequence<int, K2...>) {
            ((dft16Row<K2, Inv>(yr, yi, re, im), V::transposeBlocks(re + K2, 4), V::transposeBlocks(im + K2, 4)),
             ...);
        }(std::make_integer_sequence<int, 4>{});
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            V::transposeInBlocks(re + 4 * q);
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) re[4 * q + c].store(p + block(4 * q + c) * blockStep);
            V::transposeInBlocks(im + 4 * q);
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) im[4 * q + c].store(p + block(4 * q + c) * blockStep + W);
        }
    }
}

// The L-point DFTs of the sub-sequences r .. r+W-1 (rows at the given
// stride), Live rows loaded and the others taken as zero.
template <int L, bool Inv, int Live, class V, class Rows>
FPS_INLINE void loadRowsDft(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im) {
    loadRows<Live>(rows, r, stride, re, im);
    if constexpr (Live == L)
        dft<L, Inv>(re, im);
    else
        dftUpperZero<L, Inv>(re, im);
}

// The segment (in values) of the eight-point DFT of sub-sequence r + j of
// an eight-point gather (r a multiple of 8, j < 8; stride = M/8 values):
// the segment index rev(r + j) over the bits of the stride is rev(r) plus
// rev(j) over three bits times stride/8, so a step loads one table entry
// for its eight lanes instead of one per lane.  first: the segment of r.
FPS_INLINE std::int64_t gatherSegment8(const std::int32_t* bitrev, std::int64_t r) {
    return static_cast<std::int64_t>((bitrev[r] >> 1) >> 1) * 8;
}

// The bits of a byte in reverse order.
inline constexpr auto kReversedBytes = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(reverseBits(i, 8));
    return t;
}();

// gatherSegment8 for a gather of stride M/8 values: at complex order 16
// (stride 2^13) the segment rev(r) over the 14 bits of the table, times 2
// (its lowest three bits are r's zero bits 13 to 15), from two bytes of a
// 256-byte table instead of the 64 KB bit-reversal table, which the steps
// read one line per step pair all over it: the AVX2 real order-17 pair
// (x, y, z and its tables) then touches 64 KB less.  The same values.
FPS_INLINE std::int64_t gatherSegment8(const std::int32_t* bitrev, std::int64_t r, std::int64_t stride) {
    if (stride == (std::int64_t(1) << 13))
        return std::int64_t(kReversedBytes[r & 255]) << 8 | kReversedBytes[r >> 8 & 255];
    return gatherSegment8(bitrev, r);
}
FPS_INLINE std::int64_t gatherSegment8(std::int64_t first, int j, std::int64_t stride) {
    constexpr int rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return first + rev3[j] * stride;
}

// One step of firstPassGatherRows below sixteen lanes: the sub-sequences
// r .. r+W-1.
template <class V, int L, bool Inv, int Live, class Rows>
FPS_INLINE void gatherRowsStep(const Rows& rows, std::int64_t r, std::int64_t stride, float* scratch,
                               const std::int32_t* bitrev) {
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    V re[L], im[L];
    loadRowsDft<L, Inv, Live>(rows, r, stride, re, im);
    if constexpr (L == 8 && V::width == 8) {
        const std::int64_t first = gatherSegment8(bitrev, r, stride);
        storeTransposed<V, L>(re, im, scratch,
                              [&](int l) { return gatherSegment8(first, V::pairLane(l), stride); });
    } else {
        storeTransposed<V, L>(re, im, scratch, [&](int l) -> std::int64_t {
            return static_cast<std::int64_t>((bitrev[r + V::pairLane(l)] >> 1) >> (logL - 2)) * L;
        });
    }
}

// gatherRowsStep with the radix-2 stage of span 16 (radix2Span16) joined,
// for the eight-point DFTs of sub-sequences r .. r+W-1 that have the top bit
// of r set: the segment of sub-sequence r is the odd half of its sixteen
// points, the even half (sub-sequence r - M/16) lies eight points before it.
// The step before left the even halves' values in `evens` (segment of lane
// l at 2 L l, as storeTransposed lays them out), not in the scratch.  After
// the transposes each odd segment is multiplied by the span-16 twiddles, its
// even segment loaded from `evens`, and both sums stored: the same
// operations as the stage's sweep, without the sweep's pass over the block.
// Live = 4: the rows 4..7 are zero (as in firstPassGatherRows).
template <class V, bool Inv, class Rows, int Live = 8>
FPS_INLINE void gatherRowsStepSpan16(const Rows& rows, std::int64_t r, std::int64_t stride, float* scratch,
                                     const std::int32_t* bitrev, const float* evens) {
    constexpr int L = 8, W = V::width;
    static_assert(W == 8, "one split block holds the eight positions of a half");
    V re[L], im[L];
    loadRowsDft<L, Inv, Live>(rows, r, stride, re, im);
    V::transpose(re);
    V::transpose(im);
    const std::int64_t first = gatherSegment8(bitrev, r, stride);
    for (int l = 0; l < W; ++l) {
        float* const o = scratch + 2 * gatherSegment8(first, V::pairLane(l), stride);
        float* const e = o - 2 * L;
        mulTwiddle<Inv>(re[l], im[l], V::load(kSpan16Cos), V::load(kSpan16NegSin));
        const V er = V::load(evens + 2 * L * l), ei = V::load(evens + 2 * L * l + W);
        (er + re[l]).store(e);
        (ei + im[l]).store(e + W);
        (er - re[l]).store(o);
        (ei - im[l]).store(o + W);
    }
}

// Whether a row loader also reads each row's mirror points M - p (the
// inverse real pre-pass folded into the gather): rows i and L - 1 - i of the
// steps r and M/L - W - r then read the same lines.
template <class Rows>
inline constexpr bool kMirrorRows = requires { Rows::mirrorRows; };

// Row loaders that also hand out the results of their lower rows' mirrors
// (InvPrePassRows::lowerShared), from which the upper rows of the partner
// steps follow.
template <class Rows>
inline constexpr bool kSharedMirrors = requires { requires Rows::sharesMirrors; };

// The eight rows of gather step r whose rows 0-3 are in re, im and whose
// rows 4-7 follow from the lower rows' mirrors of the partner steps: row
// 4 + j, points P .. P + 7, from row 3 - j's mirrors in a (step stride - W -
// r: points P + 8 - pairLane(l) in lane l) and b (the step after that one:
// P - pairLane(l)), moved to their lanes by mirrorFromBlocks.  Then the
// step's DFTs and stores.  dft<8>'s halves run one after the other, each
// with its upper rows formed just before it (the odd rows 1, 3, 5 and 7
// first), so that fewer values are live at once on sixteen registers than
// with all eight rows formed before the DFT (as span16RowsStep does; the
// same operations as dft<8>).  Callgrind: the inverse of real orders 14
// to 17 0.5-1.5 % fewer instructions; in-process A/B, inverse 0.955-0.985.
template <class V>
FPS_INLINE void gatherSharedUpper(const float* a, const float* b, int j, V& re, V& im) {
    re = V::mirrorFromBlocks(V::load(a + 16 * (3 - j)), V::load(b + 16 * (3 - j)));
    im = V::mirrorFromBlocks(V::load(a + 16 * (3 - j) + 8), V::load(b + 16 * (3 - j) + 8));
}
// The four-point DFT of dft<8>'s half over rows j, j + 2, 4 + j and 6 + j
// (j = 1: the odd rows, j = 0: the even ones) into hr, hi.
template <class V, bool Inv>
FPS_INLINE void gatherSharedHalf(const V* re, const V* im, const float* a, const float* b, int j, V* hr, V* hi) {
    hr[0] = re[j];
    hi[0] = im[j];
    hr[1] = re[j + 2];
    hi[1] = im[j + 2];
    gatherSharedUpper(a, b, j, hr[2], hi[2]);
    gatherSharedUpper(a, b, j + 2, hr[3], hi[3]);
    dft<4, Inv>(hr, hi);
}
template <class V, bool Inv>
FPS_INLINE void gatherSharedStep(V* re, V* im, const float* a, const float* b, std::int64_t r, float* scratch,
                                 const std::int32_t* bitrev, std::int64_t stride) {
    V er[4], ei[4], orr[4], oi[4];
    gatherSharedHalf<V, Inv>(re, im, a, b, 1, orr, oi);
    gatherSharedHalf<V, Inv>(re, im, a, b, 0, er, ei);
    combineStep<8, 0, Inv>(re, im, er, ei, orr, oi);
    const std::int64_t first = gatherSegment8(bitrev, r, stride);
    storeTransposed<V, 8>(re, im, scratch, [&](int l) { return gatherSegment8(first, V::pairLane(l), stride); });
}
// Rows 0-3 of step r into re, im, their mirrors' results at m + 16 i (row i).
// (Not through a lambda, which the compiler kept out of line: see
// loadRowsOf.)
template <class V, class Rows, int... I>
FPS_INLINE void gatherSharedLowerOf(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im, float* m,
                                    std::integer_sequence<int, I...>) {
    (rows.lowerShared(std::integral_constant<int, I>{}, r + stride * I, re[I], im[I], m + 16 * I), ...);
}
template <class V, class Rows>
FPS_INLINE void gatherSharedLower(const Rows& rows, std::int64_t r, std::int64_t stride, V* re, V* im, float* m) {
    gatherSharedLowerOf(rows, r, stride, re, im, m, std::make_integer_sequence<int, 4>{});
}
// The lower rows of step r into `out` (real parts of row i at rows + 16 i,
// imaginary parts 8 after), their mirrors' results into m.
template <class V, class Rows>
FPS_INLINE void gatherSharedLowerToBuffer(const Rows& rows, std::int64_t r, std::int64_t stride, float* out,
                                          float* m) {
    V lr[4], li[4];
    gatherSharedLower(rows, r, stride, lr, li, m);
    for (int i = 0; i < 4; ++i) {
        lr[i].store(out + 16 * i);
        li[i].store(out + 16 * i + 8);
    }
}

// firstPassGatherRows over rows that share their mirrors (eight lanes, eight
// rows): row 4 + j of step s takes the mirrors' results of row 3 - j of steps
// s' = stride - W - s and s' + W, so each bin pair's step runs once instead of
// twice (once in each of the rows that hold its two bins).  The steps run in
// pairs r, r' = stride - W - r as in firstPassGatherRows; step r needs the
// lower rows of r' and r' + W (the pair before), step r' those of r and r + W
// (the pair after), so step r' waits for the next pair, its lower rows in a
// buffer.  Step 0's upper rows run their own steps (its row 4 starts at M/2).
// The same operations on the same values as the steps apart: each step
// writes its own segments, only their order differs.
template <class V, bool Inv, class Rows>
void gatherRowsSharedMirrors(const Rows& rows, float* scratch, std::int64_t M, const std::int32_t* bitrev) {
    constexpr int W = V::width;
    static_assert(W == 8, "eight lanes");
    const std::int64_t stride = M / 8;
    // mirrors of the lower rows of the last two pairs' steps r (up) and r'
    // (down), and the lower rows of the last pair's step r'
    alignas(64) float up[2][64], down[2][64], wait[2][64];
    V re[8], im[8];
    gatherSharedLowerToBuffer<V>(rows, stride - W, stride, wait[0], down[0]);
    gatherSharedLower(rows, 0, stride, re, im, up[0]);
    loadRowsOf(rows, 0, stride, re, im, std::integer_sequence<int, 4, 5, 6, 7>{});
    dft<8, Inv>(re, im);
    storeTransposed<V, 8>(re, im, scratch, [&](int l) -> std::int64_t {
        return static_cast<std::int64_t>((bitrev[V::pairLane(l)] >> 1) >> 1) * 8;
    });
    int last = 0;
    for (std::int64_t r = W; r < stride / 2; r += W) {
        const int cur = last ^ 1;
        const std::int64_t d = stride - W - r;
        gatherSharedLowerToBuffer<V>(rows, d, stride, wait[cur], down[cur]);
        // each step's rows in arrays of their own (one pair of arrays for
        // both steps kept more of them on the stack)
        {
            V sr[8], si[8];
            gatherSharedLower(rows, r, stride, sr, si, up[cur]);
            gatherSharedStep<V, Inv>(sr, si, down[cur], down[last], r, scratch, bitrev, stride);
        }
        {
            V sr[8], si[8];
            for (int i = 0; i < 4; ++i) {
                sr[i] = V::load(wait[last] + 16 * i);
                si[i] = V::load(wait[last] + 16 * i + 8);
            }
            gatherSharedStep<V, Inv>(sr, si, up[last], up[cur], d + W, scratch, bitrev, stride);
        }
        last = cur;
    }
    // the last pair's step r' = stride / 2: its partners are r = r' - W and r'
    for (int i = 0; i < 4; ++i) {
        re[i] = V::load(wait[last] + 16 * i);
        im[i] = V::load(wait[last] + 16 * i + 8);
    }
    gatherSharedStep<V, Inv>(re, im, up[last], down[last], stride / 2, scratch, bitrev, stride);
}

// Bit-reversal gather folded into the first pass: for every sub-sequence
// x[r + (M/L) i], i = 0..L-1, its L-point DFT goes to segment rev(r) of the
// scratch.  Lanes run over W consecutive r, so every load is contiguous.
// Sixteen lanes: as r is a multiple of W, segment rev(r + j) (j < W) is
// rev(r) plus rev(j) over log2(W) bits times M/(W L), so one table load per
// group and the blocks lie M/W values apart, stored in that order; the real
// parts (a cache line per block) are transposed and stored before the
// imaginary parts, so only half the values need temporaries at a time.
// (Narrower blocks share a line between the halves and keep the lane order,
// which measured faster there.)  A row holds points p .. p+W-1 in loadPairs'
// lane order.  Live = L/2: the rows L/2 .. L-1 (the sequence's upper half)
// are zero, neither loaded nor added (dftUpperZero).
template <class V, int L, bool Inv, class Rows, int Live = L>
void firstPassGatherRows(const Rows& rows, float* scratch, std::int64_t M, const std::int32_t* bitrev) {
    static_assert(Live == L || Live == L / 2, "all rows, or the upper half zero");
    constexpr int W = V::width;
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    const std::int64_t stride = M / L, blockStep = 2 * (M / W);
    if constexpr (W == 8 && L == 8 && Live == L && kSharedMirrors<Rows>) {
        gatherRowsSharedMirrors<V, Inv>(rows, scratch, M, bitrev);
        return;
    }
    if constexpr (W != 16 && kMirrorRows<Rows>) {
        // Steps r and stride - W - r in turn (stride a multiple of 2 W): the
        // mirror points of row i of the one are the points of row L - 1 - i
        // of the other (give or take one), so each line of the input is
        // fetched from the outer caches once instead of twice.  Each step
        // writes its own segments.
        for (std::int64_t r = 0; r < stride / 2; r += W) {
            gatherRowsStep<V, L, Inv, Live>(rows, r, stride, scratch, bitrev);
            gatherRowsStep<V, L, Inv, Live>(rows, stride - W - r, stride, scratch, bitrev);
        }
        return;
    }
    for (std::int64_t r = 0; r < stride; r += W) {
        if constexpr (W == 16 && L == 16) {
            float* const first = scratch + 2 * static_cast<std::int64_t>((bitrev[r] >> 1) >> (logL - 2)) * L;
            firstPass16x16<V, Inv, Live>(rows, r, stride, first, blockStep);
            continue;
        }
        if constexpr (W != 16) {
            gatherRowsStep<V, L, Inv, Live>(rows, r, stride, scratch, bitrev);
        } else {
            V re[L], im[L];
            loadRowsDft<L, Inv, Live>(rows, r, stride, re, im);
            constexpr const int* lane = BlockOrder<V>::lanes.of;
            float* const first = scratch + 2 * static_cast<std::int64_t>((bitrev[r] >> 1) >> (logL - 2)) * L;
            for (int beta = 0; beta < L / W; ++beta) {
                float* const p = first + 2 * beta * W;
                V::transpose(re + beta * W);
#pragma GCC unroll 16
                for (int k = 0; k < W; ++k) re[beta * W + lane[k]].store(p + k * blockStep);
                V::transpose(im + beta * W);
#pragma GCC unroll 16
                for (int k = 0; k < W; ++k) im[beta * W + lane[k]].store(p + k * blockStep + W);
            }
        }
    }
}

// The blocked gather's step pairs over plain rows run in the order u = 5 v
// (mod the count) instead of u = v.  A step's eight rows lie M/8 values
// apart, in one first-level cache set; consecutive u are 512 bytes apart, so
// the rows of step u + 1 (which the hardware prefetches fetch early) land
// eight sets on, and every eighth step pair meets the same set again.  Taken
// 2.5 KB apart they measured faster (probably fewer lines fetched ahead into
// the rows' sets; no counters to tell).  In-process A/B of
// the AVX2 real order 18: forward 0.95-0.96, pair 0.97-0.98; in-place
// inverse order 17 0.93-0.95.  Rows with mirrors (the folded inverse) keep
// the order of u (1.00-1.03 with strides 3, 5 and 9).
template <class Rows>
inline constexpr std::int64_t kGatherStepStride = kMirrorRows<Rows> ? 1 : 5;

// firstPassGatherRows below sixteen lanes with the blocks of 2^blockLog
// values run through blockStages(b) (block b, its values from 2^blockLog b
// on) as soon as the pass has filled them, while they are in cache.  The
// block of sub-sequence r is rev(r) (over log2(M/L) = n bits) shifted down
// by sb = blockLog - log2(L) bits: the top sb bits of r pick the segment
// inside the block, the others the block, reversed.  So the steps run in W
// groups of the low n - sb bits, each group over the top bits: the W
// consecutive r of a step lie in W blocks G apart (G = 2^(n - sb - log2 W)),
// which the group fills completely.  The steps and the blocks' stages are
// those of the sweeps one after the other (the same values); M/L >=
// 2^blockLog / L * W.  Live as for firstPassGatherRows (with Span16).  M may
// be a std::integral_constant (kGatherConstantOrder).
template <class V, int L, bool Inv, bool Span16 = false, int Live = L, class Rows, class Blocks, class Mt = std::int64_t>
void firstPassGatherInBlocks(const Rows& rows, float* scratch, Mt M, const std::int32_t* bitrev,
                             int blockLog, Blocks&& blockStages) {
    constexpr int W = V::width;
    static_assert(W < 16, "the sixteen-lane pass stores its blocks in another order");
    static_assert(!Span16 || (W == 8 && L == 8), "the span-16 stage joins the eight-lane, eight-point steps");
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    constexpr int logW = W == 4 ? 2 : 3;
    const std::int64_t stride = M / L;
    int n = 0;
    while ((std::int64_t(1) << n) < stride) ++n;
    const int sb = blockLog - logL, lowBits = n - sb;
    const std::int64_t groups = std::int64_t(1) << (lowBits - logW), tops = std::int64_t(1) << sb;
    // Group t holds the sub-sequences with low = 8 t (four lanes: 4 t); the
    // groups run as t = 0, last, 1, last - 1, ..: the folded inverse's rows
    // of group t read their mirror bins (and twiddles) where the rows of
    // group groups - 1 - t lie, so the second of the two finds them in the
    // second-level cache instead of reading them from memory again.
    for (std::int64_t k = 0; k < groups; ++k) {
        const std::int64_t t = (k & 1) ? groups - 1 - (k >> 1) : (k >> 1), low = t << logW;
        const std::int64_t g = reverseLowBits(static_cast<std::uint32_t>(t), lowBits - logW);
        if constexpr (Span16) {
            // The top bit of u is the top bit of r: step u computes the even
            // segments of its sixteen points, step u + tops/2 right after it
            // the odd ones, finishes the span-16 stage with them and stores
            // both.  The even segments wait in a buffer of their own: in the
            // scratch the eight lanes' segments lie M/8 values apart, in the
            // same first-level cache sets as one another (and as the next
            // steps' segments), so at large M they were often evicted before
            // the odd step read them back.
            alignas(64) float evens[2 * L * W];
            for (std::int64_t v = 0; v < tops / 2; ++v) {
                const std::int64_t u = (v * kGatherStepStride<Rows>) & (tops / 2 - 1);
                {
                    V re[L], im[L];
                    loadRowsDft<L, Inv, Live>(rows, (u << lowBits) + low, stride, re, im);
                    storeTransposed<V, L>(re, im, evens, [](int l) { return static_cast<std::int64_t>(L) * l; });
                }
                gatherRowsStepSpan16<V, Inv, Rows, Live>(rows, ((u + tops / 2) << lowBits) + low, stride, scratch,
                                                         bitrev, evens);
            }
        } else {
            for (std::int64_t u = 0; u < tops; ++u)
                gatherRowsStep<V, L, Inv, L>(rows, (u << lowBits) + low, stride, scratch, bitrev);
        }
        for (int j = 0; j < W; ++j) blockStages(g + groups * j);
    }
}

// The rows of the passes here read from interleaved values: W pairs from p
// (PairRows), or two groups of four, from p and p + g (GroupRows).
template <class V>
struct PairRows {
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        loadPairs(src + 2 * p, re, im);
    }
};
// Rows of W points from split blocks (W real parts, then W imaginary parts):
// lane l holds point p + l.
template <class V>
struct SplitRows {
    static constexpr bool naturalLanes = true;
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        re = V::load(src + 2 * p);
        im = V::load(src + 2 * p + V::width);
    }
};
// Rows of the eight-lane span-16 pass as realInvPrePassRows lays them out:
// the real parts of row p (lanes in splitPairs' order over the points at p
// and p + g) where points p .. p+3 lie, its imaginary parts where p+g ..
// p+g+3 lie.  G: std::int64_t, or a std::integral_constant (see
// firstPassSpan16Over).
template <class V, class G = std::int64_t>
struct SplitRowPairs {
    const float* src;
    G g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        re = V::load(src + 2 * p);
        im = V::load(src + 2 * (p + g));
    }
};
// The eight rows of one step of the span-16 first pass in a buffer of their
// own: row k's real parts at 16 k, its imaginary parts after them.
template <class V>
struct OneStepRows {
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t, V& re, V& im) const {
        re = V::load(src + 16 * Row::value);
        im = V::load(src + 16 * Row::value + 8);
    }
};
template <class V, class G = std::int64_t>
struct GroupRows {
    const float* src;
    G g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        V::splitPairs(V::load(src + 2 * p), V::load(src + 2 * (p + g)), re, im);
    }
    // Fetches the lines row p loads into the second-level cache (see
    // firstPassSpan16Rows' PrefetchStores).
    FPS_INLINE void prefetch(std::int64_t p) const {
        __builtin_prefetch(src + 2 * p, 0, 2);
        __builtin_prefetch(src + 2 * (p + g), 0, 2);
    }
};

// An input of which only the first `count` floats exist, the rest standing for
// zeros, read in chunks of W floats at multiples of W: a chunk that lies below
// count is read where it is, the one that crosses count from a zero-padded
// copy, the ones past it from a zero block.  The choice is a pointer select,
// so the rows' loads stay straight-line code.
template <int W>
struct PrefixChunks {
    const float* src;
    std::int64_t count;
    alignas(64) float crossing[W] = {};
    static constexpr float zeros[W] = {};

    PrefixChunks(const float* s, std::int64_t n) : src(s), count(n) {
        for (std::int64_t j = n / W * W; j < n; ++j) crossing[j % W] = s[j];
    }
    FPS_INLINE const float* at(std::int64_t i) const {
        return i + W <= count ? src + i : i < count ? crossing : zeros;
    }
};

// PairRows and GroupRows over PrefixChunks.
template <class V>
struct PrefixPairRows {
    const PrefixChunks<V::width>& in;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        if constexpr (V::width == 16) {
            // A row wholly past count: the zero block's +0, without loads
            // or shuffles.
            if (2 * p >= in.count) {
                re = V(0.0f);
                im = V(0.0f);
                return;
            }
        }
        V::splitPairs(V::load(in.at(2 * p)), V::load(in.at(2 * p + V::width)), re, im);
    }
};
template <class V>
struct PrefixGroupRows {
    const PrefixChunks<V::width>& in;
    std::int64_t g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        V::splitPairs(V::load(in.at(2 * p)), V::load(in.at(2 * (p + g))), re, im);
    }
};

template <class V, int L, bool Inv>
void firstPassGather(const float* src, float* scratch, std::int64_t M, const std::int32_t* bitrev) {
    firstPassGatherRows<V, L, Inv>(PairRows<V>{src}, scratch, M, bitrev);
}

// The highest complex order whose radix kernel runs the folded pass below.
inline constexpr int kSpan16FoldMaxOrder = 12;

// Whether the split blocks of complex order c hold their positions in
// V::pairLane's order (lane l of a block holds position pairLane(l); eight
// lanes: 0 1 4 5 2 3 6 7) instead of in natural order: the eight-lane kernels
// whose first pass is the folded span-16 pass and whose stage lists are fixed
// (complex orders 7 to kSpan16FoldMaxOrder).  The first pass produces that
// order at no cost (its in-half transposes take the rows of DFT values 0, 1,
// 4, 5 and 2, 3, 6, 7 instead of 0-3 and 4-7), the stages are lane-wise over
// twiddle blocks permuted alike (pairLaneTwiddleLayout), and the passes that
// take the blocks apart store whole vectors: joinPairs' two vectors hold
// positions 0-3 and 4-7 interleaved, so an interleaving store is two 32-byte
// stores where natural lanes took four 16-byte ones after the same two
// shuffles, and the forward post-pass stores its mirror bins so and its front
// bins with one lane-crossing permute per vector in place of the in-half one.
// Callgrind per pair, real orders 8 to 13: 2310 -> 2239 instructions, 4997
// -> 4841, 10600 -> 10286, 22047 -> 21340, 45442 -> 44415, 97470 -> 95480.
// In-process A/B against natural lanes, p25 of the pair: order 8
// 0.97-0.99, 9 0.96-0.98, 10 0.965-0.98, 11 0.984-0.996, 12 0.96-0.98, 13
// 0.97-0.985.
// Schedules without pairLanes (WideNaturalLanesSchedule) keep natural order.
template <class V, class Schedule>
FPS_INLINE constexpr bool pairLaneBlocks(int c) {
    if constexpr (requires { Schedule::pairLanes; })
        return Schedule::pairLanes && kRadix2Front<V, Schedule> && c >= 7 && c <= kSpan16FoldMaxOrder;
    return false;
}

// The complex order whose span-16 first pass over blocks in pairLane order
// (the eight-lane radix kernel of the AVX2 real transforms of order 13)
// folds the constant rotations of its eight-point DFTs into their
// butterflies' fused additions, as the sixteen-lane type does everywhere
// (combineStep with Folded): a rotation by an odd multiple of pi/4 becomes
// a sum and a difference with its factor in the butterfly's FMAs (per pass
// 256 products fewer, 512 additions fused), and a smaller error (relative RMS against a double-precision DFT, real
// order 13, FLAG_SCALE_INV: forward 1.2647e-7 -> 1.2621e-7, inverse
// 1.3092e-7 -> 1.2945e-7).  The other orders keep one rounded product per
// rotation: the sixteen-lane plans' eight-lane paths (the recursion, the
// radix kernel of their orders 18 and 19) must give the AVX2 plan's values,
// and never run this pass; at the other pairLane orders the fold measured
// (pair, new/old p25) 0.987 at real order 8, 0.981 at 9, 0.999 at 10, 0.974
// at 11, 0.987-0.997 at 12, and their values stay.
inline constexpr int kSpan16FoldedRotationsOrder = 12;
// Whether the span-16 first pass of order Order (a std::integral_constant,
// or int where the order is known only at run time) with PairLanes folds
// them.
template <bool PairLanes, class Order>
inline constexpr bool kSpan16FoldedRotations =
    PairLanes && std::is_same_v<Order, std::integral_constant<int, kSpan16FoldedRotationsOrder>>;

// Each run of W floats of a table laid out by position (lane l holding
// position l) laid out in pairLane order instead, in place.
template <class V>
void toPairLanes(float* table, std::int64_t floats) {
    constexpr int W = V::width;
    for (float* b = table; b < table + floats; b += W) {
        float t[W];
        for (int l = 0; l < W; ++l) t[l] = b[V::pairLane(l)];
        for (int l = 0; l < W; ++l) b[l] = t[l];
    }
}
// The wide twiddle layout of complex order c (wideRadixTwiddleLayout) with
// every stage after the first pass laid out for split blocks in pairLane
// order: in each group of W positions lane l holds the twiddle of position
// pairLane(l).  In place; where pairLaneBlocks holds.
template <class V>
void pairLaneTwiddleLayout(float* layout, int c) {
    constexpr int W = V::width;
    std::int64_t offset = 0;
    WideSchedule::forEach(c, W, [&](int R, int logv) {
        const std::int64_t size = 2 * (R - 1) * ((std::int64_t(1) << logv) / R);
        if (logv > WideSchedule::firstPass(c, W)) toPairLanes<V>(layout + offset, size);
        offset += size;
    });
}

// f(std::integral_constant<int, c>{}) where Lo <= c <= Hi, f(c) at other
// orders: the callee then sees the order, and every size derived from it, as
// a constant at the orders it is instantiated for.
template <int Lo, int Hi, class F>
FPS_INLINE void withConstantOrder(int c, F&& f) {
    if constexpr (Lo <= Hi) {
        if (c == Lo)
            f(std::integral_constant<int, Lo>{});
        else
            withConstantOrder<Lo + 1, Hi>(c, f);
    } else {
        f(c);
    }
}

// 2^c / D, a std::integral_constant where the order c is one.
template <std::int64_t D, class Order>
FPS_INLINE constexpr auto pow2Over(Order c) {
    if constexpr (std::is_same_v<Order, int>)
        return (std::int64_t(1) << c) / D;
    else
        return std::integral_constant<std::int64_t, (std::int64_t(1) << Order::value) / D>{};
}

// (cos, -sin) of 2 pi k / 16 for k = 0..3 in both halves, then k = 4..7 in
// both halves.
constexpr float kSpan16CosHalves[16] = {kSpan16Cos[0], kSpan16Cos[1], kSpan16Cos[2], kSpan16Cos[3],
                                        kSpan16Cos[0], kSpan16Cos[1], kSpan16Cos[2], kSpan16Cos[3],
                                        kSpan16Cos[4], kSpan16Cos[5], kSpan16Cos[6], kSpan16Cos[7],
                                        kSpan16Cos[4], kSpan16Cos[5], kSpan16Cos[6], kSpan16Cos[7]};
constexpr float kSpan16NegSinHalves[16] = {
    kSpan16NegSin[0], kSpan16NegSin[1], kSpan16NegSin[2], kSpan16NegSin[3], kSpan16NegSin[0], kSpan16NegSin[1],
    kSpan16NegSin[2], kSpan16NegSin[3], kSpan16NegSin[4], kSpan16NegSin[5], kSpan16NegSin[6], kSpan16NegSin[7],
    kSpan16NegSin[4], kSpan16NegSin[5], kSpan16NegSin[6], kSpan16NegSin[7]};

// The same for blocks in pairLane order: k = 0, 1, 4, 5 in both halves, then
// k = 2, 3, 6, 7.
constexpr float kSpan16CosPairHalves[16] = {kSpan16Cos[0], kSpan16Cos[1], kSpan16Cos[4], kSpan16Cos[5],
                                            kSpan16Cos[0], kSpan16Cos[1], kSpan16Cos[4], kSpan16Cos[5],
                                            kSpan16Cos[2], kSpan16Cos[3], kSpan16Cos[6], kSpan16Cos[7],
                                            kSpan16Cos[2], kSpan16Cos[3], kSpan16Cos[6], kSpan16Cos[7]};
constexpr float kSpan16NegSinPairHalves[16] = {
    kSpan16NegSin[0], kSpan16NegSin[1], kSpan16NegSin[4], kSpan16NegSin[5], kSpan16NegSin[0], kSpan16NegSin[1],
    kSpan16NegSin[4], kSpan16NegSin[5], kSpan16NegSin[2], kSpan16NegSin[3], kSpan16NegSin[6], kSpan16NegSin[7],
    kSpan16NegSin[2], kSpan16NegSin[3], kSpan16NegSin[6], kSpan16NegSin[7]};

// The span-16 twiddles of the first passes' two row halves (cos in cs,
// -sin in sn), in pairLane order where PairLanes, times vs where Scaled
// (see span16RowsStepStores).
template <class V, bool PairLanes, bool Scaled>
FPS_INLINE void span16Twiddles(V (&cs)[2], V (&sn)[2], V vs) {
    const float* const csT = PairLanes ? kSpan16CosPairHalves : kSpan16CosHalves;
    const float* const snT = PairLanes ? kSpan16NegSinPairHalves : kSpan16NegSinHalves;
    cs[0] = V::load(csT), cs[1] = V::load(csT + 8);
    sn[0] = V::load(snT), sn[1] = V::load(snT + 8);
    if constexpr (Scaled)
        for (int g = 0; g < 2; ++g) {
            cs[g] = cs[g] * vs;
            sn[g] = sn[g] * vs;
        }
}

// rev <- the bit reversal of (the number whose reversal rev is) + 1, over
// the bits below 2 top: the reversed increment of the first passes' segment
// index.
FPS_INLINE void nextReversed(std::int64_t& rev, std::int64_t top) {
    std::int64_t h = top >> 1;
    while (rev & h) {
        rev ^= h;
        h >>= 1;
    }
    rev |= h;
}

// The transposes, span-16 butterflies and stores of span16RowsStep (below),
// from the eight DFT values of its sequences in re, im.  Scaled: the
// butterflies' outputs multiplied by vs, a power of two, whose factor the
// twiddles cs, sn carry already: the sums take it in FMAs (ar vs + br for
// ar + br), so the scale costs no instruction, and the outputs are those
// of the plain butterflies times vs, bit for bit, wherever nothing is
// subnormal (see firstPassSpan16Rows).  PairLanes: the blocks in pairLane
// order (pairLaneBlocks): the values 0, 1, 4, 5 take the place of 0-3 (they
// fill the low half of a block, lanes 0-3) and 2, 3, 6, 7 that of 4-7 (a
// renaming of registers), with cs, sn in that order too
// (kSpan16CosPairHalves).
template <class V, bool Inv, bool Scaled = false, bool PairLanes = false>
FPS_INLINE void span16RowsStepStores(V* re, V* im, float* scratch, std::int64_t revq, std::int64_t top, const V* cs,
                                     const V* sn, V vs = V(1.0f)) {
    const std::int64_t laneSegment[4] = {0, 2 * top, top, 3 * top};
    if constexpr (PairLanes) {
        V r2 = re[2], r3 = re[3], i2 = im[2], i3 = im[3];
        re[2] = re[4], re[3] = re[5], im[2] = im[4], im[3] = im[5];
        re[4] = r2, re[5] = r3, im[4] = i2, im[5] = i3;
    }
    // re[4g + j] after the transposes (j = 0, 1): DFT values 4g..4g+3 of
    // sequence r + j (low half) and r + 2 + j (high half); re[4g + j + 2]:
    // their partners'.  One group of four values is transposed and stored
    // before the other is transposed, so that fewer values are live at once
    // on sixteen registers.
    for (int g = 0; g < 2; ++g) {
        V::transposeQuadInHalves(re + 4 * g);
        V::transposeQuadInHalves(im + 4 * g);
        for (int j = 0; j < 2; ++j) {
            float* lo = scratch + 16 * (revq + laneSegment[j]);
            float* hi = scratch + 16 * (revq + laneSegment[j + 2]);
            const V ar = re[4 * g + j], ai = im[4 * g + j];
            V br = re[4 * g + j + 2], bi = im[4 * g + j + 2];
            mulTwiddle<Inv>(br, bi, cs[g], sn[g]);
            if constexpr (Scaled) {
                V::mulAdd(ar, vs, br).storeHalves(lo + 4 * g, hi + 4 * g);
                V::mulAdd(ai, vs, bi).storeHalves(lo + 8 + 4 * g, hi + 8 + 4 * g);
                V::mulSub(ar, vs, br).storeHalves(lo + 16 + 4 * g, hi + 16 + 4 * g);
                V::mulSub(ai, vs, bi).storeHalves(lo + 24 + 4 * g, hi + 24 + 4 * g);
            } else {
                (ar + br).storeHalves(lo + 4 * g, hi + 4 * g);
                (ai + bi).storeHalves(lo + 8 + 4 * g, hi + 8 + 4 * g);
                (ar - br).storeHalves(lo + 16 + 4 * g, hi + 16 + 4 * g);
                (ai - bi).storeHalves(lo + 24 + 4 * g, hi + 24 + 4 * g);
            }
        }
    }
}

// Fetches for writing the eight lines span16RowsStepStores stores at
// segment revq and the lanes' others (four pieces of 128 bytes, a quarter
// of the destination apart).
FPS_INLINE void prefetchStepStores(float* scratch, std::int64_t revq, std::int64_t top) {
    const std::int64_t laneSegment[4] = {0, 2 * top, top, 3 * top};
    for (int j = 0; j < 4; ++j) {
        const float* seg = scratch + 16 * (revq + laneSegment[j]);
        __builtin_prefetch(seg, 1, 3);
        __builtin_prefetch(seg + 16, 1, 3);
    }
}

// One step of firstPassSpan16Rows (below): the sub-sequences r .. r+3 and
// their partners, stored at segment revq = rev(r / 4) and the lanes' others
// (scaled by vs where Scaled, see span16RowsStepStores; PairLanes: see there).
// Folded: the eight-point DFTs' constant rotations folded into their
// butterflies (kSpan16FoldedRotationsOrder).
template <class V, bool Inv, int Live, class Rows, bool Scaled = false, bool PairLanes = false, bool Folded = false>
FPS_INLINE void span16RowsStep(const Rows& rows, std::int64_t r, std::int64_t stride, float* scratch,
                               std::int64_t revq, std::int64_t top, const V* cs, const V* sn, V vs = V(1.0f)) {
    V re[8], im[8];
    if constexpr (Live == 8) {
        // dft<8>'s halves one after the other: the odd rows loaded and
        // transformed before the even ones are loaded, so that fewer values
        // are live at once on sixteen registers (the same operations as
        // dft<8>, which splits into the same four-point DFTs and
        // combineStep).
        V er[4], ei[4], orr[4], oi[4];
        loadHalfRows<1>(rows, r, stride, orr, oi, std::make_integer_sequence<int, 4>{});
        dft<4, Inv>(orr, oi);
        loadHalfRows<0>(rows, r, stride, er, ei, std::make_integer_sequence<int, 4>{});
        dft<4, Inv>(er, ei);
        combineStep<8, 0, Inv, V, Folded>(re, im, er, ei, orr, oi);
    } else {
        loadRows<Live>(rows, r, stride, re, im);
        dftUpperZero<8, Inv, V, Folded>(re, im);
    }
    span16RowsStepStores<V, Inv, Scaled, PairLanes>(re, im, scratch, revq, top, cs, sn, vs);
}

// Row loaders with mirrors whose lower rows hand out their mirrors' results
// (lowerShared) for the span-16 pass over the whole array, from which the
// upper rows of the partner steps follow (span16RowsSharedMirrors).
// Up to complex order 18 (the AVX2 inverse of real orders 18 and 19, whose
// arrays stay within the outer caches): above, the partner steps' order
// measured 1.03-1.1 of the steps apart.
template <class Rows>
inline constexpr bool kSpan16SharedMirrors = requires { requires Rows::span16SharesMirrors; };
inline constexpr int kSpan16SharedMirrorsMaxOrder = 18;
// The pairs of steps span16RowsSharedMirrors fetches the stores' lines ahead:
// in-process A/B of the AVX2 inverse at real orders 18 and 19, each call
// after a 64 MB walk and the forward (p25 of the inverse, two runs per
// distance): 4 pairs 0.928/0.940, 0.933/0.989; 8 pairs 0.856/0.929,
// 0.931/0.965; 12 0.870/0.896, 0.919/0.995; 16 0.938/0.995, 0.961/0.998;
// 32 0.944/0.968, 0.974/0.987.
inline constexpr int kSharedMirrorsPrefetchAhead = 8;

// A step of span16RowsSharedMirrors: rows 0-3 in re, im, rows 4-7 from the
// lower rows' mirrors of the partner steps, then the DFTs and stores as in
// span16RowsStep.  Row 7 - i, points P + off(l) (off = 0, 1, g, g+1, 2, 3,
// g+2, g+3, splitPairs' order), holds the mirrors of p + g + 4 - off(l) (p =
// P's partner row i): lanes 2 7 0 5 6 3 4 1 of row i's mirrors in a (the step
// whose rows are P's mirrors but for one point each), lanes 0 and 2 from b
// (the step after that one: bins p + 4 and p + g + 4), moved by
// rowLanesOfNext.
template <class V, bool Inv>
FPS_INLINE void span16SharedStep(V* re, V* im, const float* a, const float* b, float* scratch, std::int64_t revq,
                                 std::int64_t top, const V* cs, const V* sn) {
    // row 7 - i from row i's mirrors
    const auto upper = [&](int i, V& r, V& m) {
        r = V::rowLanesOfNext(V::blendLanes0And2(V::load(a + 16 * i), V::load(b + 16 * i)));
        m = V::rowLanesOfNext(V::blendLanes0And2(V::load(a + 16 * i + 8), V::load(b + 16 * i + 8)));
    };
    // as span16RowsStep: dft<8> as its two halves (the odd rows first, each
    // half's upper rows formed just before its four-point DFT) and
    // combineStep
    V er[4], ei[4], orr[4], oi[4];
    orr[0] = re[1], oi[0] = im[1], orr[1] = re[3], oi[1] = im[3];
    upper(2, orr[2], oi[2]);
    upper(0, orr[3], oi[3]);
    dft<4, Inv>(orr, oi);
    er[0] = re[0], ei[0] = im[0], er[1] = re[2], ei[1] = im[2];
    upper(3, er[2], ei[2]);
    upper(1, er[3], ei[3]);
    dft<4, Inv>(er, ei);
    combineStep<8, 0, Inv>(re, im, er, ei, orr, oi);
    span16RowsStepStores<V, Inv>(re, im, scratch, revq, top, cs, sn);
}

// The steps of firstPassSpan16Rows over rows with mirrors whose lower rows
// share them (kSpan16SharedMirrors), at orders above kSpan16FoldMaxOrder:
// rows 4-7 of step r (r a multiple of 4 below half = M/16) take the mirrors'
// results of rows 3-0 of steps r' = half - 4 - r and r' + 4, so each bin
// pair's pre-pass step runs once instead of twice (once in each of the rows
// that hold its two bins), as gatherRowsSharedMirrors does for the gather.
// The steps run in pairs r, r' as in firstPassSpan16Rows; step r' waits for
// the next pair (its partners are r and r + 4), its lower rows in a buffer.
// Step 0's upper rows run their own steps (its row 4 starts at M/2).  The
// same operations on the same values as the steps apart: each step writes
// its own segments, only their order differs.
// Each pair of steps fetches for writing the lines the pair
// kSharedMirrorsPrefetchAhead pairs on stores (prefetchStepStores), as the
// forward's gather does (PrefetchStores in firstPassSpan16Rows): the steps
// store 64-byte halves of 128-byte pieces at bit-reversed places all over
// the destination, and where the destination comes from beyond the
// second-level cache (the inverse's z in a benchmark that runs other
// transforms between ours) each store waits for its line's ownership and
// its page's translation, eight lines per step, more than the store buffer
// keeps in flight.
// c may be a std::integral_constant.
template <class V, bool Inv, class Rows, class Order = int>
void span16RowsSharedMirrors(const Rows& rows, float* scratch, Order c) {
    const std::int64_t M = std::int64_t(1) << c, stride = M / 8, half = stride / 2;
    const V cs[2] = {V::load(kSpan16CosHalves), V::load(kSpan16CosHalves + 8)};
    const V sn[2] = {V::load(kSpan16NegSinHalves), V::load(kSpan16NegSinHalves + 8)};
    const std::int64_t top = std::int64_t(1) << (c - 5), lastRevq = 2 * (half / 4 - 1);
    // Per pair of steps, a set of three buffers: the lower rows of step r'
    // (wait), the mirrors of its lower rows (down) and those of step r's
    // (up).  The steps' row loads are 32 bytes of sixteen streams 2^(c-1)
    // bytes apart in each of two sets of the first-level cache (the rows
    // r + S i and r + g + S i and the mirrors of r' ascend, the others
    // descend); line by line two pairs of steps read a line's two halves.
    // With the pairs one after the other, each line's second half came a
    // pair later, after the other fifteen streams of its set had brought
    // their lines into its twelve ways: the simulated first-level misses
    // of the gather were twice its lines.  So the loop runs two pairs per
    // iteration, r and r + 4 (r a multiple of 8) with r' and r' - 4, and
    // loads both halves of the lines one after the other: the misses
    // 30.6K -> 18.7K per inverse at real order 18 (16.4K lines).  In-process
    // A/B, each call after a 64 MB walk (new/old p25/p50): the inverse of
    // real order 18 0.964/0.959, 0.974/0.971, 0.961/0.984, 0.975/0.941; of
    // order 19 0.964/0.978, 0.961/0.960; in a loop 0.975/0.974 (18),
    // 0.961/0.958 (19).  Fetching the source's lines one or two iterations
    // ahead into the second-level cache as well: the same within the spread.
    alignas(64) float sets[3][3][64], lower[64];
    float(*last)[64] = sets[0];
    float(*setA)[64] = sets[1];
    float(*setB)[64] = sets[2];
    enum { Wait = 0, Down = 1, Up = 2 };
    V re[8], im[8];
    gatherSharedLowerToBuffer<V>(rows, half - 4, stride, last[Wait], last[Down]);
    gatherSharedLower(rows, 0, stride, re, im, last[Up]);
    {
        loadRowsOf(rows, 0, stride, re, im, std::integer_sequence<int, 4, 5, 6, 7>{});
        V er[4] = {re[0], re[2], re[4], re[6]}, ei[4] = {im[0], im[2], im[4], im[6]};
        V orr[4] = {re[1], re[3], re[5], re[7]}, oi[4] = {im[1], im[3], im[5], im[7]};
        dft<4, Inv>(orr, oi);
        dft<4, Inv>(er, ei);
        combineStep<8, 0, Inv>(re, im, er, ei, orr, oi);
        span16RowsStepStores<V, Inv>(re, im, scratch, 0, top, cs, sn);
    }
    std::int64_t revq = 0, before = 0;  // segments of steps r and r - 4
    nextReversed(revq, top);
    // the segment of step r + 4 kSharedMirrorsPrefetchAhead; the pair that
    // step is in stores lastRevq minus it too, in the iteration after
    std::int64_t revAhead = revq;
    for (int k = 0; k < kSharedMirrorsPrefetchAhead; ++k) nextReversed(revAhead, top);
    const auto loadLower = [&](const float* from) __attribute__((always_inline)) {
        for (int i = 0; i < 4; ++i) {
            re[i] = V::load(from + 16 * i);
            im[i] = V::load(from + 16 * i + 8);
        }
    };
    const auto prefetchPair = [&]() __attribute__((always_inline)) {
        prefetchStepStores(scratch, revAhead, top);
        prefetchStepStores(scratch, lastRevq - revAhead, top);
        nextReversed(revAhead, top);
    };
    // the pair r = 4 alone, then two pairs per iteration
    {
        prefetchPair();
        float(*const cur)[64] = setA;
        gatherSharedLowerToBuffer<V>(rows, half - 8, stride, cur[Wait], cur[Down]);
        gatherSharedLower(rows, 4, stride, re, im, cur[Up]);
        span16SharedStep<V, Inv>(re, im, cur[Down], last[Down], scratch, revq, top, cs, sn);
        loadLower(last[Wait]);
        span16SharedStep<V, Inv>(re, im, last[Up], cur[Up], scratch, lastRevq - before, top, cs, sn);
        before = revq;
        nextReversed(revq, top);
        setA = last;
        last = cur;
    }
    for (std::int64_t r = 8; r < half / 2; r += 8) {
        prefetchPair();
        prefetchPair();
        const std::int64_t d = half - 4 - r;
        float(*const one)[64] = setA;  // the pair r, d
        float(*const two)[64] = setB;  // the pair r + 4, d - 4
        gatherSharedLowerToBuffer<V>(rows, d, stride, one[Wait], one[Down]);
        gatherSharedLowerToBuffer<V>(rows, d - 4, stride, two[Wait], two[Down]);
        gatherSharedLowerToBuffer<V>(rows, r + 4, stride, lower, two[Up]);
        gatherSharedLower(rows, r, stride, re, im, one[Up]);
        span16SharedStep<V, Inv>(re, im, one[Down], last[Down], scratch, revq, top, cs, sn);
        loadLower(last[Wait]);
        span16SharedStep<V, Inv>(re, im, last[Up], one[Up], scratch, lastRevq - before, top, cs, sn);
        before = revq;
        nextReversed(revq, top);
        loadLower(lower);
        span16SharedStep<V, Inv>(re, im, two[Down], one[Down], scratch, revq, top, cs, sn);
        loadLower(one[Wait]);
        span16SharedStep<V, Inv>(re, im, one[Up], two[Up], scratch, lastRevq - before, top, cs, sn);
        before = revq;
        nextReversed(revq, top);
        setA = last;
        setB = one;
        last = two;
    }
    // the last pair's step r' = half / 2: its partners are r = r' - 4 and r'
    loadLower(last[Wait]);
    span16SharedStep<V, Inv>(re, im, last[Up], last[Down], scratch, lastRevq - before, top, cs, sn);
}

// The eight-lane first pass with the radix-2 span-16 stage folded in: the
// lanes carry four consecutive sub-sequences r .. r+3 and the four
// r + S/2 .. r + S/2 + 3 (S = M/8) whose 8-point DFTs are the other halves of
// the same 16-point blocks (segments 2s and 2s + 1).  A row's two loads of
// four pairs each split into lanes r, r+1, partners | r+2, r+3, partners, so
// after the in-half transposes every register holds a sequence's four DFT
// values in one half and its partner's in the same half of another register:
// the span-16 butterflies join whole vectors, and each half is stored where
// its block goes (no shuffle across the halves anywhere).
// Segment rev(r + l) (over c - 3 bits, M = 2^c) is rev(q) + rev2(l) * 2^(c-5)
// for r = 4q, with rev(q) over c - 5 bits kept by a reversed increment.
// A row holds points p .. p+3 and p + S/2 .. p + S/2 + 3 in splitPairs' lane
// order.  Live = 4: the rows 4..7 (the sequences' upper halves) are zero,
// neither loaded nor added.  c may be a std::integral_constant (see
// firstPassSpan16Over).  PairLanes: the blocks in pairLane order
// (pairLaneBlocks).
// PrefetchStores: the lines the step eight ahead stores are fetched (for
// writing) now.  The steps store 64-byte segments at bit-reversed places all
// over the destination, so where it is far beyond the second-level cache
// (the large transforms' whole array) each store waits for its line, and for
// its page's translation, which the hardware prefetchers cannot foresee.
// And where the rows can fetch their lines (GroupRows: the forward's gather
// from the source as it is), every other step (two steps read the two
// halves of a line) fetches the lines of the step sixteen ahead into the
// second-level cache.  The sixteen rows are sixteen streams 2^(c-1) and
// 2^c bytes apart: all in one set of the first-level cache (hence not
// into it) and of the second, their pages changing every 128 steps,
// and where the source comes from memory or the third-level cache (the
// benchmark's calls, between other work) the hardware prefetchers do not
// keep the streams ahead: the AVX2 forward of real orders 19 and 20 after a
// 64 MB walk took 1.1-1.6x its time in a loop.  In-process A/B of those
// calls (walk, forward, inverse; new/old, p25/p50): forward 19
// 0.79/0.81, 0.94/0.94, 20 0.77/0.78, 0.90/0.92; the pair 19 0.91/0.91,
// 0.96/0.96, 20 0.87/0.87, 0.96/0.95 (the gain grows with the machine's
// load); in a loop the same (pair 0.99-1.01).  Into the first-level cache
// the same within the spread (forward 0.78-0.85); eight steps ahead forward
// 0.79-0.88, 24 0.85-0.94, 32 0.84-0.85.
// Scaled: the pass's outputs multiplied by `scale`, a power of two (the
// inverse's 1/N, or 1/sqrt(N) at even real orders), for the stages after
// it to run unscaled: the span-16 twiddles times the scale (four products
// per pass) and the butterflies' sums through FMAs (span16RowsStepStores).
// Scaling by a power of two commutes with every operation of the
// transform, so its outputs are those of the scaled last stage, bit for
// bit, wherever nothing is subnormal; the last stage's two products per
// vector of outputs go.  Complex orders up to kSpan16FoldMaxOrder.
template <class V, bool Inv, class Rows, int Live = 8, class Order = int, bool PrefetchStores = false,
          bool Scaled = false, bool PairLanes = false, bool Folded = kSpan16FoldedRotations<PairLanes, Order>>
void firstPassSpan16Rows(const Rows& rows, float* scratch, Order c, float scale = 1.0f) {
    static_assert(V::width == 8, "four sub-sequences and their partners fill the eight lanes");
    static_assert(Live == 8 || Live == 4, "all rows, or the upper half zero");
    const std::int64_t M = std::int64_t(1) << c, stride = M / 8, half = stride / 2;
    const V vs(scale);
    V cs[2], sn[2];
    span16Twiddles<V, PairLanes, Scaled>(cs, sn, vs);
    const std::int64_t top = std::int64_t(1) << (c - 5);
    std::int64_t revq = 0;
    if (!Scaled && kMirrorRows<Rows> && c > kSpan16FoldMaxOrder) {
        // The steps from both ends in turn: r, then half - 4 - r, whose rows
        // hold the mirror points of r's rows (but for one point per row) and
        // read r's rows as their mirrors, so those lines come once from the
        // outer caches instead of twice, half a pass apart (as the plain
        // gather pairs its steps, firstPassGatherRows).  q = r / 4 and
        // Q - 1 - q (Q = half / 4 steps): their segments rev(q) and
        // 2 (Q - 1) - rev(q) (revq over c - 5 bits is twice the reversal over
        // c - 6).
        if constexpr (kSpan16SharedMirrors<Rows>) {
            if (c <= kSpan16SharedMirrorsMaxOrder) {
                span16RowsSharedMirrors<V, Inv>(rows, scratch, c);
                return;
            }
        }
        const std::int64_t lastRevq = 2 * (half / 4 - 1);
        for (std::int64_t r = 0; r < half / 2; r += 4) {
            span16RowsStep<V, Inv, Live, Rows, false, PairLanes, Folded>(rows, r, stride, scratch, revq, top, cs, sn);
            span16RowsStep<V, Inv, Live, Rows, false, PairLanes, Folded>(rows, half - 4 - r, stride, scratch,
                                                                         lastRevq - revq, top, cs, sn);
            nextReversed(revq, top);
        }
        return;
    }
    if constexpr (std::is_same_v<Order, std::integral_constant<int, kSpan16FoldMaxOrder>> && !PrefetchStores) {
        // At complex order 12 the steps run by the low two bits of
        // q = r / 4 first: q = 4 h + l, l = 0..3 in the outer loop, h in the
        // inner, and the segment index rev(q) is l's two bits reversed on
        // top of rev(h).  In the order of q, step q's row loads (32 q bytes
        // into the rows, modulo 2048) met the stores of the steps just before
        // it (64 rev(q) bytes into scratch) at the same address modulo 4096
        // for many offsets of scratch against the rows, and the load waited
        // (4K aliasing): the pass took 1070-1340 ns depending on that offset
        // modulo 4096.  In this order it takes about 1085 ns at every offset.
        // At complex order 11 the pass is flat in either order.
        const std::int64_t quarter = top / 4;
        for (int l = 0; l < 4; ++l) {
            const std::int64_t lowSegments = ((l & 1) ? 2 * quarter : 0) + ((l & 2) ? quarter : 0);
            std::int64_t revh = 0;
            for (std::int64_t r = 4 * l; r < half; r += 16) {
                span16RowsStep<V, Inv, Live, Rows, Scaled, PairLanes, Folded>(rows, r, stride, scratch,
                                                                              lowSegments + revh, top, cs, sn, vs);
                nextReversed(revh, quarter);
            }
        }
        return;
    }
    // PrefetchStores: revAhead = rev(r / 4 + ahead) over c - 5 bits
    constexpr int ahead = 8;
    [[maybe_unused]] std::int64_t revAhead = 0;
    if constexpr (PrefetchStores)
        for (int d = 0; d < ahead; ++d) nextReversed(revAhead, top);
    for (std::int64_t r = 0; r < half; r += 4) {
        if constexpr (PrefetchStores) {
            if (r + 4 * ahead < half) prefetchStepStores(scratch, revAhead, top);
            nextReversed(revAhead, top);
        }
        if constexpr (PrefetchStores && requires { rows.prefetch(std::int64_t{0}); }) {
            constexpr int rowsAhead = 16;
            if ((r & 4) == 0 && r + 4 * rowsAhead < half)
                for (int i = 0; i < 8; ++i) rows.prefetch(r + 4 * rowsAhead + stride * i);
        }
        span16RowsStep<V, Inv, Live, Rows, Scaled, PairLanes, Folded>(rows, r, stride, scratch, revq, top, cs, sn, vs);
        nextReversed(revq, top);
    }
}

// firstPassSpan16Rows over Rows<V, G>{src, M/16}, with the order as a
// constant at the complex orders the pass runs whole, 6 to 12 (real orders
// 7 to 13): a row's loads are then the step's one pointer plus constant
// offsets.  With the order known only at run time the pass keeps an index per
// row (eight of them, each stepped), the rows' second addresses formed afresh
// each step, and the segment offsets in memory: about fifteen integer
// instructions per step of some 240, and more spills (complex order 9
// forward: 287 -> 224 instructions, 24 -> 11 stack references).  The same
// operations on the same values.  Other orders (the large recursion's
// leaves) keep the run-time order.
// PairLanes: the blocks in pairLane order (pairLaneBlocks).
template <class V, bool Inv, template <class, class> class Rows, bool PairLanes = false>
void firstPassSpan16Over(const float* src, float* scratch, int c) {
    withConstantOrder<6, kSpan16FoldMaxOrder>(c, [&](auto order) {
        auto g = pow2Over<16>(order);
        using R = Rows<V, decltype(g)>;
        firstPassSpan16Rows<V, Inv, R, 8, decltype(order), false, false, PairLanes>(R{src, g}, scratch, order);
    });
}

template <class V, bool Inv, bool PairLanes = false>
void firstPassGatherSpan16(const float* src, float* scratch, int c) {
    firstPassSpan16Over<V, Inv, GroupRows, PairLanes>(src, scratch, c);
}

// The same pass into a destination far beyond the second-level cache (the
// large transforms' whole array), the stores' lines fetched ahead.
// The forward of complex orders 17 and 18 (the AVX2 real forward of orders
// 18 and 19) runs it with the order and the rows' distance as constants, as
// firstPassSpan16Over does below order 13: with both known only at run time
// the loop kept the rows' offsets on the stack and reloaded them, and the
// rows' pointer and distance after every step's stores (which may alias
// them), forming each row's addresses afresh: 310 instructions per step,
// 240 with the constants (callgrind per real order-18 forward: the pass
// 635K -> 491K).  The same operations on the same values.  In-process A/B
// (new/old p25/p50): real order 18 in a loop forward 0.913/0.914, pair
// 0.960/0.982; after a 64 MB walk, forward 0.973/0.979, 0.995/0.989, two
// pairs 0.978/0.967, 0.982/0.978.  Real order 19 in a loop forward
// 0.963/0.962, pair 0.967/0.967; after a walk, forward then inverse, pair
// 0.985/0.985, 0.998/0.988, 0.992/0.983, 0.983/0.983.  At complex order 19
// (real order 20) the loop's forward measured 0.970/0.973 but the cold pair
// 0.990/0.992, 0.980/0.990, 0.994/1.020, 0.997/0.999: kept at run time.
template <class V, bool Inv>
void firstPassGatherSpan16Large(const float* src, float* scratch, int c) {
    const auto constantOrder = [&](auto order) {
        using G = std::integral_constant<std::int64_t, (std::int64_t(1) << decltype(order)::value) / 16>;
        firstPassSpan16Rows<V, Inv, GroupRows<V, G>, 8, decltype(order), true>(GroupRows<V, G>{src, G{}}, scratch,
                                                                               order);
    };
    if (!Inv && c == 17) return constantOrder(std::integral_constant<int, 17>{});
    if (!Inv && c == 18) return constantOrder(std::integral_constant<int, 18>{});
    firstPassSpan16Rows<V, Inv, GroupRows<V, std::int64_t>, 8, int, true>(
        GroupRows<V, std::int64_t>{src, (std::int64_t(1) << c) / 16}, scratch, c);
}

// firstPassGatherSpan16Large over an input of which only the first `count`
// floats exist (the rest are zero and never read), as firstPassZeroTail
// runs the whole-array pass of the radix kernels.
template <class V, bool Inv, bool UpperZero>
void firstPassGatherSpan16LargeZeroTail(const float* src, std::int64_t count, float* scratch, int c) {
    const PrefixChunks<V::width> in(src, count);
    firstPassSpan16Rows<V, Inv, PrefixGroupRows<V>, UpperZero ? 4 : 8, int, true>(
        PrefixGroupRows<V>{in, (std::int64_t(1) << c) / 16}, scratch, c);
}

// First pass on data already in bit-reversed order (the leaves of the large
// transforms): segment s holds its L values in bit-reversed order; computed in
// place.
template <class V, int L, bool Inv>
void firstPassPermuted(float* data, std::int64_t B) {
    constexpr int W = V::width;
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    for (std::int64_t s0 = 0; s0 < B; s0 += static_cast<std::int64_t>(W) * L) {
        V tr[L], ti[L];
        // tr[g*W + l] = lanes lambda' of chunk g of segment l
        for (int l = 0; l < W; ++l)
            for (int g = 0; g < L / W; ++g)
                loadPairs(data + 2 * (s0 + static_cast<std::int64_t>(l) * L + g * W), tr[g * W + l],
                          ti[g * W + l]);
        V re[L], im[L];
        for (int g = 0; g < L / W; ++g) {
            V::transpose(tr + g * W);
            V::transpose(ti + g * W);
            for (int lp = 0; lp < W; ++lp) {
                const int lambda = g * W + V::pairLane(lp);
                re[reverseBits(lambda, logL)] = tr[g * W + lp];
                im[reverseBits(lambda, logL)] = ti[g * W + lp];
            }
        }
        dft<L, Inv>(re, im);
        storeTransposed<V, L>(re, im, data, [&](int l) -> std::int64_t {
            return s0 + static_cast<std::int64_t>(l) * L;
        });
    }
}

// ---- radix stages -------------------------------------------------------

// One radix-R stage over `groups` groups of R*h elements.  Position p of a
// group has its R inputs at p + q*h holding the sub-transforms in bit-reversed
// order of q; input q is multiplied by the twiddle of power rev(q) (rows of
// the layout: for u = 1..R-1, W cos then W -sin per group of W positions), an
// R-point DFT follows and the outputs go to p + q'*h in natural order.  The
// same twiddle block serves every group.  Interleave: write interleaved values
// instead of split blocks; Scale: multiply the outputs by `scale`; InPlace:
// in is out (then the loads and stores share their row addresses, which
// spares registers).  Only the positions from..to-1 of every group are
// computed (multiples of W).  Kept out of line: where the stage list is fixed
// at compile time (radixStagesStatic) an inlined copy with constant spans
// measured slower at complex order 11.  h may be a std::integral_constant
// (radix8ColumnsInPlace).  PairLanes: the blocks in pairLane order
// (pairLaneBlocks), interleaved as whole vectors.
template <class V, int R, bool Inv, bool Interleave, bool Scale = false, bool InPlace = false, class H = std::int64_t,
          bool PairLanes = false>
[[gnu::noinline]] void radixColumns(const float* in, float* out, H h, std::int64_t groups, const float* tw,
                  std::int64_t from, std::int64_t to, float scale = 1.0f) {
    constexpr int W = V::width;
    if constexpr (InPlace) in = out;
    constexpr int logR = R == 4 ? 2 : 3;
    const V vs(scale);
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::int64_t base = g * R * h;
        const float* t = tw + 2 * (R - 1) * from;
        for (std::int64_t p = base + from; p < base + to; p += W, t += 2 * (R - 1) * W) {
            V re[R], im[R];
            if constexpr (R == 8 && W == 8) {
                // dft<8>'s halves one after the other: the odd inputs (rows
                // 4..7) loaded, twiddled and transformed before the even ones
                // are loaded, so fewer values are live at once on sixteen
                // registers.  The same operations as dft<8>.
                V er[4], ei[4], orr[4], oi[4];
                for (int k = 0; k < 4; ++k) {
                    const int u = 2 * k + 1;
                    const float* s = in + 2 * (p + reverseBits(u, 3) * h);
                    orr[k] = V::load(s);
                    oi[k] = V::load(s + W);
                    mulTwiddle<Inv>(orr[k], oi[k], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
                }
                dft<4, Inv>(orr, oi);
                for (int k = 0; k < 4; ++k) {
                    const int u = 2 * k;
                    const float* s = in + 2 * (p + reverseBits(u, 3) * h);
                    er[k] = V::load(s);
                    ei[k] = V::load(s + W);
                    if (u > 0)
                        mulTwiddle<Inv>(er[k], ei[k], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
                }
                dft<4, Inv>(er, ei);
                combineStep<8, 0, Inv>(re, im, er, ei, orr, oi);
            } else {
                for (int q = 0; q < R; ++q) {
                    const int u = reverseBits(q, logR);
                    const float* s = in + 2 * (p + q * h);
                    re[u] = V::load(s);
                    im[u] = V::load(s + W);
                }
                for (int u = 1; u < R; ++u)
                    mulTwiddle<Inv>(re[u], im[u], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
                dft<R, Inv>(re, im);
            }
            if constexpr (Scale) {
                for (int q = 0; q < R; ++q) {
                    re[q] = re[q] * vs;
                    im[q] = im[q] * vs;
                }
            }
            for (int q = 0; q < R; ++q) {
                float* d = out + 2 * (p + q * h);
                if constexpr (Interleave) {
                    storeComplexFrom<PairLanes>(d, re[q], im[q]);
                } else {
                    re[q].store(d);
                    im[q].store(d + W);
                }
            }
        }
    }
}

// Position block a of the radix-4 stage of span 4h over one group taken as
// its mirror column H - 1 - a (H = h / W; radixColumns<V, 4, ...>'s
// operations there), with the twiddles of columns a and a + 1 (ta,
// tn = ta + 6 W): position h - q of the mirror (q = W a + W - l in lane l:
// lane 0 of column a + 1, lanes W - 1 .. 1 of column a, descendingFromNext)
// has the powers e^(-2 pi i u (h - q) / 4h) = (-i)^u conj(e^(-2 pi i u q / 4h)):
// with (c, s) the stored (cos, -sin) at q, (-s, -c), (-c, s) and (s, c) for
// u = 1, 2, 3, the same bits as the stored entries at h - q (the table's
// entries are folded from one quarter wave exactly).  The products are
// mulTwiddle's with those signs moved into the fused operations, so the
// same values.  A stage read so takes the first half of its twiddles only
// (and column H / 2's).  Eight or sixteen lanes (the descending members).
template <class V, bool Inv, class Hs = std::int64_t>
FPS_INLINE void radix4MirrorColumn(const float* in, std::int64_t a, Hs h, const float* ta, V (&re)[4], V (&im)[4]) {
    constexpr int W = V::width;
    const std::int64_t b = h / W - 1 - a;
    const float* tn = ta + 6 * W;
    for (int q = 0; q < 4; ++q) {
        const int u = reverseBits(q, 2);
        const float* s = in + 2 * (W * b + q * h);
        re[u] = V::load(s);
        im[u] = V::load(s + W);
    }
    const auto tw = [&](int u, V& c, V& s) {
        c = V::descendingFromNext(V::load(ta + 2 * (u - 1) * W), V::load(tn + 2 * (u - 1) * W));
        s = V::descendingFromNext(V::load(ta + 2 * (u - 1) * W + W), V::load(tn + 2 * (u - 1) * W + W));
    };
    V c, s, r, i;
    tw(1, c, s);  // (c', s') = (-s, -c)
    if constexpr (Inv) {
        r = V::negMulSub(im[1], c, re[1] * s);
        i = V::mulSub(re[1], c, im[1] * s);
    } else {
        r = V::mulSub(im[1], c, re[1] * s);
        i = V::negMulSub(re[1], c, im[1] * s);
    }
    re[1] = r, im[1] = i;
    tw(2, c, s);  // (c', s') = (-c, s)
    if constexpr (Inv) {
        r = V::mulSub(im[2], s, re[2] * c);
        i = V::negMulSub(re[2], s, im[2] * c);
    } else {
        r = V::negMulSub(im[2], s, re[2] * c);
        i = V::mulSub(re[2], s, im[2] * c);
    }
    re[2] = r, im[2] = i;
    tw(3, c, s);  // (c', s') = (s, c)
    if constexpr (Inv) {
        r = V::mulAdd(im[3], c, re[3] * s);
        i = V::negMulAdd(re[3], c, im[3] * s);
    } else {
        r = V::negMulAdd(im[3], c, re[3] * s);
        i = V::mulAdd(re[3], c, im[3] * s);
    }
    re[3] = r, im[3] = i;
    dft<4, Inv>(re, im);
}

// radixColumns<V, 4, ...> for positions from..to-1 of a single group's
// second half (h / 2 <= from), each column through radix4MirrorColumn, so a
// stage over the whole array reads the first half of its twiddles only.
template <class V, bool Inv, bool Interleave, bool Scale = false>
[[gnu::noinline]] void radix4MirrorTwiddleColumns(const float* in, float* out, std::int64_t h, const float* tw,
                                                  std::int64_t from, std::int64_t to, float scale = 1.0f) {
    constexpr int W = V::width;
    const std::int64_t H = h / W;
    const V vs(scale);
    for (std::int64_t p = from; p < to; p += W) {
        const std::int64_t a = H - 1 - p / W;
        V re[4], im[4];
        radix4MirrorColumn<V, Inv>(in, a, h, tw + 6 * W * a, re, im);
        if constexpr (Scale) {
            for (int q = 0; q < 4; ++q) {
                re[q] = re[q] * vs;
                im[q] = im[q] * vs;
            }
        }
        for (int q = 0; q < 4; ++q) {
            float* d = out + 2 * (p + q * h);
            if constexpr (Interleave) {
                storeComplexFrom<false>(d, re[q], im[q]);
            } else {
                re[q].store(d);
                im[q].store(d + W);
            }
        }
    }
}

// Whether a scale is a power of two (no mantissa bits): scaling by it
// commutes with every operation of a transform, so a stage may apply it
// before the last one (radix4PairColumns with ScaleFirst).
inline bool powerOfTwoScale(float scale) {
    return (std::bit_cast<std::uint32_t>(scale) & 0x7fffffu) == 0;
}

// dft<4> of (re, im) with input 0 times vs and inputs 1 to 3 already scaled
// (their twiddles times vs): input 0's product folds into the FMAs that
// replace its sum and difference.  Where vs is a power of two the outputs
// are those of dft<4> times vs, bit for bit (nothing subnormal).
template <bool Inv, class V>
FPS_INLINE void dft4ScaledX0(V* re, V* im, V vs) {
    const V s0r = V::mulAdd(re[0], vs, re[2]), s0i = V::mulAdd(im[0], vs, im[2]);
    const V d0r = V::mulSub(re[0], vs, re[2]), d0i = V::mulSub(im[0], vs, im[2]);
    const V s1r = re[1] + re[3], s1i = im[1] + im[3];
    const V d1r = re[1] - re[3], d1i = im[1] - im[3];
    re[0] = s0r + s1r;
    im[0] = s0i + s1i;
    re[2] = s0r - s1r;
    im[2] = s0i - s1i;
    if constexpr (!Inv) {
        re[1] = d0r + d1i;
        im[1] = d0i - d1r;
        re[3] = d0r - d1i;
        im[3] = d0i + d1r;
    } else {
        re[1] = d0r - d1i;
        im[1] = d0i + d1r;
        re[3] = d0r + d1i;
        im[3] = d0i - d1r;
    }
}

// Two radix-4 stages of spans 4 ha and 16 ha (as radixColumns, one after the
// other) in one sweep, W positions at a time in registers: for positions p of
// the first stage, the sixteen values at p + ha j of each group of 16 ha
// elements go through both stages before they are stored (the values of the
// two stages, value for value).  In place on data; the second stage writes to
// out (interleaved when Interleave), multiplied by `scale` when Scale.
// ha may be a std::integral_constant (radix4PairColumnsAt).  PairLanes as for
// radixColumns.  ScaleFirst (with Scale, for a scale that is a power of
// two: powerOfTwoScale): the first stage applies the scale instead, its
// three twiddles times the scale once per column and input 0's product in
// the FMAs of dft4ScaledX0, six products per sixteen vectors where the
// outputs took 32; the same outputs, bit for bit.  PrefetchLines: with next
// (not null), each step of W positions fetches that many lines from next on
// into the first-level cache (see kLeafPrefetchLines).
// The order in which radix4PairColumns runs a step's first-stage sub-groups
// a and second-stage positions q: entry i of four, two bits each from the
// lowest.  At eight lanes the forward's and the inverse's inner pairs run q
// from 3 down to 0 and the inverse's last (interleaving) pair its sub-groups
// as 3, 1, 2, 0; elsewhere both ascend.  The same operations on the same
// values in another order: GCC schedules and spills each order differently.
// Alone, against the ascending orders, the in-process A/B of real orders 12
// and 13 measured the pair 0.99-1.016 (inverse 0.975-1.00); with the tangent
// forms of the real passes at those orders (rowLaneTangent, fwdTangentOrder)
// the three together measured the order-13 pair 0.970-0.989 where the
// tangent forms alone measured 0.990-1.03.  Code placement has its part:
// these orders kept to the pairs of complex orders 11 and 12 (their own
// instantiations) measured the order-13 pair 0.987-0.993 with the tangent
// forms.  Real orders 14-17 (pairs at 15-17): within the spread.
constexpr int kPairAscending = 0xE4, kPairDescending = 0x1B, kPairA3120 = 0x27;
constexpr int pairStepIndex(int order, int i) { return (order >> (2 * i)) & 3; }
template <int W, bool Inv, bool Interleave>
inline constexpr int kPairSubGroupOrder = W == 8 && Interleave ? kPairA3120 : kPairAscending;
template <int W, bool Inv, bool Interleave>
inline constexpr int kPairPositionOrder = W == 8 && !Interleave ? kPairDescending : kPairAscending;
template <class V, bool Inv, bool Interleave, bool Scale = false, class Ha = std::int64_t, bool PairLanes = false,
          bool ScaleFirst = false, int PrefetchLines = 0>
void radix4PairColumns(float* data, float* out, Ha ha, std::int64_t groups, const float* twA,
                       const float* twB, float scale = 1.0f, const float* next = nullptr) {
    constexpr int W = V::width;
    static_assert(PrefetchLines <= 2 * W, "the steps' lines within the next 16 ha groups values");
    const V vs(scale);
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::int64_t base = g * 16 * ha;
        for (std::int64_t p = base; p < base + ha; p += W) {
            if constexpr (PrefetchLines > 0) {
                if (next) {
                    for (int i = 0; i < PrefetchLines; ++i) __builtin_prefetch(next + 16 * i, 0, 3);
                    next += 16 * PrefetchLines;
                }
            }
            const float* ta = twA + 6 * (p - base);
            V yr[4][4], yi[4][4];  // [sub-group a][output q of the first stage]
            V tc[3], ts[3];        // ScaleFirst: the first stage's twiddles times the scale
            if constexpr (ScaleFirst) {
                for (int u = 0; u < 3; ++u) {
                    tc[u] = V::load(ta + 2 * u * W) * vs;
                    ts[u] = V::load(ta + 2 * u * W + W) * vs;
                }
            }
#pragma GCC unroll 4
            for (int ai = 0; ai < 4; ++ai) {
                const int a = pairStepIndex(kPairSubGroupOrder<W, Inv, Interleave>, ai);
                V re[4], im[4];
                for (int q = 0; q < 4; ++q) {
                    const float* s = data + 2 * (p + 4 * ha * a + ha * q);
                    re[reverseBits(q, 2)] = V::load(s);
                    im[reverseBits(q, 2)] = V::load(s + W);
                }
                if constexpr (ScaleFirst) {
                    for (int u = 1; u < 4; ++u)
                        mulTwiddle<Inv>(re[u], im[u], tc[u - 1], ts[u - 1]);
                    dft4ScaledX0<Inv>(re, im, vs);
                } else {
                    for (int u = 1; u < 4; ++u)
                        mulTwiddle<Inv>(re[u], im[u], V::load(ta + 2 * (u - 1) * W),
                                        V::load(ta + 2 * (u - 1) * W + W));
                    dft<4, Inv>(re, im);
                }
                for (int q = 0; q < 4; ++q) {
                    yr[a][q] = re[q];
                    yi[a][q] = im[q];
                }
            }
#pragma GCC unroll 4
            for (int qi = 0; qi < 4; ++qi) {
                const int q = pairStepIndex(kPairPositionOrder<W, Inv, Interleave>, qi);
                // position p + ha q of the second stage: its inputs are output q
                // of the four sub-groups
                const std::int64_t pb = p + ha * q;
                const float* tb = twB + 6 * (pb - base);
                V re[4], im[4];
                for (int a = 0; a < 4; ++a) {
                    re[reverseBits(a, 2)] = yr[a][q];
                    im[reverseBits(a, 2)] = yi[a][q];
                }
                for (int u = 1; u < 4; ++u)
                    mulTwiddle<Inv>(re[u], im[u], V::load(tb + 2 * (u - 1) * W), V::load(tb + 2 * (u - 1) * W + W));
                dft<4, Inv>(re, im);
                for (int o = 0; o < 4; ++o) {
                    if constexpr (Scale && !ScaleFirst) {
                        re[o] = re[o] * vs;
                        im[o] = im[o] * vs;
                    }
                    float* d = out + 2 * (pb + 4 * ha * o);
                    if constexpr (Interleave) {
                        storeComplexFrom<PairLanes>(d, re[o], im[o]);
                    } else {
                        re[o].store(d);
                        im[o].store(d + W);
                    }
                }
            }
        }
    }
}

// radix4PairColumns with ha = 128 (complex order 11: the real order-12
// transforms the engine runs most) as a constant: the sixteen rows of a
// column are then one pointer plus constant offsets.  With ha known only at
// run time GCC keeps a pointer per row and, short of registers, reloads them
// from the stack (~80 scalar loads per column); the constant-ha copy measured
// 0.97-0.98 of the whole order-12 forward's and inverse's time.  The same
// operations.
template <class V, bool Inv, bool Interleave, bool Scale = false>
void radix4PairColumnsAt(float* data, float* out, std::int64_t ha, std::int64_t groups, const float* twA,
                         const float* twB, float scale = 1.0f) {
    if (ha == 128)
        radix4PairColumns<V, Inv, Interleave, Scale>(data, out, std::integral_constant<std::int64_t, 128>{}, groups,
                                                     twA, twB, scale);
    else
        radix4PairColumns<V, Inv, Interleave, Scale>(data, out, ha, groups, twA, twB, scale);
}

// A radix-8 stage over split blocks in place (radixColumns), the forward's
// stage of span 128 (h = 16, the first after the sixteen-point first pass)
// at sixteen lanes with h as a constant, as in radix4PairColumnsAt: measured
// 0.97-0.98 of the whole order-10, 12 and 13 forwards.  (The inverse's
// measured no better and keeps the general copy.)  The same operations.
template <class V, bool Inv, bool InPlace>
FPS_INLINE void radix8ColumnsInPlace(float* data, std::int64_t h, std::int64_t groups, const float* tw,
                                     std::int64_t from, std::int64_t to) {
    if constexpr (V::width == 16 && !Inv) {
        if (h == 16) {
            radixColumns<V, 8, Inv, false, false, InPlace>(data, data, std::integral_constant<std::int64_t, 16>{},
                                                           groups, tw, from, to);
            return;
        }
    }
    radixColumns<V, 8, Inv, false, false, InPlace>(data, data, h, groups, tw, from, to);
}

// The whole stage; returns the twiddle pointer after it.
template <class V, int R, bool Inv, bool Interleave, bool Scale = false>
const float* radixStage(const float* in, float* out, std::int64_t h, std::int64_t groups,
                        const float* tw, float scale = 1.0f) {
    radixColumns<V, R, Inv, Interleave, Scale>(in, out, h, groups, tw, 0, h, scale);
    return tw + 2 * (R - 1) * h;
}

// The last radix-4 stage of a combination (one group of 4h elements) as two
// radix-2 levels from the stored w and w^2 of the first h/2 positions; the
// second half uses w * e^(-i*pi/4) and w^2 * (-i) (conjugated for the inverse).
// Reads position x at data + 2x and writes it at out(x) (W positions from
// there on, x a multiple of W).  Where out has rowsApart(h) (ArrayRowsOut:
// out(p + q h) = out(p) + q rowsApart(h) for p < h), a step's four outputs
// are stored that far apart from one call of out: through out(p + q h) the
// array's map cost a shift, a mask, a multiply and reloads of its
// captures per store, 30 of the stage's 122 instructions per step.
// Coarse: w and w^2 times the coarse factors at co, co + 2 (the split level
// twiddles of the large transforms, levelTwiddleInit).
template <class V, bool Inv, bool Interleave, bool Coarse = false, class Out>
const float* lastRadix4Stage(const float* data, std::int64_t h, const float* tw, const Out& out,
                             const float* co = nullptr) {
    constexpr int W = V::width;
    constexpr bool affine = requires { out.rowsApart(h); };
    [[maybe_unused]] std::int64_t apart = 0;
    if constexpr (affine) apart = out.rowsApart(h);
    const V rs(0.70710677f);
    [[maybe_unused]] V c1r, c1i, c2r, c2i;
    // the products of the first half, for the second (up to h = 512)
    [[maybe_unused]] alignas(64) float formed[Coarse ? 1024 : 1];
    if constexpr (Coarse) {
        c1r = V(co[0]), c1i = V(co[1]), c2r = V(co[2]), c2i = V(co[3]);
    }
    for (int half = 0; half < 2; ++half) {
        const float* t = tw;
        for (std::int64_t p0 = 0; p0 < h / 2; p0 += W, t += 4 * W) {
            const std::int64_t p = p0 + half * (h / 2);
            V w1r = V::load(t), w1i = V::load(t + W), w2r = V::load(t + 2 * W), w2i = V::load(t + 3 * W);
            if constexpr (Coarse) {
                float* f = formed + 4 * p0;
                if (half) {
                    w1r = V::load(f), w1i = V::load(f + W), w2r = V::load(f + 2 * W), w2i = V::load(f + 3 * W);
                } else {
                    mulTwiddle<false>(w1r, w1i, c1r, c1i);
                    mulTwiddle<false>(w2r, w2i, c2r, c2i);
                    w1r.store(f), w1i.store(f + W), w2r.store(f + 2 * W), w2i.store(f + 3 * W);
                }
            }
            if (half) {
                // w1 * e^(-i pi/4) = ((re + im), (im - re)) / sqrt2;  w2 * (-i) = (im, -re)
                V nr = (w1r + w1i) * rs, ni = (w1i - w1r) * rs;
                w1r = nr;
                w1i = ni;
                V t2 = w2r;
                w2r = w2i;
                w2i = -t2;
            }
            V ar[4], ai[4];
            for (int q = 0; q < 4; ++q) {
                const float* s = data + 2 * (p + q * h);
                ar[q] = V::load(s);
                ai[q] = V::load(s + W);
            }
            mulTwiddle<Inv>(ar[1], ai[1], w2r, w2i);
            mulTwiddle<Inv>(ar[3], ai[3], w2r, w2i);
            V ur = ar[0] + ar[1], ui = ai[0] + ai[1];
            V upr = ar[0] - ar[1], upi = ai[0] - ai[1];
            V vr = ar[2] + ar[3], vi = ai[2] + ai[3];
            V vpr = ar[2] - ar[3], vpi = ai[2] - ai[3];
            mulTwiddle<Inv>(vr, vi, w1r, w1i);
            mulTwiddle<Inv>(vpr, vpi, w1r, w1i);
            V o0r = ur + vr, o0i = ui + vi, o2r = ur - vr, o2i = ui - vi;
            V o1r, o1i, o3r, o3i;
            if constexpr (!Inv) {  // U' - iV' at 1, U' + iV' at 3
                o1r = upr + vpi;
                o1i = upi - vpr;
                o3r = upr - vpi;
                o3i = upi + vpr;
            } else {
                o1r = upr - vpi;
                o1i = upi + vpr;
                o3r = upr + vpi;
                o3i = upi - vpr;
            }
            V orr[4] = {o0r, o1r, o2r, o3r}, oi[4] = {o0i, o1i, o2i, o3i};
            [[maybe_unused]] float* const d0 = affine ? out(p) : nullptr;
            for (int q = 0; q < 4; ++q) {
                float* d = affine ? d0 + q * apart : out(p + q * h);
                if constexpr (Interleave) {
                    storeComplex(d, orr[q], oi[q]);
                } else {
                    orr[q].store(d);
                    oi[q].store(d + W);
                }
            }
        }
    }
    return tw + 2 * h;
}

// ---- small whole transforms ----------------------------------------------

// cos(2*pi*j/128), j = 0..32, rounded to single precision.
constexpr float kCos128[33] = {
    1.0f,          0.99879545f, 0.99518472f, 0.98917651f, 0.98078525f, 0.97003126f, 0.95694035f,
    0.94154406f,   0.92387950f, 0.90398932f, 0.88192129f, 0.85772860f, 0.83146960f, 0.80320752f,
    0.77301043f,   0.74095112f, 0.70710677f, 0.67155898f, 0.63439327f, 0.59569931f, 0.55557024f,
    0.51410276f,   0.47139674f, 0.42755508f, 0.38268343f, 0.33688986f, 0.29028466f, 0.24298018f,
    0.19509032f,   0.14673047f, 0.09801714f, 0.0490676761f, 0.0f};
constexpr float cos128(int a) {
    a &= 127;
    return a <= 32 ? kCos128[a] : a <= 64 ? -kCos128[64 - a] : a <= 96 ? -kCos128[a - 64] : kCos128[128 - a];
}

// Stored twiddles (cos, -sin) of 2*pi*n1*k2/N for the codelets below: row k2,
// lane n1.
template <int N, int R, int W>
struct CodeletTwiddles {
    float c[R][W] = {}, s[R][W] = {};
    constexpr CodeletTwiddles() {
        for (int k2 = 0; k2 < R; ++k2)
            for (int n1 = 0; n1 < W; ++n1) {
                const int a = n1 * k2 * (128 / N);
                c[k2][n1] = cos128(a);
                s[k2][n1] = -cos128(a - 32);
            }
    }
};
template <int N, int R, int W>
inline constexpr CodeletTwiddles<N, R, W> kCodeletTwiddles{};

// Where a scaled codelet applies its factor.
enum class CodeletScale { None, Inputs, Outputs };

// Complex DFT of N = R * W interleaved points (R a multiple of the width W),
// natural order in and out, src == dst allowed.  Point n1 + W*n2 sits in lane
// n1 of vector n2: R-point DFTs run lane by lane, the products with
// e^(-+2 pi i n1 k2 / N) follow, and after W x W transposes W-point DFTs give
// the outputs k2 + R*k1 as whole vectors of consecutive points.
//
// In registers: (re, im)[n2] holds points W*n2 .. W*n2 + W - 1 on entry, and
// on return (re, im)[b*W + k1] holds outputs b*W + R*k1 .. b*W + R*k1 + W - 1.
template <class V, int R, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodeletGridInRegisters(V* re, V* im, float scale) {
    constexpr int W = V::width, N = R * W;
    static_assert(R % W == 0 && N <= 128, "grid codelets cover R >= W and up to 128 points");
    constexpr const CodeletTwiddles<N, R, W>& tw = kCodeletTwiddles<N, R, W>;
    const V vs(scale);
    if constexpr (Scale == CodeletScale::Inputs) {
        for (int n2 = 0; n2 < R; ++n2) {
            re[n2] = re[n2] * vs;
            im[n2] = im[n2] * vs;
        }
    }
    dft<R, Inv>(re, im);
    for (int k2 = 1; k2 < R; ++k2) mulTwiddle<Inv>(re[k2], im[k2], V::load(tw.c[k2]), V::load(tw.s[k2]));
    for (int b = 0; b < R / W; ++b) {
        V* br = re + b * W;
        V* bi = im + b * W;
        V::transpose(br);
        V::transpose(bi);
        dft<W, Inv>(br, bi);
        if constexpr (Scale == CodeletScale::Outputs) {
            for (int k1 = 0; k1 < W; ++k1) {
                br[k1] = br[k1] * vs;
                bi[k1] = bi[k1] * vs;
            }
        }
    }
}

// The same from src to dst (src == dst allowed).
template <class V, int R, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodeletGrid(const float* src, float* dst, float scale) {
    constexpr int W = V::width;
    V re[R], im[R];
    for (int n2 = 0; n2 < R; ++n2) loadComplex(src + 2 * W * n2, re[n2], im[n2]);
    complexCodeletGridInRegisters<V, R, Inv, Scale>(re, im, scale);
    for (int b = 0; b < R / W; ++b)
        for (int k1 = 0; k1 < W; ++k1)
            storeComplex(dst + 2 * (b * W + R * k1), re[b * W + k1], im[b * W + k1]);
}

// ---- packed complex values -----------------------------------------------

// Four complex values in one eight-lane vector, real parts in the low half
// and imaginary parts in the high half: every sum, difference and product of
// the four-lane forms above serves both parts at once, and a rotation swaps
// the halves.  The operations are those of the four-lane forms, value for
// value (a - b taken as a + (-b), which is the same value; only a NaN may
// come out with another sign or payload).
constexpr float kLowHalfSign[8] = {-0.0f, -0.0f, -0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kHighHalfSign[8] = {0.0f, 0.0f, 0.0f, 0.0f, -0.0f, -0.0f, -0.0f, -0.0f};

// twiddleConst<N, K, Inv> of a packed value, for the rotations of dft<8>.
template <int N, int K, bool Inv, class V>
FPS_INLINE V rotatePacked(V x) {
    const V low = V::load(kLowHalfSign), high = V::load(kHighHalfSign);
    if constexpr (4 * K == N) {  // (b, -a) forward, (-b, a) inverse
        return V::swapHalves(x) ^ (Inv ? low : high);
    } else if constexpr (8 * K == N) {  // (a + b, b - a) h forward, (a - b, a + b) h inverse
        return (x + (V::swapHalves(x) ^ (Inv ? low : high))) * V(kCos32[4]);
    } else {
        static_assert(8 * K == 3 * N, "the rotations of the 8-point DFT (K = 1, 2, 3)");
        // forward (b - a) h, (a + b)(-h); inverse (a + b)(-h), (a - b) h
        constexpr float h = kCos32[4];
        alignas(32) static constexpr float fwd[8] = {h, h, h, h, -h, -h, -h, -h};
        alignas(32) static constexpr float inv[8] = {-h, -h, -h, -h, h, h, h, h};
        return (V::swapHalves(x) + (x ^ (Inv ? high : low))) * V::load(Inv ? inv : fwd);
    }
}

// dft<N, Inv> (N = 4, 8) of packed values.
template <int N, bool Inv, class V>
FPS_INLINE void dftPacked(V* x) {
    if constexpr (N == 4) {
        const V s0 = x[0] + x[2], d0 = x[0] - x[2], s1 = x[1] + x[3], d1 = x[1] - x[3];
        x[0] = s0 + s1;
        x[2] = s0 - s1;
        const V t = V::swapHalves(d1) ^ V::load(kHighHalfSign);  // (d1.im, -d1.re)
        x[1] = Inv ? d0 - t : d0 + t;
        x[3] = Inv ? d0 + t : d0 - t;
    } else {
        static_assert(N == 8, "up to eight points");
        V e[4] = {x[0], x[2], x[4], x[6]}, o[4] = {x[1], x[3], x[5], x[7]};
        dftPacked<4, Inv>(e);
        dftPacked<4, Inv>(o);
        o[1] = rotatePacked<8, 1, Inv>(o[1]);
        o[2] = rotatePacked<8, 2, Inv>(o[2]);
        o[3] = rotatePacked<8, 3, Inv>(o[3]);
        for (int k = 0; k < 4; ++k) {
            x[k] = e[k] + o[k];
            x[k + 4] = e[k] - o[k];
        }
    }
}

// The codelet twiddles of complexCodeletGrid<VecF<4>, 8> packed: (c | c) and
// the signed sines the packed product takes, (-s | s) forward, (s | -s)
// inverse.
template <bool Inv>
struct PackedCodeletTwiddles {
    alignas(32) float c[8][8] = {}, s[8][8] = {};
    constexpr PackedCodeletTwiddles() {
        const CodeletTwiddles<32, 8, 4>& tw = kCodeletTwiddles<32, 8, 4>;
        for (int k2 = 0; k2 < 8; ++k2)
            for (int n1 = 0; n1 < 4; ++n1) {
                c[k2][n1] = c[k2][n1 + 4] = tw.c[k2][n1];
                s[k2][n1] = Inv ? tw.s[k2][n1] : -tw.s[k2][n1];
                s[k2][n1 + 4] = Inv ? -tw.s[k2][n1] : tw.s[k2][n1];
            }
    }
};
template <bool Inv>
inline constexpr PackedCodeletTwiddles<Inv> kPackedCodeletTwiddles{};

// complexCodeletGrid<VecF<4>, 8, Inv, Scale> (32 points) on packed values in
// eight-lane vectors V, in registers: x[n] holds points 4n .. 4n + 3 on entry
// and outputs 4b + 8k .. 4b + 8k + 3 in x[4b + k] on return (b < 2, k < 4).
// The same operations, half the instructions.  A product with a twiddle
// (re c - im s, re s + im c forward) is x * (c | c) plus the swapped x times
// the signed sines.
template <class V, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodelet32PackedInRegisters(V* x, float scale) {
    static_assert(V::width == 8, "four complex values per vector");
    static_assert(Scale != CodeletScale::Outputs, "scaled on the inputs");
    constexpr const PackedCodeletTwiddles<Inv>& tw = kPackedCodeletTwiddles<Inv>;
    if constexpr (Scale == CodeletScale::Inputs) {
        const V vs(scale);
        for (int n2 = 0; n2 < 8; ++n2) x[n2] = x[n2] * vs;
    }
    dftPacked<8, Inv>(x);
    for (int k2 = 1; k2 < 8; ++k2) x[k2] = x[k2] * V::load(tw.c[k2]) + V::swapHalves(x[k2]) * V::load(tw.s[k2]);
    V::transposeInHalves(x);
    dftPacked<4, Inv>(x);
    dftPacked<4, Inv>(x + 4);
}

// The same from src to dst (src == dst allowed).
template <class V, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodelet32Packed(const float* src, float* dst, float scale) {
    V x[8];
    for (int n2 = 0; n2 < 8; ++n2) x[n2] = V::loadSplitHalves(src + 8 * n2);
    complexCodelet32PackedInRegisters<V, Inv, Scale>(x, scale);
    for (int b = 0; b < 2; ++b)
        for (int k1 = 0; k1 < 4; ++k1) x[4 * b + k1].storeJoinedHalves(dst + 2 * (4 * b + 8 * k1));
}

// ---- whole transforms ---------------------------------------------------

// log2 of the elements of the blocks that the early stages finish one at a
// time while they stay in the first-level cache.
inline constexpr int kStageBlockLog = 11;

// Column block (positions) of the paired whole-array radix-4 stages, and the
// lowest complex order that pairs them: below, the array stays in the
// second-level cache between the stages and pairing gains nothing measurable.
inline constexpr std::int64_t kPairColumns = 128;
inline constexpr int kPairFromOrder = 18;

// Whether radixStages pairs two such stages at complex order c: from
// kPairFromOrder on, and on eight lanes at complex order 16 too (real order
// 17: the AVX2 forward and inverse, one after the other, measured 0.974-0.989
// of their time in process, the inverse alone 0.99-1.0, the forward 1.0; at
// complex order 17 pairing measured no gain, 0.997).
template <class V>
constexpr bool pairsStages(int c) {
    return c >= kPairFromOrder || (V::width == 8 && c == 16);
}

// Whether two consecutive radix-4 stages below kPairFromOrder run as one
// sweep in registers (radix4PairColumns): sixteen lanes, whose 32 registers
// hold the sixteen values of a column.
template <class V>
inline constexpr bool kRegisterPairs = V::width == 16;

// Whether radixStages runs its whole-array stages (but the last) in blocks
// of kColumnBlock positions across the groups: positions c0 .. c0 + 511 of
// every group, then the next 512, so each 12 KB of a radix-4 stage's
// twiddles is read once into the first-level cache and serves all groups,
// where group after group read the whole block of twiddles again (48 KB x
// 16 groups for the span-2^13 stage, 192 KB x 4 for the span-2^15 one at
// complex order 17).  The same operations on the same values.  Eight lanes
// at complex order 17 (the AVX2 real order-18 forward): in-process A/B,
// forward 0.975-0.977; with 256 positions 0.95-0.98, with 64 1.02-1.03.
inline constexpr std::int64_t kColumnBlock = 512;
template <class V>
constexpr bool columnBlocksAcrossGroups(int c) {
    return V::width == 8 && c == 17;
}

// A twiddle stage of a complex FFT: radix, log2 of its span, twiddle block.
struct RadixStage {
    int radix, logv;
    const float* tw;
};

// The twiddle stages of order c after a first pass of span 2^first, in the
// order they run, with their blocks of the layout; returns their count.
template <class V, class Schedule>
int radixStageList(int c, int first, const float* layout, RadixStage* stages) {
    int count = 0;
    Schedule::forEach(c, V::width, [&](int R, int logv) {
        const float* block = layout;
        if (logv > first || Schedule::layoutHoldsFirstPass) layout += 2 * (R - 1) * ((std::int64_t(1) << logv) / R);
        if (logv > first) stages[count++] = RadixStage{R, logv, block};
    });
    return count;
}

// How many of the stages radixStages runs block by block (blocks of
// 2^kStageBlockLog values): those whose span fits a block, when the order
// exceeds it.
inline int blockedStageCount(int c, const RadixStage* stages, int count) {
    int blocked = 0;
    if (c > kStageBlockLog)
        while (blocked < count && stages[blocked].logv <= kStageBlockLog) ++blocked;
    return blocked;
}

// Whether the block-by-block stages are the radix-4 ones of spans 64, 256
// and 1024 (the eight-lane kernel of complex order 16: the AVX2 real
// order-17 transforms), which the static lists of complex order 12 run with
// the spans as constants and the last two in one sweep in registers
// (kStaticPairAt); radixBlockStages runs them so too, and the folded
// inverse's blocks of twice 2^kStageBlockLog values
// (kGatherJoinsNextStageOrder) the first two in one sweep in each half and
// the third with the stage of span 4096 over the block.  The same
// operations on the same values.  Callgrind per transform: forward -5 %,
// inverse -7.5 % (instructions); in-process A/B of the real order-17
// transforms against the stages one by one: forward 0.95-0.97, inverse
// 0.93-0.97, pair 0.94-0.965.
inline bool blockStagesOf64To1024(const RadixStage* stages, int blocked) {
    return blocked == 3 && stages[0].radix == 4 && stages[0].logv == 6 && stages[1].radix == 4 &&
           stages[1].logv == 8 && stages[2].radix == 4 && stages[2].logv == 10;
}

// Whether the block-by-block stages are the radix-8 one of span 128 and the
// radix-4 ones of spans 512 and 2048 (the eight-lane kernel of complex order
// 17: the AVX2 real order-18 forward), which the static lists of complex
// order 13 run with the spans as constants and the last two in one sweep in
// registers (kStaticPairAt); radixBlockStages runs them so too.  The same
// operations on the same values.
inline bool blockStagesOf128To2048(const RadixStage* stages, int blocked) {
    return blocked == 3 && stages[0].radix == 8 && stages[0].logv == 7 && stages[1].radix == 4 &&
           stages[1].logv == 9 && stages[2].radix == 4 && stages[2].logv == 11;
}

// The block-by-block part of radixStages on one block: the span-16 stage
// (eight lanes, unless done), then stages 0 .. blocked-1.
template <class V, bool Inv, class Schedule>
FPS_INLINE void radixBlockStages(float* block, const RadixStage* stages, int blocked, bool span16Done) {
    const std::int64_t S = std::int64_t(1) << kStageBlockLog;
    constexpr bool inPlace = V::width == 16;  // as in radixStages
    if constexpr (kRadix2Front<V, Schedule>)
        if (!span16Done) radix2Span16<V, Inv>(block, S);
    if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
        // the spans as constants, the last two stages in one sweep in
        // registers (see blockStagesOf64To1024)
        if (blockStagesOf64To1024(stages, blocked)) {
            radixColumns<V, 4, Inv, false, false, inPlace>(block, block, std::integral_constant<std::int64_t, 16>{},
                                                           S / 64, stages[0].tw, 0, 16);
            radix4PairColumns<V, Inv, false>(block, block, std::integral_constant<std::int64_t, 64>{}, S / 1024,
                                             stages[1].tw, stages[2].tw);
            return;
        }
        if (blockStagesOf128To2048(stages, blocked)) {
            radixColumns<V, 8, Inv, false, false, inPlace>(block, block, std::integral_constant<std::int64_t, 16>{},
                                                           S / 128, stages[0].tw, 0, 16);
            radix4PairColumns<V, Inv, false>(block, block, std::integral_constant<std::int64_t, 128>{}, S / 2048,
                                             stages[1].tw, stages[2].tw);
            return;
        }
    }
    for (int i = 0; i < blocked; ++i) {
        const RadixStage& st = stages[i];
        const std::int64_t v = std::int64_t(1) << st.logv, h = v / st.radix;
        if (st.radix == 4)
            radixColumns<V, 4, Inv, false, false, inPlace>(block, block, h, S / v, st.tw, 0, h);
        else
            radix8ColumnsInPlace<V, Inv, inPlace>(block, h, S / v, st.tw, 0, h);
    }
}

// The last stage of radixStages as its own kernel: none (radixColumns writes
// it), or a callable last(in, out, h, tw) that takes over a last stage of
// radix 4 (span 4h, one group: the whole array) without scale, e.g. joined to
// the pass that follows it; the caller makes sure the stage is such a one.
struct NoJoinedLast {};

// Runs the twiddle stages of a complex FFT of order c after a first pass of
// span 2^first, in place on split blocks; the last stage writes to `out`
// (interleaved when Interleave) and multiplies by `scale` when doScale, or is
// last's kernel (see NoJoinedLast).
// Stages whose span fits a cache block run block after block (each block
// through all of them), the others over the whole array; two consecutive
// radix-4 ones run in one sweep, column block by column block from complex
// order kPairFromOrder on (see pairsStages), and below it in registers where
// kRegisterPairs.
// blocksDone: the block-by-block stages have run (radixBlockStages), and
// the doneAfterBlocks stages after them.
template <class V, bool Inv, bool Interleave, class Schedule = SseSchedule, class Last = NoJoinedLast>
void radixStages(float* scratch, float* out, int c, int first, const float* layout, bool doScale,
                 float scale, bool span16Done = false, bool blocksDone = false, const Last& last = Last{},
                 int doneAfterBlocks = 0) {
    constexpr bool joinsLast = !std::is_same_v<Last, NoJoinedLast>;
    const std::int64_t M = std::int64_t(1) << c;
    RadixStage stages[16];
    const int count = radixStageList<V, Schedule>(c, first, layout, stages);
    // In place, the sixteen-lane stages share the load and store addresses
    // (GCC otherwise keeps two sets of row pointers and spills them); the
    // narrower ones measured no faster that way and keep theirs.
    constexpr bool inPlace = V::width == 16;
    // Positions from..to-1 of every group of stage st over `elements` values
    // from base; the last stage writes to the same positions of `dst`.
    auto columns = [&](const RadixStage& st, float* base, float* dst, std::int64_t elements, bool last,
                       std::int64_t from, std::int64_t to) {
        const std::int64_t v = std::int64_t(1) << st.logv;
        const std::int64_t h = v / st.radix, groups = elements / v;
        if (!last) {
            if (st.radix == 4)
                radixColumns<V, 4, Inv, false, false, inPlace>(base, base, h, groups, st.tw, from, to);
            else
                radix8ColumnsInPlace<V, Inv, inPlace>(base, h, groups, st.tw, from, to);
        } else if (doScale) {
            if (st.radix == 4)
                radixColumns<V, 4, Inv, Interleave, true>(base, dst, h, groups, st.tw, from, to, scale);
            else
                radixColumns<V, 8, Inv, Interleave, true>(base, dst, h, groups, st.tw, from, to, scale);
        } else {
            if (st.radix == 4)
                radixColumns<V, 4, Inv, Interleave>(base, dst, h, groups, st.tw, from, to);
            else
                radixColumns<V, 8, Inv, Interleave>(base, dst, h, groups, st.tw, from, to);
        }
    };
    auto run = [&](const RadixStage& st, float* base, std::int64_t elements, bool last) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix;
        const std::int64_t v = std::int64_t(1) << st.logv;
        if (columnBlocksAcrossGroups<V>(c) && !last && elements > v && h > kColumnBlock) {
            for (std::int64_t c0 = 0; c0 < h; c0 += kColumnBlock)
                for (std::int64_t g = 0; g < elements; g += v)
                    columns(st, base + 2 * g, out, v, false, c0, c0 + kColumnBlock);
            return;
        }
        columns(st, base, out, elements, last, 0, h);
    };
    // Two radix-4 stages of spans v and 4v over the whole array, column block
    // by column block: for every group of the second stage, positions
    // c0..c0+B-1 of its four sub-groups through the first stage, then the
    // positions these outputs feed in the second (one sweep of the array
    // instead of two).
    // The last stage of a pair over the whole array of complex order 16 (the
    // eight-lane real order-17 inverse) takes the twiddles of its second
    // half's columns from the first half's (radix4MirrorTwiddleColumns), as
    // the forward's joined last stage there does (FwdPostPassLast): the
    // pair's arrays and tables then fit the second-level cache with 192 KB
    // to spare.
    const bool mirrorLast = V::width == 8 && c == 16;
    auto mirrorColumns = [&](const RadixStage& st, const float* base, float* dst, std::int64_t from,
                             std::int64_t to) {
        if constexpr (V::width == 8) {
            const std::int64_t h = (std::int64_t(1) << st.logv) / 4;
            if (doScale)
                radix4MirrorTwiddleColumns<V, Inv, Interleave, true>(base, dst, h, st.tw, from, to, scale);
            else
                radix4MirrorTwiddleColumns<V, Inv, Interleave>(base, dst, h, st.tw, from, to);
        }
    };
    auto runPair = [&](const RadixStage& a, const RadixStage& b, bool last) {
        const std::int64_t va = std::int64_t(1) << a.logv, ha = va / 4;
        const std::int64_t B = ha < kPairColumns ? ha : kPairColumns;
        for (std::int64_t g = 0; g < M; g += 4 * va) {
            float* base = scratch + 2 * g;
            float* dst = out + 2 * g;
            for (std::int64_t c0 = 0; c0 < ha; c0 += B) {
                for (int j = 0; j < 4; ++j) columns(a, base + 2 * j * va, nullptr, va, false, c0, c0 + B);
                for (int q = 0; q < 4; ++q) {
                    const std::int64_t from = c0 + q * ha;
                    if (mirrorLast && last && from >= 2 * ha)
                        mirrorColumns(b, base, dst, from, from + B);
                    else
                        columns(b, base, dst, 4 * va, last, from, from + B);
                }
            }
        }
    };
    const int blocked = blockedStageCount(c, stages, count);
    if (blocksDone) {
    } else if (blocked > 0) {
        const std::int64_t S = std::int64_t(1) << kStageBlockLog;
        for (std::int64_t b = 0; b < M; b += S) radixBlockStages<V, Inv, Schedule>(scratch + 2 * b, stages, blocked, span16Done);
    } else if constexpr (kRadix2Front<V, Schedule>) {
        if (!span16Done) radix2Span16<V, Inv>(scratch, M);
    }
    for (int i = blocked + doneAfterBlocks; i < count; ++i) {
        // A joined last stage runs alone (its first radix-4 partner then runs
        // in place by itself).
        const bool pair = i + 1 < count && stages[i].radix == 4 && stages[i + 1].radix == 4 &&
                          stages[i + 1].logv == stages[i].logv + 2 && !(joinsLast && i + 1 == count - 1);
        if (pair && pairsStages<V>(c)) {
            runPair(stages[i], stages[i + 1], i + 1 == count - 1);
            ++i;
        } else if (pair && kRegisterPairs<V>) {
            const std::int64_t ha = (std::int64_t(1) << stages[i].logv) / 4, groups = M / (16 * ha);
            const float *ta = stages[i].tw, *tb = stages[i + 1].tw;
            if (i + 1 < count - 1)
                radix4PairColumnsAt<V, Inv, false>(scratch, scratch, ha, groups, ta, tb);
            else if (doScale)
                radix4PairColumnsAt<V, Inv, Interleave, true>(scratch, out, ha, groups, ta, tb, scale);
            else
                radix4PairColumnsAt<V, Inv, Interleave>(scratch, out, ha, groups, ta, tb);
            ++i;
        } else {
            if constexpr (joinsLast) {
                if (i == count - 1) {
                    last(scratch, out, (std::int64_t(1) << stages[i].logv) / 4, stages[i].tw);
                    continue;
                }
            }
            run(stages[i], scratch, M, i == count - 1);
        }
    }
}

// The twiddle stages of complex order C after the wide schedule's first pass
// (span 16), known at compile time: radix, log2 span and offset in the
// layout of each, and how many of them run block by block (as radixStages
// lists them).
template <class V, int C>
struct StaticStageList {
    struct List {
        int count = 0, blocked = 0;
        int radix[16] = {}, logv[16] = {};
        std::int64_t offset[16] = {};
    };
    static constexpr List make() {
        List l{};
        std::int64_t offset = 0;
        const int first = WideSchedule::firstPass(C, V::width);
        WideSchedule::forEach(C, V::width, [&](int R, int logv) {
            const std::int64_t block = offset;
            offset += 2 * (R - 1) * ((std::int64_t(1) << logv) / R);
            if (logv > first) {
                l.radix[l.count] = R;
                l.logv[l.count] = logv;
                l.offset[l.count] = block;
                ++l.count;
            }
        });
        if (C > kStageBlockLog)
            while (l.blocked < l.count && l.logv[l.blocked] <= kStageBlockLog) ++l.blocked;
        return l;
    }
    static constexpr List list = make();
};

// Whether the first two stages of StaticStageList<V, C> after the gather
// (radixStagesStaticAfterGather) run in one sweep too, group by group of
// the second one's span right after the span-16 stage of the group.  Eight
// lanes at complex order 14 (spans 64 and 256, then kStaticPairAt's pair of
// spans 1024 and 4096): in-process A/B of the real order-15 transforms
// against the single first stage, forward 0.982-0.984, inverse 0.971-0.977,
// pair 0.979-0.991.
template <class V, int C>
inline constexpr bool kStaticFrontPair = V::width == 8 && C == 14;

// The stage of StaticStageList<V, C> that runs in one sweep with the next
// (radix4PairColumns), or -1.  Eight lanes at complex order 12 (the real
// order-13 transforms): the block-by-block radix-4 stages of spans 256 and
// 1024, in place in each 16 KB block.  Sixteen values do not fit sixteen
// registers and the pair spills about a third of them, but it still saves
// a load and a store of most values: in-process A/B of the whole real
// order-13 forward 0.975, inverse 0.984, pair 0.987.  Pairing the spans 64
// and 256 instead measured 0.995 (the span-64 stage's columns hold few
// positions per group).  At complex order 13 (real order 14, after the
// plain eight-point gather) the blocked stages of spans 512 and 2048 pair
// the same way: forward 0.98, inverse 0.98-0.99, pair 0.985-0.99; at
// complex order 15 (real order 16) those of spans 512 and 2048 too: pair
// 0.98-0.99.  At complex order 14 (real order 15) the last stage of the
// blocks, span 1024, pairs with the whole-array stage of span 4096 after
// it, group by group of 4096 values (32 KB, two blocks;
// radixStagesStaticAfterGather): pair 0.97-0.99.  The
// same pairing at complex order 15 (spans 2048 and 8192 over 64 KB groups)
// measured 1.08-1.11: its sixteen rows, 4 KB apart, share one set of the
// first-level cache.  The inverse of complex order 12 pairs its spans 64
// and 256 instead, see kStaticPairLastAt.
template <class V, int C, bool Inv = false>
inline constexpr int kStaticPairAt = (V::width == 8 && C == 12 && Inv)                     ? 0
                                     : (V::width == 8 && (C == 12 || C == 13 || C == 15)) ? 1
                                     : (V::width == 8 && C == 14)                         ? 2
                                                                                          : -1;

// The stage of StaticStageList<V, C> that runs in one sweep with the last
// one (radix4PairColumns writing the last stage's outputs to out,
// interleaved when Interleave, scaled when doScale), or -1; only where no
// kernel is joined to the last stage (the inverse and the complex kernel).
// Eight lanes at complex order 11 (the real order-12 transforms): the
// stages of spans 512 and 2048 over the whole 16 KB array.  In-process A/B:
// real order-12 inverse 0.98-0.986, in place 0.96-0.967, pair 0.995;
// complex order 11 forward 0.96-0.977, inverse 0.96-0.967.  A scale that
// is a power of two goes into the pair's first stage (ScaleFirst): ~400
// instructions fewer per real order-12 inverse (1.8 %); in-process A/B
// inverse 0.975-0.99, pair 0.984-0.989.  The inverse of complex order 12
// (real order 13) runs its four radix-4 stages as two pairs: spans 64 and
// 256 in each 16 KB block (kStaticPairAt), then spans 1024 and 4096 over the
// whole 64 KB array, the scale in the first of them where it is a power of
// two: ~2.6K instructions fewer per real order-13 inverse (5 %); in-process
// A/B inverse 0.968-0.982, pair 0.986-0.994 (a same-code control
// 0.998-1.012).  Stages in such a last pair run after the blocks, never in
// them (radixStagesStatic).
template <class V, int C, bool Inv = false>
inline constexpr int kStaticPairLastAt = (V::width == 8 && C == 11)          ? 1
                                         : (V::width == 8 && C == 12 && Inv) ? 2
                                                                             : -1;

// Stages I .. End-1 of that list over `elements` values from base, as
// radixStages runs them (the last one of the list to out, interleaved when
// Interleave, scaled when doScale).  PairLanes: the blocks in pairLane order
// (pairLaneBlocks), for the interleaving stores and last's kernel.
// PrefetchLines, next: a pair of stages in blocks (kStaticPairAt) fetches
// the lines from next on as it goes (radix4PairColumns).
template <class V, bool Inv, int C, int I, int End, bool Interleave = true, class Last = NoJoinedLast,
          bool PairLanes = false, int PrefetchLines = 0>
FPS_INLINE void staticStages(float* base, float* out, std::int64_t elements, const float* layout, bool doScale,
                             float scale, const Last& last = Last{}, const float* next = nullptr) {
    if constexpr (I < End) {
        constexpr auto& l = StaticStageList<V, C>::list;
        constexpr int R = l.radix[I];
        constexpr std::int64_t v = std::int64_t(1) << l.logv[I], h = v / R;
        constexpr bool inPlace = V::width == 16;
        const std::int64_t groups = elements / v;
        const float* tw = layout + l.offset[I];
        // The span as a constant: a column's rows are one pointer plus constant offsets.
        using Span = std::integral_constant<std::int64_t, h>;
        constexpr Span span{};
        // blocks in pairLane order stored interleaved (storeComplexFrom)
        constexpr bool pairStores = PairLanes && Interleave;
        constexpr bool pair = (I == kStaticPairAt<V, C, Inv> || (I == 0 && kStaticFrontPair<V, C>)) &&
                              I + 1 < End && I + 2 < l.count;
        constexpr bool pairLast = I == kStaticPairLastAt<V, C, Inv> && I + 2 == End && End == l.count &&
                                  std::is_same_v<Last, NoJoinedLast>;
        if constexpr (pair || pairLast) {
            static_assert(R == 4 && l.radix[I + 1] == 4 && l.logv[I + 1] == l.logv[I] + 2, "two radix-4 stages");
            const float* twB = layout + l.offset[I + 1];
            const std::int64_t pairGroups = elements / (16 * h);
            if constexpr (pair)
                radix4PairColumns<V, Inv, false, false, Span, false, false, PrefetchLines>(base, base, span,
                                                                                           pairGroups, tw, twB, 1.0f,
                                                                                           next);
            else if (doScale && powerOfTwoScale(scale))
                radix4PairColumns<V, Inv, Interleave, true, Span, pairStores, true>(base, out, span, pairGroups, tw,
                                                                                    twB, scale);
            else if (doScale)
                radix4PairColumns<V, Inv, Interleave, true, Span, pairStores>(base, out, span, pairGroups, tw, twB,
                                                                              scale);
            else
                radix4PairColumns<V, Inv, Interleave, false, Span, pairStores>(base, out, span, pairGroups, tw, twB);
        } else if constexpr (I + 1 < l.count)
            radixColumns<V, R, Inv, false, false, inPlace>(base, base, span, groups, tw, 0, h);
        else if constexpr (!std::is_same_v<Last, NoJoinedLast>) {
            static_assert(R == 4, "a joined last stage is a radix-4 one");
            last.template operator()<PairLanes>(base, out, span, tw);
        } else if (doScale)
            radixColumns<V, R, Inv, Interleave, true, false, Span, pairStores>(base, out, span, groups, tw, 0, h,
                                                                               scale);
        else
            radixColumns<V, R, Inv, Interleave, false, false, Span, pairStores>(base, out, span, groups, tw, 0, h);
        staticStages<V, Inv, C, I + (pair || pairLast ? 2 : 1), End, Interleave, Last, PairLanes, PrefetchLines>(
            base, out, elements, layout, doScale, scale, last, next);
    }
}

// radixStages after the wide first pass with the span-16 stage done
// (orders up to kSpan16FoldMaxOrder), its stage list fixed at compile time:
// the same stages in the same order, without building the list, choosing
// each stage's kernel or checking for pairs at run time, which costs a good
// part of a small order's time.  Eight lanes (the pairs of whole-array
// stages start above these orders; kStaticPairAt pairs block stages,
// kStaticPairLastAt the last two).  Interleave as for
// radixStages.  PrefetchLines: the pair of stages in each block fetches
// lines of the block after it (of `after` after the last block, unless
// null) as it goes.
template <class V, bool Inv, int C, bool Interleave = true, class Last = NoJoinedLast, bool PairLanes = false,
          int PrefetchLines = 0>
void radixStagesStatic(float* scratch, float* out, const float* layout, bool doScale, float scale,
                       const Last& last = Last{}, const float* after = nullptr) {
    static_assert(!kRegisterPairs<V> && C < kPairFromOrder, "no paired stages");
    constexpr auto& l = StaticStageList<V, C>::list;
    constexpr std::int64_t M = std::int64_t(1) << C;
    constexpr int lastPair = std::is_same_v<Last, NoJoinedLast> ? kStaticPairLastAt<V, C, Inv> : -1;
    constexpr int blocked = lastPair >= 0 ? std::min(l.blocked, lastPair) : l.blocked;
    if constexpr (blocked > 0) {
        constexpr std::int64_t S = std::int64_t(1) << kStageBlockLog;
        for (std::int64_t b = 0; b < M; b += S)
            staticStages<V, Inv, C, 0, blocked, true, NoJoinedLast, false, PrefetchLines>(
                scratch + 2 * b, nullptr, S, layout, false, scale, NoJoinedLast{},
                b + S < M ? scratch + 2 * (b + S) : after);
    }
    staticStages<V, Inv, C, blocked, l.count, Interleave, Last, PairLanes>(scratch, out, M, layout, doScale, scale,
                                                                          last);
}

// radixStages after a first pass that did the span-16 stage, through
// radixStagesStatic where it covers the order; the last stage interleaves
// when Interleave, or is last's kernel (see NoJoinedLast; from the static
// lists at complex orders 11 and 12, whose last stages are radix-4 ones).
// PairLanes: the blocks in pairLane order (pairLaneBlocks: complex orders 7
// to 12, the static lists).
template <class V, bool Inv, class Schedule, bool Interleave = true, class Last = NoJoinedLast,
          bool PairLanes = false>
FPS_INLINE void radixStagesAfterSpan16(float* scratch, float* out, int c, const float* layout, bool doScale,
                                       float scale, const Last& last = Last{}) {
    if constexpr (!std::is_same_v<Last, NoJoinedLast>) {
        if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
            if (c == 11) {
                radixStagesStatic<V, Inv, 11, Interleave, Last, PairLanes>(scratch, out, layout, doScale, scale,
                                                                           last);
                return;
            }
            if (c == 12) {
                radixStagesStatic<V, Inv, 12, Interleave, Last, PairLanes>(scratch, out, layout, doScale, scale,
                                                                           last);
                return;
            }
        }
    } else if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
        static_assert(kSpan16FoldMaxOrder <= 12, "static stage lists for complex orders 7 to 12");
        using N = NoJoinedLast;
        switch (c) {
            case 7:
                radixStagesStatic<V, Inv, 7, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            case 8:
                radixStagesStatic<V, Inv, 8, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            case 9:
                radixStagesStatic<V, Inv, 9, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            case 10:
                radixStagesStatic<V, Inv, 10, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            case 11:
                radixStagesStatic<V, Inv, 11, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            case 12:
                radixStagesStatic<V, Inv, 12, Interleave, N, PairLanes>(scratch, out, layout, doScale, scale);
                return;
            default: break;
        }
    }
    radixStages<V, Inv, Interleave, Schedule>(scratch, out, c, Schedule::firstPass(c, V::width), layout, doScale,
                                              scale, true, false, last);
}

// From this complex order on, the eight-lane radix kernel runs the stages
// of each block of 2^kStageBlockLog values as soon as its first pass has
// filled it (firstPassGatherInBlocks), instead of a gather over the whole
// array and a sweep of the blocks after it: the blocks no longer make a
// round trip through the outer caches between the two.  Below, the array
// stays in the second-level cache and the plain gather, whose reads are
// sequential, measured as fast.
inline constexpr int kGatherInBlocksFromOrder = 16;

// From this complex order on, the blocked gather's steps do the span-16
// stage (gatherRowsStepSpan16) instead of a sweep of each block before its
// other stages.  In-process A/B of the AVX2 pair: real order 18 0.96-0.98,
// 19 0.98-1.0.  Rows with mirrors (the folded inverse, which loads twice the
// lines per row) from complex order 17 on: at 16 the joined steps measured
// 1.0-1.02 (there the arrays stay in the second-level cache and the block's
// sweep in the first-level one costs less than the joined steps' extra
// register traffic); plain rows from 16 on, since the even segments wait in
// a buffer of their own (AVX2 forward of real order 17 0.95-0.97), and from
// 13 on (the complex orders of the plain gather, cfftOrder6to17: the forward
// of AVX2 real order 14 0.92-0.95, 15 0.92-0.96, 16 0.89-0.93; with the
// inverse's rows with mirrors there the inverse measured 1.02-1.10).
inline constexpr int kGatherSpan16FromOrder = 17;
inline constexpr int kGatherSpan16PlainFromOrder = 13;

// At this complex order the blocked gather over rows with mirrors (the
// folded inverse) fills blocks of twice 2^kStageBlockLog values (32 KB,
// which the first-level cache holds) and runs the next stage, the radix-4
// one of span 2^(kStageBlockLog + 1), on each block after the blocked stages
// of its two halves: one pass over the whole array less.  In-process A/B of
// the AVX2 inverse of real order 17: 0.97-0.98.  The forward measured no
// better (0.95-1.07, between processes), the in-place inverse (plain rows
// into the work area) 1.07-1.12, and at complex order 17 (blocks of 64 KB
// for the span-2^13 stage) the pair 1.07-1.09.
inline constexpr int kGatherJoinsNextStageOrder = 16;

// The complex order at which firstPassGatherBlockStages runs the forward's
// blocked gather (plain rows, the span-16 stage joined) with the length M a
// constant (the AVX2 real order-17 forward): the row stride M/8 and the
// eight segments' offsets rev(j) M/64 are then constant displacements from
// one row pointer and one segment pointer, where with M at run time each
// step formed them from registers.  The same steps on the same values.
// Callgrind per real order-17 forward: the gather with its blocks' stages
// 253K -> 246K instructions.
inline constexpr int kGatherConstantOrder = 16;

// The eight-point gather pass of the eight-lane radix kernel of order c and
// the block-by-block stages after it, block by block (radixStages then runs
// the rest with blocksDone, from the stage after those); returns how many
// stages after the block-by-block ones it ran (see
// kGatherJoinsNextStageOrder).
template <class V, bool Inv, class Schedule, class Rows>
int firstPassGatherBlockStages(const Rows& rows, float* scratch, int c, const float* layout,
                               const std::int32_t* bitrev) {
    static_assert(kRadix2Front<V, Schedule>, "the eight-point gather and the span-16 stage");
    RadixStage stages[16];
    const int count = radixStageList<V, Schedule>(c, Schedule::firstPass(c, V::width), layout, stages);
    const int blocked = blockedStageCount(c, stages, count);
    const bool joinsNext = kMirrorRows<Rows> && c == kGatherJoinsNextStageOrder && blocked < count - 1 &&
                           stages[blocked].radix == 4 && stages[blocked].logv == kStageBlockLog + 1;
    const int blockLog = joinsNext ? kStageBlockLog + 1 : kStageBlockLog;
    // the stages of block b (of 2^blockLog values); Span16: the gather did
    // the span-16 stage
    const bool pairsJoined = joinsNext && blockStagesOf64To1024(stages, blocked);
    const auto blockStages = [&]<bool Span16>(std::int64_t b, std::bool_constant<Span16>) {
        float* const block = scratch + (b << (blockLog + 1));
        if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
            // spans 64 and 256 in each half, then 1024 and 4096 over the
            // block, each two in one sweep in registers
            if (pairsJoined) {
                const std::int64_t S = std::int64_t(1) << kStageBlockLog;
                for (int half = 0; half < 2; ++half) {
                    float* const hb = block + (std::int64_t(half) << (kStageBlockLog + 1));
                    if constexpr (!Span16) radix2Span16<V, Inv>(hb, S);
                    radix4PairColumns<V, Inv, false>(hb, hb, std::integral_constant<std::int64_t, 16>{}, S / 256,
                                                     stages[0].tw, stages[1].tw);
                }
                radix4PairColumns<V, Inv, false>(block, block, std::integral_constant<std::int64_t, 256>{}, 1,
                                                 stages[2].tw, stages[3].tw);
                return;
            }
        }
        for (int half = 0; half < (joinsNext ? 2 : 1); ++half)
            radixBlockStages<V, Inv, Schedule>(block + (std::int64_t(half) << (kStageBlockLog + 1)), stages, blocked,
                                               Span16);
        if (joinsNext) {
            // as radixStages runs the stage over the whole array
            const std::int64_t h = std::int64_t(1) << (kStageBlockLog - 1);
            radixColumns<V, 4, Inv, false, false, V::width == 16>(block, block, h, 1, stages[blocked].tw, 0, h);
        }
    };
    const auto gather = [&]<bool Span16>(std::bool_constant<Span16> span16) {
        // The forward's plain rows: the length a constant at
        // kGatherConstantOrder.
        if constexpr (Span16 && !kMirrorRows<Rows> && !Inv) {
            if (c == kGatherConstantOrder) {
                firstPassGatherInBlocks<V, 8, Inv, Span16>(
                    rows, scratch, std::integral_constant<std::int64_t, (std::int64_t(1) << kGatherConstantOrder)>{},
                    bitrev, blockLog, [&](std::int64_t b) { blockStages(b, span16); });
                return;
            }
        }
        firstPassGatherInBlocks<V, 8, Inv, Span16>(rows, scratch, std::int64_t(1) << c, bitrev, blockLog,
                                                   [&](std::int64_t b) { blockStages(b, span16); });
    };
    if constexpr (kSharedMirrors<Rows>) {
        if (c < kGatherSpan16FromOrder) {
            // Rows that share their mirrors (the folded inverse over tables
            // in blocks): the gather over the whole array, each bin pair's
            // pre-pass step once, then the blocks' stages.  The steps of
            // group t need the mirrors of group groups - 1 - t, and a
            // group's blocks fill only when its last step has run, so the
            // groups gave the blocks' stages nothing the second-level cache
            // does not (the AVX2 inverse of real order 17: two groups of
            // 256 KB).  In-process A/B there: inverse 0.875-0.94, pair
            // 0.965-0.99.
            gatherRowsSharedMirrors<V, Inv>(rows, scratch, std::int64_t(1) << c, bitrev);
            for (std::int64_t b = 0; b < (std::int64_t(1) << (c - blockLog)); ++b) blockStages(b, std::false_type{});
            return joinsNext ? 1 : 0;
        }
    }
    if (c >= (kMirrorRows<Rows> ? kGatherSpan16FromOrder : kGatherSpan16PlainFromOrder))
        gather(std::true_type{});
    else
        gather(std::false_type{});
    return joinsNext ? 1 : 0;
}

// radixStages after the eight-point gather of the eight-lane kernel at
// complex orders 13 to 15 (the span-16 stage not done), its stage list fixed
// at compile time as in radixStagesStatic: block by block the span-16 stage
// (group by group with the first stage) and the stages that fit a block, then
// the whole-array ones (none paired at these orders; the one before the last
// group by group after its blocks), the last one last's kernel where one is
// joined (see NoJoinedLast).  The same stages in the same order as radixStages, each
// span a constant, so a column's rows are one pointer plus constant offsets.
template <class V, bool Inv, int C, bool Interleave, class Last, bool Span16Done = false>
void radixStagesStaticAfterGather(float* scratch, float* out, const float* layout, bool doScale, float scale,
                                  const Last& last) {
    static_assert(kRadix2Front<V, WideSchedule> && C > kStageBlockLog && C < kPairFromOrder,
                  "eight lanes, blocked stages, no paired ones");
    constexpr auto& l = StaticStageList<V, C>::list;
    constexpr std::int64_t M = std::int64_t(1) << C, S = std::int64_t(1) << kStageBlockLog;
    // Span16Done: the gather did the span-16 stage (gatherRowsStepSpan16).
    // Otherwise the span-16 sweep runs group by group of the first blocked stage (of
    // the second where kStaticFrontPair), each group's stage (or pair) right
    // after it: the sweep's reads of the block from the
    // second-level cache (where the gather left it) then overlap with that
    // stage's arithmetic instead of running as a pass of their own.  Every
    // value goes through the same operations in the same order.
    static_assert(l.blocked > 0, "a stage that fits a block");
    constexpr int front = kStaticFrontPair<V, C> ? 2 : 1;
    constexpr std::int64_t K = std::int64_t(1) << l.logv[front - 1];
    constexpr bool groupPair = kStaticPairAt<V, C, Inv> == l.blocked - 1 && l.blocked + 1 < l.count;
    constexpr int inBlocks = groupPair ? l.blocked - 1 : l.blocked;
    const auto blocks = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t b = from; b < to; b += S) {
            if constexpr (Span16Done) {
                // one call over the block, whose groups it runs in the same
                // order (the calls per group cost ~30 instructions each)
                staticStages<V, Inv, C, 0, front>(scratch + 2 * b, nullptr, S, layout, false, scale);
            } else {
                for (std::int64_t k = b; k < b + S; k += K) {
                    radix2Span16<V, Inv>(scratch + 2 * k, K);
                    staticStages<V, Inv, C, 0, front>(scratch + 2 * k, nullptr, K, layout, false, scale);
                }
            }
            staticStages<V, Inv, C, front, inBlocks>(scratch + 2 * b, nullptr, S, layout, false, scale);
        }
    };
    static_assert(std::is_same_v<Last, NoJoinedLast> || l.count - 1 >= l.blocked,
                  "a joined last stage is a whole-array one");
    // A whole-array stage before the last one (4@12 at complex order 14, 4@13
    // at 15) runs group by group right after the blocks of its group: a
    // group (two or four blocks) is then partly still in the first-level
    // cache, where a sweep over the whole array after all blocks reads it
    // from the second-level one.  Where kStaticPairAt names the blocks' last
    // stage (groupPair), that stage runs with it, group by group, in one
    // sweep in registers.  The same operations on every value.
    if constexpr (l.blocked + 1 < l.count) {
        constexpr std::int64_t G = std::int64_t(1) << l.logv[l.blocked];
        for (std::int64_t g = 0; g < M; g += G) {
            blocks(g, g + G);
            staticStages<V, Inv, C, inBlocks, l.blocked + 1>(scratch + 2 * g, nullptr, G, layout, false, scale);
        }
        staticStages<V, Inv, C, l.blocked + 1, l.count, Interleave, Last>(scratch, out, M, layout, doScale, scale,
                                                                          last);
    } else {
        blocks(0, M);
        staticStages<V, Inv, C, l.blocked, l.count, Interleave, Last>(scratch, out, M, layout, doScale, scale, last);
    }
}

// radixStages after the wide schedule's first pass without the span-16
// stage (with it where Span16Done), through radixStagesStaticAfterGather at
// the orders of the plain eight-point gather (complex 13 to 15).  In-process
// A/B of the AVX2 forward (with the joined last stage) against the dynamic
// list: order 14 0.975, orders 15 and 16 0.99-1.0; the inverse 0.99-1.01.
template <class V, bool Inv, bool Interleave, class Schedule, class Last = NoJoinedLast, bool Span16Done = false>
FPS_INLINE void radixStagesAfterGather(float* scratch, float* out, int c, const float* layout, bool doScale,
                                       float scale, const Last& last = Last{}) {
    if constexpr (kRadix2Front<V, Schedule>) {
        static_assert(kSpan16FoldMaxOrder == 12 && kGatherInBlocksFromOrder == 16, "the plain gather's orders");
        switch (c) {
            case 13:
                radixStagesStaticAfterGather<V, Inv, 13, Interleave, Last, Span16Done>(scratch, out, layout, doScale,
                                                                                       scale, last);
                return;
            case 14:
                radixStagesStaticAfterGather<V, Inv, 14, Interleave, Last, Span16Done>(scratch, out, layout, doScale,
                                                                                       scale, last);
                return;
            case 15:
                radixStagesStaticAfterGather<V, Inv, 15, Interleave, Last, Span16Done>(scratch, out, layout, doScale,
                                                                                       scale, last);
                return;
            default: break;
        }
    }
    radixStages<V, Inv, Interleave, Schedule>(scratch, out, c, Schedule::firstPass(c, V::width), layout, doScale,
                                              scale, Span16Done, false, last);
}

// Whether the vector kernels of width V::width cover complex order c: the
// first pass needs at least W sub-sequences.
template <class V>
inline bool vectorKernelCovers(int c) {
    if (c < 4) return false;
    const int first = firstPassLog(c, V::width);
    return first < c && (std::int64_t(1) << (c - first)) >= V::width;
}

// Complex DFT of 2^c interleaved values, natural order in and out (orders
// 4..17 and wherever vectorKernelCovers), multiplied by `scale` when doScale.
// src == dst allowed.  The scratch is dst when it differs from src and is
// vector-aligned, else work (8 * 2^c bytes, vector-aligned).  Interleave
// false: the output stays in split blocks of W values (for a pass that reads
// them so).
template <class V, bool Inv, class Schedule = SseSchedule, bool Interleave = true, class Last = NoJoinedLast>
void cfftOrder6to17(const float* src, float* dst, int c, const float* layout, const std::int32_t* bitrev,
                float* work, bool doScale = false, float scale = 1.0f, const Last& last = Last{}) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = Schedule::firstPass(c, W);
    if constexpr (kRadix2Front<V, Schedule>) {
        // The folded pass reads sixteen rows M/16 apart: from order 13 on
        // they fall into the same first-level cache sets, and the 8-point
        // pass (eight rows) plus the blocked span-16 sweep is faster.
        // The span-16 path takes a joined last stage at complex orders 11
        // and 12 (radixStagesAfterSpan16), the blocked gather from complex
        // order 16 on (radixStages runs it); at complex orders 13 to 15 the
        // plain gather and radixStagesAfterGather below run.
        if (pairLaneBlocks<V, Schedule>(c)) {
            firstPassGatherSpan16<V, Inv, true>(src, scratch, c);
            radixStagesAfterSpan16<V, Inv, Schedule, Interleave, Last, true>(scratch, dst, c, layout, doScale, scale,
                                                                             last);
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            firstPassGatherSpan16<V, Inv>(src, scratch, c);
            radixStagesAfterSpan16<V, Inv, Schedule, Interleave>(scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c >= kGatherInBlocksFromOrder) {
            const int done = firstPassGatherBlockStages<V, Inv, Schedule>(PairRows<V>{src}, scratch, c, layout, bitrev);
            radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, first, layout, doScale, scale, false, true,
                                                      last, done);
            return;
        }
        // Below, from kGatherSpan16PlainFromOrder on, the gather's steps do
        // the span-16 stage as the blocked gather's do (its steps over one
        // block of the whole array, no stages per block), and the stages
        // after it skip the span-16 sweep.
        if (c >= kGatherSpan16PlainFromOrder) {
            firstPassGatherInBlocks<V, 8, Inv, true>(PairRows<V>{src}, scratch, M, bitrev, c - 3,
                                                     [](std::int64_t) {});
            radixStagesAfterGather<V, Inv, Interleave, Schedule, Last, true>(scratch, dst, c, layout, doScale, scale,
                                                                             last);
            return;
        }
    }
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassGather<V, 4, Inv>(src, scratch, M, bitrev); break;
        case 3: firstPassGather<V, 8, Inv>(src, scratch, M, bitrev); break;
        case 4: firstPassGather<V, 16, Inv>(src, scratch, M, bitrev); break;
        default: firstPassGather<V, 32, Inv>(src, scratch, M, bitrev); break;
    }
    if constexpr (kRadix2Front<V, Schedule>)
        radixStagesAfterGather<V, Inv, Interleave, Schedule>(scratch, dst, c, layout, doScale, scale, last);
    else
        radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, first, layout, doScale, scale, false, false, last);
}

// cfftOrder6to17 of the sixteen-lane kernel from an input in split blocks of
// W values (the first pass reads a row as one block, in natural lane order);
// src == dst allowed.
template <class V, bool Inv, class Schedule>
void cfftOrder6to17FromSplit(const float* src, float* dst, int c, const float* layout, const std::int32_t* bitrev,
                             float* work, bool doScale = false, float scale = 1.0f) {
    constexpr int W = V::width;
    static_assert(W == 16 && !kRadix2Front<V, Schedule>, "the sixteen-point first pass");
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = Schedule::firstPass(c, W);
    firstPassGatherRows<V, 16, Inv>(SplitRows<V>{src}, scratch, M, bitrev);
    radixStages<V, Inv, true, Schedule>(scratch, dst, c, first, layout, doScale, scale);
}

// cfftOrder6to17 of the eight-lane kernel (complex orders up to
// kSpan16FoldMaxOrder) from an input laid out in the rows of its span-16
// first pass (SplitRowPairs); src == dst allowed.
template <class V, bool Inv, class Schedule, template <class, class> class Rows = SplitRowPairs>
void cfftOrder6to17FromRows(const float* src, float* dst, int c, const float* layout, float* work,
                            bool doScale = false, float scale = 1.0f) {
    static_assert(kRadix2Front<V, Schedule>, "the eight-lane span-16 first pass");
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    if (pairLaneBlocks<V, Schedule>(c)) {
        firstPassSpan16Over<V, Inv, Rows, true>(src, scratch, c);
        radixStagesAfterSpan16<V, Inv, Schedule, true, NoJoinedLast, true>(scratch, dst, c, layout, doScale, scale);
        return;
    }
    firstPassSpan16Over<V, Inv, Rows>(src, scratch, c);
    radixStagesAfterSpan16<V, Inv, Schedule>(scratch, dst, c, layout, doScale, scale);
}

// The first pass of cfftOrder6to17 over an input of which only the first
// `count` floats exist (the rest are zero and never read).  UpperZero (count
// at most 2^c, half the values): the sub-sequences' upper halves are zero, and
// their rows are neither loaded nor added.
template <class V, bool Inv, class Schedule, bool UpperZero>
void firstPassZeroTail(const float* src, std::int64_t count, float* scratch, int c, const std::int32_t* bitrev) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const PrefixChunks<W> in(src, count);
    if constexpr (kRadix2Front<V, Schedule>) {
        if (pairLaneBlocks<V, Schedule>(c)) {
            // the rotations as the full input's pass computes them
            if (c == kSpan16FoldedRotationsOrder)
                firstPassSpan16Rows<V, Inv, PrefixGroupRows<V>, UpperZero ? 4 : 8, int, false, false, true, true>(
                    PrefixGroupRows<V>{in, M / 16}, scratch, c);
            else
                firstPassSpan16Rows<V, Inv, PrefixGroupRows<V>, UpperZero ? 4 : 8, int, false, false, true>(
                    PrefixGroupRows<V>{in, M / 16}, scratch, c);
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            firstPassSpan16Rows<V, Inv, PrefixGroupRows<V>, UpperZero ? 4 : 8>(PrefixGroupRows<V>{in, M / 16},
                                                                            scratch, c);
            return;
        }
    }
    const PrefixPairRows<V> rows{in};
    if constexpr (kRadix2Front<V, Schedule>) {
        // the span-16 stage in the gather's steps, as cfftOrder6to17 runs it
        if (c >= kGatherSpan16PlainFromOrder && c < kGatherInBlocksFromOrder) {
            firstPassGatherInBlocks<V, 8, Inv, true, UpperZero ? 4 : 8>(rows, scratch, M, bitrev, c - 3,
                                                                      [](std::int64_t) {});
            return;
        }
    }
    const int first = Schedule::firstPass(c, W);
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassGatherRows<V, 4, Inv, PrefixPairRows<V>, UpperZero ? 2 : 4>(rows, scratch, M, bitrev); break;
        case 3: firstPassGatherRows<V, 8, Inv, PrefixPairRows<V>, UpperZero ? 4 : 8>(rows, scratch, M, bitrev); break;
        case 4:
            firstPassGatherRows<V, 16, Inv, PrefixPairRows<V>, UpperZero ? 8 : 16>(rows, scratch, M, bitrev);
            break;
        default:
            firstPassGatherRows<V, 32, Inv, PrefixPairRows<V>, UpperZero ? 16 : 32>(rows, scratch, M, bitrev);
            break;
    }
}

// cfftOrder6to17 of 2^c interleaved values of which only the first `count`
// floats (0 < count <= 2^(c+1)) are read; the rest are taken as zero.  The
// values are those of cfftOrder6to17 on the zero-padded input, up to the sign
// of an exact zero.  src == dst allowed (the rest of dst need not be zero).
// Interleave as for cfftOrder6to17.
template <class V, bool Inv, class Schedule = SseSchedule, bool Interleave = true, class Last = NoJoinedLast>
void cfftOrder6to17ZeroTail(const float* src, std::int64_t count, float* dst, int c, const float* layout,
                            const std::int32_t* bitrev, float* work, bool doScale = false, float scale = 1.0f,
                            const Last& last = Last{}) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    if (count <= M)
        firstPassZeroTail<V, Inv, Schedule, true>(src, count, scratch, c, bitrev);
    else
        firstPassZeroTail<V, Inv, Schedule, false>(src, count, scratch, c, bitrev);
    if constexpr (kRadix2Front<V, Schedule>) {
        if (pairLaneBlocks<V, Schedule>(c)) {
            radixStagesAfterSpan16<V, Inv, Schedule, Interleave, Last, true>(scratch, dst, c, layout, doScale, scale,
                                                                             last);
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            radixStagesAfterSpan16<V, Inv, Schedule, Interleave>(scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c >= kGatherSpan16PlainFromOrder && c < kGatherInBlocksFromOrder)
            radixStagesAfterGather<V, Inv, Interleave, Schedule, Last, true>(scratch, dst, c, layout, doScale, scale,
                                                                             last);
        else
            radixStagesAfterGather<V, Inv, Interleave, Schedule>(scratch, dst, c, layout, doScale, scale, last);
        return;
    }
    radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, Schedule::firstPass(c, W), layout, doScale, scale,
                                              false, false, last);
}

// Leaf of the large transforms: in-place DFT of 2^b values already in
// bit-reversed order, multiplied by `scale` when doScale; the result stays in
// split blocks.  The stages after the first pass go through the static
// stage lists where they cover the order (complex orders 13 to 15: the
// AVX2 in-place transforms of real orders 19 and 20, 0.96-0.97 of the time
// with the list built at run time).
template <class V, bool Inv, class Schedule = SseSchedule>
void cfftRecursionKernel(float* data, int b, const float* layout, bool doScale = false, float scale = 1.0f) {
    constexpr int W = V::width;
    const std::int64_t B = std::int64_t(1) << b;
    const int first = Schedule::firstPass(b, W);
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassPermuted<V, 4, Inv>(data, B); break;
        case 3: firstPassPermuted<V, 8, Inv>(data, B); break;
        case 4: firstPassPermuted<V, 16, Inv>(data, B); break;
        default: firstPassPermuted<V, 32, Inv>(data, B); break;
    }
    radixStagesAfterGather<V, Inv, false, Schedule>(data, data, b, layout, doScale, scale);
}

// ---- convolutions without bit reversal -------------------------------------

// A circular convolution needs only the product of two spectra, in any order
// both share.  So its forward transform runs the radix kernel's stages
// transposed (the DFT matrix is symmetric: an R-point DFT of each stage's
// inputs in natural order, then the twiddles, outputs in bit-reversed order
// of q; the same twiddle layout) in reverse order, from natural order down
// to the first pass's segments: the L-point DFTs of each segment's values in
// natural order.  In registers (lanes = W segments) these are multiplied by
// the stored kernel spectrum, and the inverse DFTs of the segments start the
// radix kernel on bit-reversed input, whose stages end in natural order.
// Neither transform gathers, and each block of the array goes from the
// forward's blocked stages to the inverse's while it stays in cache.

// Transpose of radixColumns (all positions, split blocks out): outputs u of
// the R-point DFT of the inputs at p + q*h, multiplied by the twiddle of power
// u, go to p + rev(u)*h.  FromInterleaved: the inputs are interleaved values.
// in may be out.
template <class V, int R, bool Inv, bool FromInterleaved>
void radixColumnsTransposed(const float* in, float* out, std::int64_t h, std::int64_t groups, const float* tw) {
    constexpr int W = V::width;
    constexpr int logR = R == 4 ? 2 : 3;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::int64_t base = g * R * h;
        const float* t = tw;
        for (std::int64_t p = base; p < base + h; p += W, t += 2 * (R - 1) * W) {
            V re[R], im[R];
            for (int q = 0; q < R; ++q) {
                const float* s = in + 2 * (p + q * h);
                if constexpr (FromInterleaved) {
                    loadComplex(s, re[q], im[q]);
                } else {
                    re[q] = V::load(s);
                    im[q] = V::load(s + W);
                }
            }
            dft<R, Inv>(re, im);
            for (int u = 1; u < R; ++u)
                mulTwiddle<Inv>(re[u], im[u], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
            for (int u = 0; u < R; ++u) {
                float* d = out + 2 * (p + reverseBits(u, logR) * h);
                re[u].store(d);
                im[u].store(d + W);
            }
        }
    }
}

// Transpose of radix2Span16: the sum of the two halves of every 16 points,
// and their difference times the twiddle.
template <class V, bool Inv>
void radix2Span16Transposed(float* data, std::int64_t points) {
    static_assert(V::width == 8, "one split block holds the eight positions of a half");
    const V c = V::load(kSpan16Cos), sn = V::load(kSpan16NegSin);
    for (std::int64_t p = 0; p < points; p += 16) {
        float* e = data + 2 * p;
        float* o = e + 16;
        const V er = V::load(e), ei = V::load(e + 8), orr = V::load(o), oi = V::load(o + 8);
        V dr = er - orr, di = ei - oi;
        mulTwiddle<Inv>(dr, di, c, sn);
        (er + orr).store(e);
        (ei + oi).store(e + 8);
        dr.store(o);
        di.store(o + 8);
    }
}

// The stages of a convolution of 2^c points on the wide schedule (orders the
// vector kernels cover, below kPairFromOrder): the twiddle stages and how many
// run block by block (block points each).  Its first pass spans 16 points: on
// eight lanes segments of L = 8 and the span-16 stage, else segments of 16.
template <class V, class Schedule>
struct ConvolutionStages {
    static_assert(std::is_same_v<Schedule, WideSchedule>, "segments of one length at every order");
    static constexpr int L = kRadix2Front<V, Schedule> ? 8 : 16;
    RadixStage stages[16];
    int count = 0, blocked = 0;
    std::int64_t points = 0, block = 0;
    ConvolutionStages(int c, const float* layout) {
        points = std::int64_t(1) << c;
        count = radixStageList<V, Schedule>(c, Schedule::firstPass(c, V::width), layout, stages);
        if (c > kStageBlockLog)
            while (blocked < count && stages[blocked].logv <= kStageBlockLog) ++blocked;
        block = blocked > 0 ? std::int64_t(1) << kStageBlockLog : points;
    }
};

// The forward stages down to the segments: the whole-array stages from src
// (interleaved, natural order) to dst, then block by block the blocked
// stages and the span-16 stage, after which segments(block) runs on it.
// src may be dst.
template <class V, class Schedule, class Segments>
void convolutionForwardStages(const ConvolutionStages<V, Schedule>& cs, const float* src, float* dst,
                              Segments&& segments) {
    auto stage = [&](const RadixStage& st, const float* in, float* out, std::int64_t elements, bool fromInterleaved) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix, groups = elements / (st.radix * h);
        if (st.radix == 4) {
            if (fromInterleaved)
                radixColumnsTransposed<V, 4, false, true>(in, out, h, groups, st.tw);
            else
                radixColumnsTransposed<V, 4, false, false>(in, out, h, groups, st.tw);
        } else {
            if (fromInterleaved)
                radixColumnsTransposed<V, 8, false, true>(in, out, h, groups, st.tw);
            else
                radixColumnsTransposed<V, 8, false, false>(in, out, h, groups, st.tw);
        }
    };
    // The widest stage reads src: the count - 1 >= blocked (the last stage
    // spans the whole array; with blocks it is wider than one).
    for (int i = cs.count - 1; i >= cs.blocked; --i)
        stage(cs.stages[i], i == cs.count - 1 ? src : dst, dst, cs.points, i == cs.count - 1);
    for (std::int64_t b = 0; b < cs.points; b += cs.block) {
        float* block = dst + 2 * b;
        for (int i = cs.blocked - 1; i >= 0; --i) stage(cs.stages[i], block, block, cs.block, false);
        if constexpr (kRadix2Front<V, Schedule>) radix2Span16Transposed<V, false>(block, cs.block);
        segments(block);
    }
}

// The forward L-point DFTs of the W segments at p (split blocks, natural
// order): re[k], im[k] hold output k of segment l in lane l.
template <class V, int L>
FPS_INLINE void segmentDfts(const float* p, V* re, V* im) {
    constexpr int W = V::width;
    for (int l = 0; l < W; ++l)
        for (int g = 0; g < L / W; ++g) {
            const float* s = p + 2 * (static_cast<std::int64_t>(l) * L + g * W);
            re[g * W + l] = V::load(s);
            im[g * W + l] = V::load(s + W);
        }
    for (int g = 0; g < L / W; ++g) {
        V::transpose(re + g * W);
        V::transpose(im + g * W);
    }
    dft<L, false>(re, im);
}

// The spectrum of 2^c interleaved values (the kernel of a convolution) in
// the order cfftConvolve multiplies by, in place: per group of W segments,
// output k of the segments as W real parts, then W imaginary parts.
template <class V, class Schedule>
void cfftKernelSpectrum(float* data, int c, const float* layout) {
    constexpr int W = V::width;
    const ConvolutionStages<V, Schedule> cs(c, layout);
    constexpr int L = ConvolutionStages<V, Schedule>::L;
    convolutionForwardStages(cs, data, data, [&](float* block) {
        for (std::int64_t s0 = 0; s0 < cs.block; s0 += static_cast<std::int64_t>(W) * L) {
            V re[L], im[L];
            segmentDfts<V, L>(block + 2 * s0, re, im);
            for (int k = 0; k < L; ++k) {
                re[k].store(block + 2 * (s0 + k * W));
                im[k].store(block + 2 * (s0 + k * W) + W);
            }
        }
    });
}

// Circular convolution of 2^c interleaved values with the kernel whose
// spectrum cfftKernelSpectrum stored (scaled as the result should be), in
// place.
template <class V, class Schedule>
void cfftConvolve(float* data, const float* spectrum, int c, const float* layout) {
    constexpr int W = V::width;
    constexpr bool inPlace = W == 16;  // as in radixStages
    const ConvolutionStages<V, Schedule> cs(c, layout);
    auto columns = [&](const RadixStage& st, float* base, std::int64_t elements, bool last) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix, groups = elements / (st.radix * h);
        if (last) {
            if (st.radix == 4)
                radixColumns<V, 4, true, true>(base, base, h, groups, st.tw, 0, h);
            else
                radixColumns<V, 8, true, true>(base, base, h, groups, st.tw, 0, h);
        } else {
            if (st.radix == 4)
                radixColumns<V, 4, true, false, false, inPlace>(base, base, h, groups, st.tw, 0, h);
            else
                radixColumns<V, 8, true, false, false, inPlace>(base, base, h, groups, st.tw, 0, h);
        }
    };
    constexpr int L = ConvolutionStages<V, Schedule>::L;
    convolutionForwardStages(cs, data, data, [&](float* block) {
        const float* spec = spectrum + (block - data);
        for (std::int64_t s0 = 0; s0 < cs.block; s0 += static_cast<std::int64_t>(W) * L) {
            V re[L], im[L];
            segmentDfts<V, L>(block + 2 * s0, re, im);
            for (int k = 0; k < L; ++k) {
                const float* t = spec + 2 * (s0 + k * W);
                const V sr = V::load(t), si = V::load(t + W);
                const V r = re[k] * sr - im[k] * si;
                im[k] = re[k] * si + im[k] * sr;
                re[k] = r;
            }
            dft<L, true>(re, im);
            storeTransposed<V, L>(re, im, block, [&](int l) -> std::int64_t {
                return s0 + static_cast<std::int64_t>(l) * L;
            });
        }
        if constexpr (kRadix2Front<V, Schedule>) radix2Span16<V, true>(block, cs.block);
        for (int i = 0; i < cs.blocked; ++i) columns(cs.stages[i], block, cs.block, false);
    });
    for (int i = cs.blocked; i < cs.count; ++i) columns(cs.stages[i], data, cs.points, i == cs.count - 1);
}

}  // namespace FPS_VARIANT
}  // namespace fps
