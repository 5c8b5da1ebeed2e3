// Complex FFT kernels: the eight-lane span-16 first passes
// (firstPassSpan16Rows and its forms over the whole array, the large
// recursion's leaves and the zero tail) and the in-place first pass over a
// permuted array (firstPassPermuted).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_first_pass_gather.h"
#include "generic/cfft_span16_steps.h"

namespace fps {
namespace FPS_VARIANT {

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
    // With the pairs one after the other, each line's second half came a pair
    // later, after the other fifteen streams of its set had brought their
    // lines into its twelve ways: the simulated first-level misses of the
    // gather were twice its lines.  So the loop runs two pairs per iteration,
    // r and r + 4 (r a multiple of 8) with r' and r' - 4, and loads both
    // halves of the lines one after the other.  Fetching the source's lines
    // one or two iterations ahead into the second-level cache as well: the
    // same within the spread.
    // Measured (bench_ab): bench/results/first_passes.md,
    // span16RowsSharedMirrors.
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
        span16RowsStepStores<V, {.inverse = Inv}>(re, im, scratch, 0, top, cs, sn);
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
// order.  Live = 1 to 4: the rows from Live on (at least the sequences'
// upper halves) are zero, neither loaded nor added (dftLeadingRows).  c may
// be a std::integral_constant (see firstPassSpan16Over).  PairLanes: the
// blocks in pairLane order (pairLaneBlocks).
// PrefetchStores: the lines the step eight ahead stores are fetched (for
// writing) now.  The steps store 64-byte segments at bit-reversed places all
// over the destination, so where it is far beyond the second-level cache
// (the large transforms' whole array) each store waits for its line, and for
// its page's translation, which the hardware prefetchers cannot foresee.
// And where the rows can fetch their lines (GroupRows: the forward's gather
// from the source as it is), every other step (two steps read the two halves
// of a line) fetches the lines of the step sixteen ahead into the second-level
// cache.  The sixteen rows are sixteen streams 2^(c-1) and 2^c bytes apart,
// all in one cache set, and where the source comes from memory or the
// third-level cache the hardware prefetchers do not keep them ahead.
// Scaled: the pass's outputs multiplied by `scale`, a power of two (the
// inverse's 1/N, or 1/sqrt(N) at even real orders), for the stages after
// it to run unscaled: the span-16 twiddles times the scale (four products
// per pass) and the butterflies' sums through FMAs (span16RowsStepStores).
// Scaling by a power of two commutes with every operation of the
// transform, so its outputs are those of the scaled last stage, bit for
// bit, wherever nothing is subnormal; the last stage's two products per
// vector of outputs go.  Complex orders up to kSpan16FoldMaxOrder.
// Measured (bench_ab): bench/results/first_passes.md, firstPassSpan16Rows.
// Options: inverse, live, prefetchStores, scaled, pairLanes, folded.
template <class V, Span16PassOptions O, class Rows, class Order>
void firstPassSpan16Rows(const Rows& rows, float* scratch, Order c, float scale = 1.0f) {
    constexpr bool Inv = O.inverse, PrefetchStores = O.prefetchStores, Scaled = O.scaled, PairLanes = O.pairLanes;
    constexpr int Live = O.live;
    // each step's options; the mirrored steps' unscaled
    static constexpr Span16PassOptions step{.inverse = Inv, .live = Live, .scaled = Scaled, .pairLanes = PairLanes,
                                            .folded = O.folded || kSpan16FoldedRotations<PairLanes, Order>};
    static constexpr Span16PassOptions unscaledStep{.inverse = Inv, .live = Live, .pairLanes = PairLanes,
                                                    .folded = step.folded};
    static_assert(V::width == 8, "four sub-sequences and their partners fill the eight lanes");
    static_assert(Live == 8 || (Live >= 1 && Live <= 4), "all rows, or the upper half zero");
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
            span16RowsStep<V, unscaledStep>(rows, r, stride, scratch, revq, top, cs, sn);
            span16RowsStep<V, unscaledStep>(rows, half - 4 - r, stride, scratch, lastRevq - revq, top, cs, sn);
            nextReversed(revq, top);
        }
        return;
    }
    if constexpr (std::is_same_v<Order, std::integral_constant<int, kSpan16FoldMaxOrder>> && !PrefetchStores) {
        // At complex order 12 the steps run by the low two bits of q = r / 4
        // first: q = 4 h + l, l = 0..3 in the outer loop, h in the inner, and
        // the segment index rev(q) is l's two bits reversed on top of rev(h).
        // In the order of q, step q's row loads (32 q bytes into the rows,
        // modulo 2048) met the stores of the steps just before it (64 rev(q)
        // bytes into scratch) at the same address modulo 4096 for many offsets
        // of scratch against the rows, and the load waited (4K aliasing).
        // At complex order 11 the pass is flat in either order.
        // Measured (bench_ab): bench/results/first_passes.md,
        // firstPassSpan16Rows.
        const std::int64_t quarter = top / 4;
        for (int l = 0; l < 4; ++l) {
            const std::int64_t lowSegments = ((l & 1) ? 2 * quarter : 0) + ((l & 2) ? quarter : 0);
            std::int64_t revh = 0;
            for (std::int64_t r = 4 * l; r < half; r += 16) {
                span16RowsStep<V, step>(rows, r, stride, scratch, lowSegments + revh, top, cs, sn, vs);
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
        span16RowsStep<V, step>(rows, r, stride, scratch, revq, top, cs, sn, vs);
        nextReversed(revq, top);
    }
}

// firstPassSpan16Rows over Rows<V, G>{src, M/16}, with the order as a constant
// at the complex orders the pass runs whole, 6 to 12 (real orders 7 to 13): a
// row's loads are then the step's one pointer plus constant offsets.  With the
// order known only at run time the pass keeps an index per row (eight of them,
// each stepped), the rows' second addresses formed afresh each step, and the
// segment offsets in memory: about fifteen integer instructions per step of
// some 240, and more spills.  The same operations on the same values.  Other
// orders (the large recursion's leaves) keep the run-time order.
// PairLanes: the blocks in pairLane order (pairLaneBlocks).
// Measured (bench_ab): bench/results/first_passes.md, firstPassSpan16Over.
template <class V, bool Inv, template <class, class> class Rows, bool PairLanes = false>
void firstPassSpan16Over(const float* src, float* scratch, int c) {
    withConstantOrder<6, kSpan16FoldMaxOrder>(c, [&](auto order) {
        auto g = pow2Over<16>(order);
        using R = Rows<V, decltype(g)>;
        firstPassSpan16Rows<V, {.inverse = Inv, .pairLanes = PairLanes}>(R{src, g}, scratch, order);
    });
}

template <class V, bool Inv, bool PairLanes = false>
void firstPassGatherSpan16(const float* src, float* scratch, int c) {
    firstPassSpan16Over<V, Inv, GroupRows, PairLanes>(src, scratch, c);
}

// The same pass into a destination far beyond the second-level cache (the
// large transforms' whole array), the stores' lines fetched ahead.
// The forward of complex orders 17 and 18 (the AVX2 real forward of orders 18
// and 19) runs it with the order and the rows' distance as constants, as
// firstPassSpan16Over does below order 13: with both known only at run time
// the loop kept the rows' offsets on the stack and reloaded them, and the
// rows' pointer and distance after every step's stores (which may alias them),
// forming each row's addresses afresh: 310 instructions per step, 240 with the
// constants.  The same operations on the same values.
// Measured (bench_ab, callgrind): bench/results/first_passes.md,
// firstPassGatherSpan16Large.
template <class V, bool Inv>
void firstPassGatherSpan16Large(const float* src, float* scratch, int c) {
    const auto constantOrder = [&](auto order) {
        using G = std::integral_constant<std::int64_t, (std::int64_t(1) << decltype(order)::value) / 16>;
        firstPassSpan16Rows<V, {.inverse = Inv, .prefetchStores = true}>(GroupRows<V, G>{src, G{}}, scratch, order);
    };
    if (!Inv && c == 17) return constantOrder(std::integral_constant<int, 17>{});
    if (!Inv && c == 18) return constantOrder(std::integral_constant<int, 18>{});
    firstPassSpan16Rows<V, {.inverse = Inv, .prefetchStores = true}>(
        GroupRows<V, std::int64_t>{src, (std::int64_t(1) << c) / 16}, scratch, c);
}

// firstPassGatherSpan16Large over an input of which only the first `count`
// floats exist (the rest are zero and never read), as firstPassZeroTail
// runs the whole-array pass of the radix kernels.
template <class V, bool Inv, bool UpperZero>
void firstPassGatherSpan16LargeZeroTail(const float* src, std::int64_t count, float* scratch, int c) {
    const PrefixChunks<V::width> in(src, count);
    firstPassSpan16Rows<V, {.inverse = Inv, .live = UpperZero ? 4 : 8, .prefetchStores = true}>(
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

}  // namespace FPS_VARIANT
}  // namespace fps
