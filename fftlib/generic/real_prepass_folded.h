// The inverse real pre-pass computed on the loads of the radix kernels' first
// passes (firstPassSpan16Rows, and firstPassGatherRows), so that it needs no
// pass over the array of its own: the Perm spectrum is read once, and out of
// place the radix kernel works in the destination (no work area).
//
// A row of these passes holds W points (W = V::width): the W/2 from p and the
// W/2 from p + g (g = M/16 in the eight-lane span-16 pass, W/2 in the gather
// passes), in splitPairs' lane order; the first half of the L rows lies below
// M/2, the second half from M/2 on.  Point j takes bins j and M - j and the
// twiddle of j.  Below M/2 that is the pre-pass step as the bin-pair sweep
// does it; from M/2 on it is the step of bin M - j seen from j, whose
// operations are the same with the twiddle of M - j and its real part
// negated, so the results are those of the sweep bit for bit.  Point 0 takes
// (X[0] + X[N/2], X[0] - X[N/2]).
// Included by the wide plans after the vector headers.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/pow2_plan.h"
#include "generic/fft_complex.h"
#include "generic/fft_rfft.h"

namespace fps {
namespace FPS_VARIANT {

// The row loader of the first passes above (see the top of this file), for
// passes of L rows.  The twiddle table stores each two neighbouring entries
// exchanged: entry e holds the twiddle of e + 2 for even e, of e for odd e.
// TwoLevel: the table holds the fine twiddles of t = 1..1024 so, then the
// coarse ones; the twiddle of t = 1024 a + r (r = 1..1024) is fine r times
// coarse a, formed as the bin-pair sweep forms it.  A row's two halves then
// share their block (the gather passes, g < 1024), or with BlocksApart (g a
// multiple of 1024: the span-16 pass of the large transforms) they share
// their fine twiddles and lie g / 1024 blocks apart.  Blocks (the gather
// passes, rows of W consecutive points, g = W/2): the table is laid out by
// foldedPrePassTwiddles, a row below M/2 loads its twiddles as they lie and
// a row from M/2 on takes them from two neighbouring blocks; with TwoLevel
// too, the 1024 fine entries are laid out so (as the plain table of 1024
// entries would be), and the coarse product follows as above.
// Order (not 0): the complex order c of the span-16 pass (BlocksApart), fixed
// at compile time: M = 2^c and g = M/16 are constants (the members M and g
// hold the same values), so the rows' addresses are offsets of constants.
// InvPrePassRows' options (TwoLevel, BlocksApart, Blocks and Order above).
struct PrePassRowsOptions {
    bool twoLevel = false;     // the two-level tables
    bool blocksApart = false;  // the halves' twiddles blocks apart (span-16 pass)
    bool blocks = false;       // the table in blocks
    int order = 0;             // the complex order fixed at compile time, or 0
};
template <class V, int L, PrePassRowsOptions O = {}>
struct InvPrePassRows {
    static constexpr bool TwoLevel = O.twoLevel, BlocksApart = O.blocksApart, Blocks = O.blocks;
    static constexpr int Order = O.order;
    static_assert(TwoLevel || !BlocksApart, "blocks of the two-level tables");
    static_assert(Order == 0 || BlocksApart, "a fixed order for the span-16 pass");
    static_assert(!Blocks || ((V::width == 16 || V::width == 8) && !BlocksApart), "the table in blocks");
    static constexpr int W = V::width, H = W / 2;
    // Reads the mirror points too (the gathers pair their steps, kMirrorRows).
    static constexpr bool mirrorRows = true;
    const float* spectrum;  // the Perm spectrum
    const float* tw;    // the inverse real twiddles
    std::int64_t M, g;

    FPS_INLINE std::int64_t size() const { return Order != 0 ? std::int64_t(1) << Order : M; }
    FPS_INLINE std::int64_t apart() const { return Order != 0 ? std::int64_t(1) << (Order - 4) : g; }

    // Table entries between the halves' twiddles, and blocks between them.
    FPS_INLINE std::int64_t fineApart() const { return BlocksApart ? 0 : apart(); }
    FPS_INLINE std::int64_t coarseApart() const { return BlocksApart ? apart() >> 10 : 0; }

    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        static_assert(Row::value < L, "a row of the pass");
        if constexpr (Row::value == 0)
            if (p == 0) {
                firstRow(re, im);
                return;
            }
        const std::int64_t q = size() - p;
        V wr, wi;
        if constexpr (Row::value < L / 2) {
            lowerTwiddles(p, wr, wi);
            lowerRow(p, spectrum + 2 * (q - H + 1), spectrum + 2 * (q - apart() - H + 1), wr, wi, re, im);
        } else {
            // t = q, q-1, .. (and the same from q-g) at entries q-2, q-1,
            // q-4, q-3, ..; real parts negated
            V br, bi;
            V::loadPairsReversed(spectrum + 2 * (q - H + 1), spectrum + 2 * (q - apart() - H + 1), br, bi);
            if constexpr (Blocks && TwoLevel) {
                // q is a multiple of W: t = q-W+1 .. q share their coarse
                // twiddle; the fine ones of e = q - 1024 a as below (e =
                // 1024 from block 0)
                const std::int64_t a = (q - 1) >> 10, e = q - 1024 * a;
                mirrorTwiddles(e, 1024, wr, wi);
                timesCoarse(a, a, wr, wi);
            } else if constexpr (Blocks) {
                mirrorTwiddles(q, size() / 2, wr, wi);
            } else if constexpr (TwoLevel) {
                // q is a multiple of H: t = q-H+1 .. q share their coarse
                // twiddle, and so do those of the other half
                const std::int64_t a = (q - 1) >> 10, e = q - 1024 * a;
                V::loadSwappedPairsReversed(tw + 2 * (e - H), tw + 2 * (e - fineApart() - H), wr, wi);
                timesCoarse(a, a - coarseApart(), wr, wi);
            } else {
                V::loadSwappedPairsReversed(tw + 2 * (q - H), tw + 2 * (q - apart() - H), wr, wi);
            }
            step(p, br, bi, -wr, wi, re, im);
        }
    }
    // Blocks: the twiddles of t = q - pairLane(l) (q a multiple of W, up to
    // last): t = q from block q / W (t = last from block 0), the others from
    // the block before.
    FPS_INLINE void mirrorTwiddles(std::int64_t q, std::int64_t last, V& wr, V& wi) const {
        const float* below = tw + 2 * (q - W);
        const float* at = tw + 2 * (q & (last - 1));
        wr = V::mirrorFromBlocks(V::load(below), V::load(at));
        wi = V::mirrorFromBlocks(V::load(below + W), V::load(at + W));
    }
    // t = e, e+1, .. (and the same from e+g) at entries e-2, e+1, e, e+3, ..;
    // `low` points at entry e-2, `at` at entry e.
    FPS_INLINE void tableTwiddles(const float* low, const float* at, V& wr, V& wi) const {
        const V first = V::blendOddPairs(V::load(low), V::load(at));
        if constexpr (BlocksApart) {
            V::splitPairs(first, first, wr, wi);
            return;
        }
        const float* u = at + 2 * apart();
        V::splitPairs(first, V::blendOddPairs(V::load(u - 4), V::load(u)), wr, wi);
    }
    // The twiddles of the points p, p+1, .. (and the same from p+g), p > 0.
    FPS_INLINE void lowerTwiddles(std::int64_t p, V& wr, V& wi) const {
        if constexpr (Blocks && !TwoLevel) {
            wr = V::load(tw + 2 * p);
            wi = V::load(tw + 2 * p + W);
        } else if constexpr (!TwoLevel) {
            tableTwiddles(tw + 2 * (p - 2), tw + 2 * p, wr, wi);
        } else {
            const std::int64_t a = p >> 10, e = p & 1023;
            if (e != 0) {
                if constexpr (Blocks) {
                    wr = V::load(tw + 2 * e);
                    wi = V::load(tw + 2 * e + W);
                } else {
                    tableTwiddles(tw + 2 * (e - 2), tw + 2 * e, wr, wi);
                }
                timesCoarse(a, a + coarseApart(), wr, wi);
            } else {
                blockStartTwiddles(a, wr, wi);
            }
        }
    }
    // Two-level twiddles of the points from p = 1024 a: point p (lane 0) is
    // t = 1024 (a - 1) + 1024, the others lie in block a (entries -2 and -1,
    // outside the table, read as zero; point 0 is set apart).  With the
    // halves blocks apart, the other half's first point (the lane of pair
    // H) starts its block too.  Blocks: block 0 holds the other points' fine
    // twiddles and in lane 0 that of t = 1024.
    void blockStartTwiddles(std::int64_t a, V& wr, V& wi) const {
        if constexpr (Blocks) {
            wr = V::load(tw);
            wi = V::load(tw + W);
        } else {
            startTwiddles(wr, wi);
        }
        const std::int64_t b = a + coarseApart();
        timesCoarse(a, b, wr, wi);
        if (a == 0 && b == 0) return;
        alignas(64) float r[W], i[W];
        wr.store(r);
        wi.store(i);
        const float fr = Blocks ? tw[0] : tw[2 * 1022], fi = Blocks ? tw[W] : tw[2 * 1022 + 1];
        auto blockEnd = [&](int lane, std::int64_t block) {
            const float* coarse = tw + 2048 + 2 * (block - 1);
            r[lane] = fr * coarse[0] - fi * coarse[1];
            i[lane] = fi * coarse[0] + fr * coarse[1];
        };
        if (a != 0) blockEnd(0, a);
        if (b != a) blockEnd(laneOfPair(H), b);
        wr = V::load(r);
        wi = V::load(i);
    }
    // Plain-table twiddles of the points 0 .. W-1: entries -2 and -1 lie
    // outside the table and are read as zero (point 0 is set apart).
    void startTwiddles(V& wr, V& wi) const {
        alignas(64) float low[W] = {};
        std::memcpy(low + 4, tw, sizeof(float) * (W - 4));
        tableTwiddles(low, tw, wr, wi);
    }
    static constexpr int laneOfPair(int pair) {
        for (int l = 0; l < W; ++l)
            if (V::pairLane(l) == pair) return l;
        return -1;
    }
    // (wr, wi) times coarse twiddle a in the lanes of the first half, b in
    // those of the other (splitPairs puts the second source in the odd pairs
    // of lanes).
    FPS_INLINE void timesCoarse(std::int64_t a, std::int64_t b, V& wr, V& wi) const {
        const float* ca = tw + 2048 + 2 * a;
        V gr(ca[0]), gi(ca[1]);
        if (b != a) {
            const float* cb = tw + 2048 + 2 * b;
            gr = V::blendOddPairs(gr, V(cb[0]));
            gi = V::blendOddPairs(gi, V(cb[1]));
        }
        const V fr = wr, fi = wi;
        wr = fr * gr - fi * gi;
        wi = fi * gr + fr * gi;
    }
    // Rows below M/2: the mirror bins q, q-1, .. from the H pairs that end at
    // q (at `top`) and at q - g (at `under`), with the twiddles (wr, wi).
    FPS_INLINE void lowerRow(std::int64_t p, const float* top, const float* under, V wr, V wi, V& re, V& im) const {
        V br, bi;
        V::loadPairsReversed(top, under, br, bi);
        step(p, br, bi, wr, wi, re, im);
    }
    // Rows below M/2 whose mirrors' results are kept too (the eight-lane
    // gather over tables in blocks, plain or two-level,
    // gatherRowsSharedMirrors): the step of point j and the one of M - j seen
    // from j run the same operations (see the top of this file), so the upper
    // rows are these results moved to their lanes (mirrorFromBlocks) instead
    // of a second step each.  The mirrors' results go to `mirror` (real
    // parts) and mirror + W.
    static constexpr bool sharesMirrors = Blocks && !BlocksApart && W == 8;
    // The same for the span-16 pass of the large transforms (BlocksApart),
    // whose rows hold the points from p and p + g (span16RowsSharedMirrors).
    static constexpr bool span16SharesMirrors = BlocksApart && W == 8;
    template <class Row>
    FPS_INLINE void lowerShared(Row, std::int64_t p, V& re, V& im, float* mirror) const {
        static_assert(Row::value < L / 2, "a row below M/2");
        const std::int64_t q = size() - p;
        V wr, wi, br, bi;
        lowerTwiddles(p, wr, wi);  // with p = 0 lane 0's twiddle is not used
        if constexpr (Row::value == 0)
            if (p == 0) {
                alignas(64) float top[W] = {};
                std::memcpy(top, spectrum + 2 * (size() - H + 1), sizeof(float) * (W - 2));
                V::loadPairsReversed(top, spectrum + 2 * (size() - apart() - H + 1), br, bi);
                stepBoth(p, br, bi, wr, wi, re, im);
                br.store(mirror);
                bi.store(mirror + W);
                setPointZero(re, im);
                return;
            }
        V::loadPairsReversed(spectrum + 2 * (q - H + 1), spectrum + 2 * (q - apart() - H + 1), br, bi);
        stepBoth(p, br, bi, wr, wi, re, im);
        br.store(mirror);
        bi.store(mirror + W);
    }
    FPS_INLINE void stepBoth(std::int64_t p, V& br, V& bi, V wr, V wi, V& re, V& im) const {
        V::splitPairs(V::load(spectrum + 2 * p), V::load(spectrum + 2 * (p + apart())), re, im);
        invPreTw(re, im, br, bi, wr, wi);
    }
    FPS_INLINE void step(std::int64_t p, V br, V bi, V wr, V wi, V& re, V& im) const {
        V fr, fi;
        V::splitPairs(V::load(spectrum + 2 * p), V::load(spectrum + 2 * (p + apart())), fr, fi);
        invPreTw(fr, fi, br, bi, wr, wi);
        re = fr;
        im = fi;
    }
    // Row 0 of the first group: bin M (the mirror of bin 0) and entries -2
    // and -1 lie outside the arrays, so copies with zeros in their places
    // stand in for them, and point 0 (lane 0) is set after.
    void firstRow(V& re, V& im) const {
        alignas(64) float top[W] = {};
        std::memcpy(top, spectrum + 2 * (size() - H + 1), sizeof(float) * (W - 2));
        V wr, wi;
        if constexpr (TwoLevel)
            blockStartTwiddles(0, wr, wi);  // with Blocks lane 0's twiddle is not used
        else if constexpr (Blocks)
            lowerTwiddles(0, wr, wi);  // lane 0's twiddle is not used
        else
            startTwiddles(wr, wi);
        lowerRow(0, top, spectrum + 2 * (size() - apart() - H + 1), wr, wi, re, im);
        setPointZero(re, im);
    }
    // Lane 0 of row 0 is point 0, which pairs bins 0 and M (entries 0 and 1
    // of the Perm spectrum) rather than a bin with its mirror.
    FPS_INLINE void setPointZero(V& re, V& im) const {
        alignas(64) float r[W], i[W];
        re.store(r);
        im.store(i);
        r[0] = spectrum[0] + spectrum[1];
        i[0] = spectrum[0] - spectrum[1];
        re = V::load(r);
        im = V::load(i);
    }
};

// Inverse real FFT of a plan whose half-length complex FFT is the radix
// kernel of V, with the pre-pass folded into the kernel's first pass; the
// real twiddles are two-level tables when TwoLevel, else plain ones, laid out
// by foldedPrePassTwiddles for the gather passes when Blocks (always on
// sixteen lanes).
template <class V, bool TwoLevel = false, bool Blocks = !kRadix2Front<V, WideSchedule>>
void realInverseFolded(const Pow2RealPlan* P, const float* src, float* dst, float* work, bool scaled) {
    constexpr int W = V::width;
    const int c = P->order - 1;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = WideSchedule::firstPass(c, W);
    const float* tw = P->invRealTwiddles;
    constexpr bool radix2Front = kRadix2Front<V, WideSchedule>;
    if constexpr (radix2Front) {
        if (!TwoLevel && pairLaneBlocks<V, WideSchedule>(c)) {
            firstPassSpan16Rows<V, {.inverse = true, .pairLanes = true}>(InvPrePassRows<V, 8>{src, tw, M, M / 16},
                                                                         scratch, c);
            radixStagesAfterSpan16<V, WideSchedule, {.inverse = true, .interleave = true, .pairLanes = true}>(
                scratch, dst, c, P->radixTwiddles, scaled, P->scale);
            return;
        }
        if (!TwoLevel && c <= kSpan16FoldMaxOrder) {
            firstPassSpan16Rows<V, {.inverse = true}>(InvPrePassRows<V, 8>{src, tw, M, M / 16}, scratch, c);
            radixStagesAfterSpan16<V, WideSchedule, {.inverse = true, .interleave = true}>(
                scratch, dst, c, P->radixTwiddles, scaled, P->scale);
            return;
        }
    }
    // the gather pass of cfftOrder6to17: rows of W consecutive points; the
    // sixteen-lane plans lay the table out for it (foldedPrePassTwiddles),
    // and the eight-lane ones where Blocks
    constexpr int L = radix2Front ? 8 : 16;
    constexpr bool blocks = Blocks;
    static_assert(radix2Front || blocks, "the sixteen-lane table in blocks");
    if constexpr (radix2Front) {
        if (c >= kGatherInBlocksFromOrder) {
            using Rows = InvPrePassRows<V, L, {.twoLevel = TwoLevel, .blocks = blocks}>;
            const int done = firstPassGatherBlockStages<V, true, WideSchedule>(Rows{src, tw, M, W / 2}, scratch, c,
                                                                                P->radixTwiddles, P->bitrevTable);
            radixStages<V, true, true, WideSchedule>(scratch, dst, c, first, P->radixTwiddles, scaled, P->scale, false,
                                                     true, NoJoinedLast{}, done);
            return;
        }
    }
    if constexpr (blocks) {
        using Rows = InvPrePassRows<V, L, {.twoLevel = TwoLevel, .blocks = true}>;
        firstPassGatherRows<V, L, true>(Rows{src, tw, M, W / 2}, scratch, M, P->bitrevTable);
    } else {
        firstPassGatherRows<V, L, true>(InvPrePassRows<V, L, {.twoLevel = TwoLevel}>{src, tw, M, W / 2}, scratch, M,
                                        P->bitrevTable);
    }
    if constexpr (radix2Front)
        radixStagesAfterGather<V, WideSchedule, {.inverse = true, .interleave = true}>(
            scratch, dst, c, P->radixTwiddles, scaled, P->scale);
    else
        radixStages<V, true, true, WideSchedule>(scratch, dst, c, first, P->radixTwiddles, scaled, P->scale);
}

// Inverse real FFT of a plan whose half-length complex FFT is the
// cache-blocked recursion of V (eight lanes), out of place: the pre-pass runs
// on the loads of the span-16 first pass that gathers the whole array into
// dst, then the recursion finishes there.
// leafLayout: the leaves' radix layout where the plan's radixTwiddles hold
// another (null: radixTwiddles).
template <class V, bool TwoLevel = false>
void realInverseFoldedLarge(const Pow2RealPlan* P, const float* src, float* dst, float* work, bool scaled,
                            const float* leafLayout = nullptr) {
    static_assert(kRadix2Front<V, WideSchedule>, "the eight-lane span-16 first pass");
    const int c = P->order - 1;
    const std::int64_t M = std::int64_t(1) << c;
    // Complex orders 17 and 18 (the shared mirrors' steps) with the order a
    // constant: the steps' row, twiddle and segment addresses are offsets
    // of constants, where sixty-odd stack moves per pair of steps held the
    // sizes and offsets.
    const auto pass = [&](auto order) {
        if constexpr (std::is_same_v<decltype(order), int>) {
            using Rows = InvPrePassRows<V, 8, {.twoLevel = TwoLevel, .blocksApart = TwoLevel}>;
            firstPassSpan16Rows<V, {.inverse = true}>(Rows{src, P->invRealTwiddles, M, M / 16}, dst, order);
        } else {
            using Rows = InvPrePassRows<V, 8, {.twoLevel = true, .blocksApart = true, .order = decltype(order)::value}>;
            firstPassSpan16Rows<V, {.inverse = true}>(Rows{src, P->invRealTwiddles, M, M / 16}, dst, order);
        }
    };
    if (TwoLevel && c == 17)
        pass(std::integral_constant<int, 17>{});
    else if (TwoLevel && c == 18)
        pass(std::integral_constant<int, 18>{});
    else
        pass(c);
    const LargeTables tables{leafLayout ? leafLayout : P->radixTwiddles, P->levelTwiddles, P->workBytes};
    cfftLargeRec<V, true, WideLargeShape>(tables, dst, c, 0, work, scaled, P->scale, true);
}

}  // namespace FPS_VARIANT
}  // namespace fps
