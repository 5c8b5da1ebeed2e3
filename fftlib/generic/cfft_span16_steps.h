// Complex FFT kernels: the lane orders and twiddles of the eight-lane first
// pass with the radix-2 span-16 stage folded in, and its steps.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_first_pass_steps.h"

namespace fps {
namespace FPS_VARIANT {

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
// Schedules without pairLanes (WideNaturalLanesSchedule) keep natural order.
// Measured (bench_ab, callgrind): bench/results/first_passes.md,
// pairLaneBlocks.
template <class V, class Schedule>
FPS_INLINE constexpr bool pairLaneBlocks(int c) {
    if constexpr (requires { Schedule::pairLanes; })
        return Schedule::pairLanes && kRadix2Front<V, Schedule> && c >= 7 && c <= kSpan16FoldMaxOrder;
    return false;
}

// The complex order whose span-16 first pass over blocks in pairLane order
// (the eight-lane radix kernel of the AVX2 real transforms of order 13) folds
// the constant rotations of its eight-point DFTs into their butterflies' fused
// additions, as the sixteen-lane type does everywhere (combineStep with
// Folded): a rotation by an odd multiple of pi/4 becomes a sum and a
// difference with its factor in the butterfly's FMAs (per pass 256 products
// fewer, 512 additions fused), and a smaller error.  The other orders keep one
// rounded product per rotation: the sixteen-lane plans' eight-lane paths (the
// recursion, the radix kernel of their orders 18 and 19) must give the AVX2
// plan's values and never run this pass, and at the other pairLane orders the
// fold measured no faster.
// Measured (bench_ab): bench/results/first_passes.md,
// kSpan16FoldedRotationsOrder.
inline constexpr int kSpan16FoldedRotationsOrder = 12;
// Whether the span-16 first pass of order Order (a std::integral_constant,
// or int where the order is known only at run time) with PairLanes folds
// them.
template <bool PairLanes, class Order>
inline constexpr bool kSpan16FoldedRotations =
    PairLanes && std::is_same_v<Order, std::integral_constant<int, kSpan16FoldedRotationsOrder>>;

// The options of the span-16 first pass and its steps (firstPassSpan16Rows,
// span16RowsStep, span16RowsStepStores), named at the call:
// firstPassSpan16Rows<V, {.inverse = true, .scaled = S, .pairLanes = P}>(...).
struct Span16PassOptions {
    bool inverse = false;         // the inverse transform
    int live = 8;                 // rows read: 8, or 1-4 with the rows from there on zero
    bool prefetchStores = false;  // fetch the lines of the stores and rows ahead
    bool scaled = false;          // the outputs times `scale`, a power of two
    bool pairLanes = false;       // the blocks in pairLane order (pairLaneBlocks)
    bool folded = false;          // the rotations folded (also where kSpan16FoldedRotations holds)
};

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
// (kSpan16CosPairHalves).  Options: inverse, scaled, pairLanes.
template <class V, Span16PassOptions O>
FPS_INLINE void span16RowsStepStores(V* re, V* im, float* scratch, std::int64_t revq, std::int64_t top, const V* cs,
                                     const V* sn, V vs = V(1.0f)) {
    constexpr bool Inv = O.inverse, Scaled = O.scaled, PairLanes = O.pairLanes;
    const std::int64_t laneSegment[4] = {0, 2 * top, top, 3 * top};
    if constexpr (PairLanes) {
        V r2 = re[2], r3 = re[3], i2 = im[2], i3 = im[3];
        re[2] = re[4], re[3] = re[5], im[2] = im[4], im[3] = im[5];
        re[4] = r2, re[5] = r3, im[4] = i2, im[5] = i3;
    }
    // re[4g + j] after the transposes (j = 0, 1): DFT values 4g..4g+3 of
    // sequence r + j (low half) and r + 2 + j (high half); re[4g + j + 2]:
    // their partners'.  Both groups are transposed first, so that the two
    // groups' outputs of a sequence, which go to adjacent halves (lo + 4 g),
    // leave as whole 32-byte stores: two stores per pair of outputs instead
    // of four half-vector ones, for a few more values live at once on
    // sixteen registers.
    // Measured (ab_transform --one-process): bench/results/first_passes.md,
    // span16RowsStepStores.
    V::transposeQuadInHalves(re);
    V::transposeQuadInHalves(im);
    V::transposeQuadInHalves(re + 4);
    V::transposeQuadInHalves(im + 4);
    for (int j = 0; j < 2; ++j) {
        float* lo = scratch + 16 * (revq + laneSegment[j]);
        float* hi = scratch + 16 * (revq + laneSegment[j + 2]);
        V out[2][4];
        for (int g = 0; g < 2; ++g) {
            const V ar = re[4 * g + j], ai = im[4 * g + j];
            V br = re[4 * g + j + 2], bi = im[4 * g + j + 2];
            mulTwiddle<Inv>(br, bi, cs[g], sn[g]);
            if constexpr (Scaled) {
                out[g][0] = V::mulAdd(ar, vs, br);
                out[g][1] = V::mulAdd(ai, vs, bi);
                out[g][2] = V::mulSub(ar, vs, br);
                out[g][3] = V::mulSub(ai, vs, bi);
            } else {
                out[g][0] = ar + br;
                out[g][1] = ai + bi;
                out[g][2] = ar - br;
                out[g][3] = ai - bi;
            }
        }
        for (int k = 0; k < 4; ++k) V::storeHalvesOfPair(out[0][k], out[1][k], lo + 8 * k, hi + 8 * k);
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

// dft<8> of inputs of which only the first Live (1 to 4) are not zero and
// the others are never read: dftUpperZero<8>'s operations less those that
// only meet zeros (its four-point halves of (x0, 0) and (x1, 0) are x0 and x1
// in every output), so the outputs are its values, up to the sign of an exact
// zero.  An input within the first eighth (33 of 512 samples) then loads one
// row per step instead of four and adds nothing.
template <int Live, bool Inv, class V, bool Folded>
FPS_INLINE void dftLeadingRows(V* re, V* im) {
    static_assert(Live >= 1 && Live <= 4, "the upper half zero");
    if constexpr (Live == 4) {
        dftUpperZero<8, Inv, V, Folded>(re, im);
    } else if constexpr (Live == 1) {
        for (int k = 1; k < 8; ++k) {
            re[k] = re[0];
            im[k] = im[0];
        }
    } else {
        V er[4], ei[4], orr[4], oi[4];
        er[0] = re[0], ei[0] = im[0];
        if constexpr (Live == 3) {
            er[1] = re[2], ei[1] = im[2];
            dftUpperZero<4, Inv, V, Folded>(er, ei);
        } else {
            for (int k = 1; k < 4; ++k) er[k] = er[0], ei[k] = ei[0];
        }
        for (int k = 0; k < 4; ++k) orr[k] = re[1], oi[k] = im[1];
        combineStep<8, 0, Inv, V, Folded>(re, im, er, ei, orr, oi);
    }
}

// One step of firstPassSpan16Rows (below): the sub-sequences r .. r+3 and
// their partners, stored at segment revq = rev(r / 4) and the lanes' others
// (scaled by vs where Scaled, see span16RowsStepStores; PairLanes: see there).
// Folded: the eight-point DFTs' constant rotations folded into their
// butterflies (kSpan16FoldedRotationsOrder).  Options: inverse, live, scaled,
// pairLanes, folded.
template <class V, Span16PassOptions O, class Rows>
FPS_INLINE void span16RowsStep(const Rows& rows, std::int64_t r, std::int64_t stride, float* scratch,
                               std::int64_t revq, std::int64_t top, const V* cs, const V* sn, V vs = V(1.0f)) {
    constexpr bool Inv = O.inverse, Folded = O.folded;
    constexpr int Live = O.live;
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
        dftLeadingRows<Live, Inv, V, Folded>(re, im);
    }
    span16RowsStepStores<V, O>(re, im, scratch, revq, top, cs, sn, vs);
}

// Row loaders with mirrors whose lower rows hand out their mirrors' results
// (lowerShared) for the span-16 pass over the whole array, from which the
// upper rows of the partner steps follow (span16RowsSharedMirrors).
// Up to complex order 18 (the AVX2 inverse of real orders 18 and 19, whose
// arrays stay within the outer caches).
// Measured (bench_ab): bench/results/first_passes.md, kSpan16SharedMirrors.
template <class Rows>
inline constexpr bool kSpan16SharedMirrors = requires { requires Rows::span16SharesMirrors; };
inline constexpr int kSpan16SharedMirrorsMaxOrder = 18;
// The pairs of steps span16RowsSharedMirrors fetches the stores' lines ahead.
// Measured (bench_ab): bench/results/first_passes.md,
// kSharedMirrorsPrefetchAhead.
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
    span16RowsStepStores<V, {.inverse = Inv}>(re, im, scratch, revq, top, cs, sn);
}

}  // namespace FPS_VARIANT
}  // namespace fps
