// Complex FFT kernels: the steps of the first passes.  Row loaders feed L
// rows to a column of L-point DFTs whose results go transposed to their
// bit-reversed segments (gatherRowsStep); the steps that share their rows'
// mirrors with their partner steps (the inverse real pre-pass folded in).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_basics.h"

namespace fps {
namespace FPS_VARIANT {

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

// The eight rows of gather step r whose rows 0-3 are in re, im and whose rows
// 4-7 follow from the lower rows' mirrors of the partner steps: row 4 + j,
// points P ..  P + 7, from row 3 - j's mirrors in a (step stride - W - r:
// points P + 8 - pairLane(l) in lane l) and b (the step after that one: P -
// pairLane(l)), moved to their lanes by mirrorFromBlocks.  Then the step's
// DFTs and stores.  dft<8>'s halves run one after the other, each with its
// upper rows formed just before it (the odd rows 1, 3, 5 and 7 first), so that
// fewer values are live at once on sixteen registers than with all eight rows
// formed before the DFT (as span16RowsStep does; the same operations as
// dft<8>).
// Measured (bench_ab, callgrind): bench/results/first_passes.md,
// gatherSharedUpper.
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

}  // namespace FPS_VARIANT
}  // namespace fps
