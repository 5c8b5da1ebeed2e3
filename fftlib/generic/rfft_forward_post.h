// The power-of-two real FFT: the forward's post-pass, on its own
// (realFwdPostPass, the split forms) and joined to the complex FFT's last
// radix-4 stage (FwdPostPassLast).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/cfft_radix_stages.h"
#include "generic/rfft_pass_steps.h"

namespace fps {
namespace FPS_VARIANT {

// The options of the forward post-pass's split steps and of the last stage
// joined to them, named at the call:
// radix4LastFwdPostPassSplit<V, {.twoLevel = true, .mirrorTwiddles = true}>(...).
struct PostPassOptions {
    bool twoLevel = false;        // over the two-level tables
    bool pairLanes = false;       // the blocks in pairLane order (pairLaneBlocks)
    bool mirrorTwiddles = false;  // the mirror columns' twiddles from the first half's
    bool tangent = false;         // the real twiddles in tangent form
};

// Forward post-pass over data (2M floats) holding Z with Z[0] already
// replaced by (X[0], X[N/2]).
template <class V>
void realFwdPostPass(float* data, std::int64_t M, int m, const float* tw, int twoLevelFrom = 21) {
    sweepBinPairs<V>(data, data, M, m, tw, fwdPostHalfTw<V>, fwdPostFullTw<V>, twoLevelFrom);
}

// The forward post-pass over data (2M floats) holding Z in split blocks of W
// values (W real parts, then W imaginary parts; Z[0] not yet replaced), as the
// radix kernel's last stage leaves them when it does not interleave: writes
// the Perm spectrum, Z[0] replaced by (X[0], X[N/2]).  Bins k .. k + W - 1
// (k = 1 + W j) pair with their mirrors, block M/W - 1 - j, which are loaded
// and stored in natural order; the front bins come from blocks j and j + 1 in
// descending lane order (one permute per part), and their twiddles from a
// table in that order (splitDescendingTwiddles: block j, the first parts,
// then the second parts).  Block j + 1 is carried to the next step in
// registers (the front stores write its first two floats).  The same
// operations, bin for bin, as realFwdPostPass on the interleaved spectrum;
// the self-paired bin M/2 keeps its mirror's result, stored last there too.
// W lanes with the descending members (VecF<16>, VecF<8>).
// PairLanes: the blocks in pairLane order (pairLaneBlocks): a block of
// mirrors as loaded holds bin M - W (j + 1) + pairLane(l) in lane l, so the
// front bins go to the lanes of 8 j + 8 - pairLane(l) (mirrorFromBlocks, one
// permute per part as well), their twiddles from a table in that order, and
// both are stored as whole vectors (storeFrontAndMirrors).
// The front bins of step j from block j (c) and block j + 1 (n), in the
// lanes of their mirrors.
template <class V, bool PairLanes>
FPS_INLINE V frontBins(V c, V n) {
    if constexpr (PairLanes)
        return V::mirrorFromBlocks(c, n);
    else
        return V::descendingFromNext(c, n);
}
// Step j's front bins and their mirrors stored as the Perm spectrum's pairs.
template <class V, bool PairLanes>
FPS_INLINE void storeFrontAndMirrors(float* data, std::int64_t M, std::int64_t j, V fr, V fi, V br, V bi) {
    constexpr int W = V::width;
    if constexpr (PairLanes) {
        V::storePairsDescendingWhole(data + 2 * (W * j + 1), fr, fi);
        storePairs(data + 2 * (M - W * (j + 1)), br, bi);
    } else {
        V::storeInterleavedDescending(data + 2 * (W * j + 1), fr, fi);
        V::storeInterleaved(data + 2 * (M - W * (j + 1)), br, bi);
    }
}
// The sweep of realFwdPostPassSplit; twiddleStep(j, fr, fi, br, bi) turns
// step j's front bins and mirrors with their twiddles.
template <class V, bool PairLanes = false, class TwiddleStep>
FPS_INLINE void fwdPostPassSplitSweep(float* data, std::int64_t M, TwiddleStep twiddleStep) {
    constexpr int W = V::width;
    const float z0r = data[0], z0i = data[W];
    V cr = V::load(data), ci = V::load(data + W);
    for (std::int64_t j = 0; W * j < M / 2; ++j) {
        const float* next = data + 2 * W * (j + 1);
        const float* back = data + 2 * (M - W * (j + 1));
        const V nr = V::load(next), ni = V::load(next + W);
        V fr = frontBins<V, PairLanes>(cr, nr), fi = frontBins<V, PairLanes>(ci, ni);
        V br = V::load(back), bi = V::load(back + W);
        twiddleStep(j, fr, fi, br, bi);
        storeFrontAndMirrors<V, PairLanes>(data, M, j, fr, fi, br, bi);
        cr = nr;
        ci = ni;
    }
    data[0] = z0r + z0i;
    data[1] = z0r - z0i;
}
// Tangent: the table as fwdTangentOrder's orders lay it out.
template <class V, bool PairLanes = false, bool Tangent = false>
void realFwdPostPassSplit(float* data, std::int64_t M, const float* tw) {
    constexpr int W = V::width;
    fwdPostPassSplitSweep<V, PairLanes>(data, M, [tw](std::int64_t j, V& fr, V& fi, V& br, V& bi)
                                                      __attribute__((always_inline)) {
        const float* t = tw + 2 * W * j;
        const V a = V::load(t), b = V::load(t + W);
        fwdPostHalfTwOf<Tangent>(fr, fi, br, bi, a, b);
    });
}

// realFwdPostPassSplit over two-level tables (real orders from twoLevelFrom
// on): the twiddle of bin k = 1024 q + r (r = 1 .. 1024) is fine entry r
// times coarse entry q, formed and used as realFwdPostPass forms and uses it
// (fwdPostFullTw); the W bins of a step share q.  The 1024 fine entries are
// laid out as splitDescendingTwiddles lays out a plain table of 1024 entries
// (splitDescendingFineTwiddles), so a step loads its fine twiddles as two
// vectors, from block j mod 1024/W.
// Step j's front bins and mirrors with their two-level twiddles.
template <class V>
FPS_INLINE void fwdPostTwoLevelTw(std::int64_t j, const float* tw, V& fr, V& fi, V& br, V& bi) {
    constexpr int W = V::width;
    constexpr std::int64_t kFineBlocks = 1024 / W;
    const float* coarse = tw + 2048;
    const std::uint64_t q = static_cast<std::uint64_t>(j) / kFineBlocks;  // j >= 0
    const float* fine = tw + 2 * W * (static_cast<std::uint64_t>(j) % kFineBlocks);
    const V gr = V::load(fine), gi = V::load(fine + W);
    const V Gr(coarse[2 * q]), Gi(coarse[2 * q + 1]);
    const V wr = gr * Gr - gi * Gi, wi = gi * Gr + gr * Gi;
    fwdPostFullTw(fr, fi, br, bi, wr, wi);
}
// fwdPostTwoLevelTw's twiddle (wr, wi) from fine entry (gr, gi) and coarse
// entry q (fwdPostTwoLevelStepPair).
template <class V>
FPS_INLINE void twoLevelTwiddle(V gr, V gi, std::uint64_t q, const float* tw, V& wr, V& wi) {
    const float* coarse = tw + 2048;
    const V Gr(coarse[2 * q]), Gi(coarse[2 * q + 1]);
    wr = gr * Gr - gi * Gi;
    wi = gi * Gr + gr * Gi;
}
template <class V>
void realFwdPostPassSplitTwoLevel(float* data, std::int64_t M, const float* tw) {
    fwdPostPassSplitSweep<V>(data, M, [tw](std::int64_t j, V& fr, V& fi, V& br, V& bi) __attribute__((always_inline)) {
        fwdPostTwoLevelTw<V>(j, tw, fr, fi, br, bi);
    });
}

// One step of realFwdPostPassSplit from registers: bins k .. k + W - 1
// (k = 1 + W j) from block j (c) and lane 0 of block j + 1 (n), their mirrors
// block M/W - 1 - j (b); the front bins are stored first.
// TwoLevel: over the two-level tables (realFwdPostPassSplitTwoLevel);
// PairLanes: the blocks in pairLane order (realFwdPostPassSplit); Tangent:
// the table in tangent form.  Options: twoLevel, pairLanes, tangent.
template <class V, PostPassOptions O>
FPS_INLINE void fwdPostSplitStep(float* data, std::int64_t M, std::int64_t j, const float* tw, V cr, V ci, V nr,
                                 V ni, V br, V bi) {
    constexpr int W = V::width;
    constexpr bool TwoLevel = O.twoLevel, PairLanes = O.pairLanes, Tangent = O.tangent;
    V fr = frontBins<V, PairLanes>(cr, nr), fi = frontBins<V, PairLanes>(ci, ni);
    if constexpr (TwoLevel) {
        fwdPostTwoLevelTw<V>(j, tw, fr, fi, br, bi);
    } else {
        const V a = V::load(tw + 2 * W * j), b = V::load(tw + 2 * W * j + W);
        fwdPostHalfTwOf<Tangent>(fr, fi, br, bi, a, b);
    }
    storeFrontAndMirrors<V, PairLanes>(data, M, j, fr, fi, br, bi);
}
// fwdPostSplitStep over two-level tables with step j's twiddle (wr, wi)
// formed by the caller.
template <class V, bool PairLanes = false>
FPS_INLINE void fwdPostSplitStepTwiddled(float* data, std::int64_t M, std::int64_t j, V wr, V wi, V cr, V ci, V nr,
                                         V ni, V br, V bi) {
    V fr = frontBins<V, PairLanes>(cr, nr), fi = frontBins<V, PairLanes>(ci, ni);
    fwdPostFullTw(fr, fi, br, bi, wr, wi);
    storeFrontAndMirrors<V, PairLanes>(data, M, j, fr, fi, br, bi);
}
// fwdPostSplitStep over two-level tables for steps j (block c, next n, mirrors
// b) and H + j (blocks d, nd and mirrors e), one after the other, where H is a
// multiple of the fine table's 1024/W blocks: the two steps take the same fine
// entry, loaded once (their coarse entries are q and q + H W/1024).  So in the
// joined last stage and post-pass (radix4LastFwdPostPassSplit), whose steps
// come in such pairs: H = h / W = 2^(m-6) at real order m on eight lanes, and
// the two-level tables start at twoLevelFrom >= 14.  The same operations on
// the same values.
// Measured (callgrind): bench/results/real_passes.md, fwdPostTwoLevelStepPair.
template <class V, bool PairLanes = false>
FPS_INLINE void fwdPostTwoLevelStepPair(float* data, std::int64_t M, std::int64_t j, std::int64_t H, const float* tw,
                                        V cr, V ci, V nr, V ni, V br, V bi, V dr, V di, V ndr, V ndi, V er, V ei) {
    constexpr int W = V::width;
    constexpr std::uint64_t kFineBlocks = 1024 / W;
    const std::uint64_t u = static_cast<std::uint64_t>(j);  // j >= 0
    const float* fine = tw + 2 * W * (u % kFineBlocks);
    const V gr = V::load(fine), gi = V::load(fine + W);
    V wr, wi;
    twoLevelTwiddle<V>(gr, gi, u / kFineBlocks, tw, wr, wi);
    fwdPostSplitStepTwiddled<V, PairLanes>(data, M, j, wr, wi, cr, ci, nr, ni, br, bi);
    twoLevelTwiddle<V>(gr, gi, u / kFineBlocks + static_cast<std::uint64_t>(H) / kFineBlocks, tw, wr, wi);
    fwdPostSplitStepTwiddled<V, PairLanes>(data, M, H + j, wr, wi, dr, di, ndr, ndi, er, ei);
}

// realFwdPostPassSplit's steps run with the cache-blocked recursion's last
// combining stage (cfftLargeRec's Joined), from the stage's outputs in split
// blocks: the array is written once, by the post-pass, instead of by the
// stage and then read and written again by a sweep of its own.  The same
// operations, bin for bin, as realFwdPostPass (over a table in the split
// pass's order).
template <class V, bool TwoLevel>
struct FwdPostPassJoined {
    std::int64_t M;
    const float* tw;
    FPS_INLINE void zero(float* data, float z0r, float z0i) const {
        data[0] = z0r + z0i;
        data[1] = z0r - z0i;
    }
    FPS_INLINE void step(float* data, std::int64_t j, V cr, V ci, V nr, V ni, V br, V bi) const {
        fwdPostSplitStep<V, {.twoLevel = TwoLevel}>(data, M, j, tw, cr, ci, nr, ni, br, bi);
    }
};

// Position block a (positions W a .. W a + W - 1) of the radix-4 stage of
// span 4h over one group (radixColumns<V, 4, false, false>, the same
// operations): out[q] is the block of positions W a + q h.
template <class V, class Hs = std::int64_t>
FPS_INLINE void radix4FwdColumn(const float* in, std::int64_t a, Hs h, const float* tw, V (&re)[4],
                                V (&im)[4]) {
    constexpr int W = V::width;
    const float* t = tw + 6 * W * a;
    for (int q = 0; q < 4; ++q) {
        const int u = reverseBits(q, 2);
        const float* s = in + 2 * (W * a + q * h);
        re[u] = V::load(s);
        im[u] = V::load(s + W);
    }
    for (int u = 1; u < 4; ++u)
        mulTwiddle<false>(re[u], im[u], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
    dft<4, false>(re, im);
}

// The forward kernel's last stage, radix 4 over the whole array of M = 4h
// values in split blocks (in; twiddles tw), and realFwdPostPassSplit after it
// (real twiddles realTw) in one sweep: the stage's outputs go to the post-pass
// in registers instead of through data.  Writes the Perm spectrum to data
// (in == data allowed: every block is loaded before a step stores over it).
// With H = h / W blocks of positions, position block i gives the blocks
// i + q H (q = 0..3) and block H - 1 - i their mirrors in reverse order, so
// the pass takes the two together (i < H / 2): the steps of the mirror's
// front blocks (H - 1 - i, 2H - 1 - i) take lane 0 of the blocks after
// them from the step before (from block i's outputs at i = 0), and those of
// block i's front blocks (i, H + i) wait for the next step's.  The same
// operations, bin for bin and store for store where two steps write the same
// place (bin M/2: front first, then its mirror), as the stage followed by
// realFwdPostPassSplit.  Eight or sixteen lanes (the descending members); h
// may be a std::integral_constant.  TwoLevel: realFwdPostPassSplitTwoLevel's
// steps over two-level tables instead; PairLanes: the blocks in pairLane
// order (realFwdPostPassSplit).  MirrorTwiddles: the mirror columns H - 1 - i
// take their twiddles from those of columns i and i + 1
// (radix4MirrorColumn), so the sweep reads the first half of the stage's
// twiddles only (and column H - 1's); natural lanes.  Options: twoLevel,
// pairLanes, mirrorTwiddles, tangent.
template <class V, PostPassOptions O, class Hs>
void radix4LastFwdPostPassSplit(const float* in, float* data, Hs h, const float* tw, const float* realTw) {
    constexpr int W = V::width;
    const std::int64_t M = 4 * h, H = h / W;
    V xr[4], xi[4], yr[4], yi[4];
    radix4FwdColumn<V>(in, 0, h, tw, xr, xi);
    xr[0].store(data);
    xi[0].store(data + W);
    const float z0r = data[0], z0i = data[W];
    radix4FwdColumn<V>(in, H - 1, h, tw, yr, yi);
    fwdPostSplitStep<V, O>(data, M, H - 1, realTw, yr[0], yi[0], xr[1], xi[1], xr[3], xi[3]);
    fwdPostSplitStep<V, O>(data, M, 2 * H - 1, realTw, yr[1], yi[1], xr[2], xi[2], xr[2], xi[2]);
    // Carried: block i's front blocks and their mirrors, the mirror's fronts.
    V c0r = xr[0], c0i = xi[0], c1r = xr[1], c1i = xi[1], m3r = yr[3], m3i = yi[3], m2r = yr[2], m2i = yi[2];
    V p0r = yr[0], p0i = yi[0], p1r = yr[1], p1i = yi[1];
    for (std::int64_t i = 1; i < H / 2; ++i) {
        if constexpr (O.mirrorTwiddles) {
            // the twiddles of column i + 16 (three lines) fetched now (see
            // FwdPostPassLast)
            constexpr std::int64_t ahead = 16;
            if (i + ahead < H / 2) {
                const float* const t = tw + 6 * W * (i + ahead);
                for (int k = 0; k < 6 * W; k += 16) __builtin_prefetch(t + k, 0, 3);
            }
        }
        radix4FwdColumn<V>(in, i, h, tw, xr, xi);
        if constexpr (O.twoLevel) {
            fwdPostTwoLevelStepPair<V, O.pairLanes>(data, M, i - 1, H, realTw, c0r, c0i, xr[0], xi[0], m3r, m3i,
                                                    c1r, c1i, xr[1], xi[1], m2r, m2i);
        } else {
            fwdPostSplitStep<V, O>(data, M, i - 1, realTw, c0r, c0i, xr[0], xi[0], m3r, m3i);
            fwdPostSplitStep<V, O>(data, M, H + i - 1, realTw, c1r, c1i, xr[1], xi[1], m2r, m2i);
        }
        if constexpr (O.mirrorTwiddles)
            radix4MirrorColumn<V, false>(in, i, h, tw + 6 * W * i, yr, yi);
        else
            radix4FwdColumn<V>(in, H - 1 - i, h, tw, yr, yi);
        if constexpr (O.twoLevel) {
            fwdPostTwoLevelStepPair<V, O.pairLanes>(data, M, H - 1 - i, H, realTw, yr[0], yi[0], p0r, p0i, xr[3],
                                                    xi[3], yr[1], yi[1], p1r, p1i, xr[2], xi[2]);
        } else {
            fwdPostSplitStep<V, O>(data, M, H - 1 - i, realTw, yr[0], yi[0], p0r, p0i, xr[3], xi[3]);
            fwdPostSplitStep<V, O>(data, M, 2 * H - 1 - i, realTw, yr[1], yi[1], p1r, p1i, xr[2], xi[2]);
        }
        c0r = xr[0], c0i = xi[0], c1r = xr[1], c1i = xi[1], m3r = yr[3], m3i = yi[3], m2r = yr[2], m2i = yi[2];
        p0r = yr[0], p0i = yi[0], p1r = yr[1], p1i = yi[1];
    }
    fwdPostSplitStep<V, O>(data, M, H / 2 - 1, realTw, c0r, c0i, p0r, p0i, m3r, m3i);
    fwdPostSplitStep<V, O>(data, M, H + H / 2 - 1, realTw, c1r, c1i, p1r, p1i, m2r, m2i);
    data[0] = z0r + z0i;
    data[1] = z0r - z0i;
}

// radix4LastFwdPostPassSplit as the last stage of radixStages (see
// NoJoinedLast).  The static stage lists of the eight-lane kernel (real
// orders 12 to 16) hand it the span as a std::integral_constant: the rows
// of a column are one pointer plus constant offsets, which spares registers
// the sweep runs short of (89 stack references in the sweep with the span
// a variable, 50 with it a constant).  PairLanes: the stage lists' blocks in
// pairLane order (pairLaneBlocks).
// Over two-level real tables, eight lanes, at span 2^15 (the AVX2 real
// order-18 forward, whose 768 KB of stage twiddles come from beyond the
// second-level cache every time) the mirror columns take their twiddles from
// the front columns' (MirrorTwiddles): 384 KB less read per forward, for two
// lane permutes per twiddle vector.  The sweep fetches its twiddles 16 columns
// (3 KB) ahead: where they come from the third-level cache or memory (the
// benchmark's calls, each after the other contenders' rounds) the hardware
// prefetchers, with the sweep's sixteen other streams of rows (eight read,
// half of them descending, eight written) to follow, do not keep them ahead.
// At h = 2^14 (the AVX2 real order-17 forward) the same, as the inverse's last
// stage there does (radix4MirrorTwiddleColumns): the pair (x, y, z and the
// tables, 2.06 MB) then reads 192 KB less, the second half of the last stage's
// twiddles, and fits the 2 MB second-level cache.
// There the span is a constant too (a column's rows one pointer plus constant
// offsets, fewer stack references): with fwdPostTwoLevelStepPair the sweep
// takes 327K instructions per forward where it took 360K.
// Measured (bench_ab, callgrind): bench/results/real_passes.md,
// FwdPostPassLast.
template <class V, bool TwoLevel = false>
struct FwdPostPassLast {
    const float* realTw;
    template <bool PairLanes = false, class Hs>
    void operator()(const float* in, float* data, Hs h, const float* tw) const {
        if constexpr (TwoLevel && !PairLanes && V::width == 8 && std::is_same_v<Hs, std::int64_t>) {
            if (h == (std::int64_t(1) << 15)) {
                radix4LastFwdPostPassSplit<V, {.twoLevel = TwoLevel, .mirrorTwiddles = true}>(in, data, h, tw,
                                                                                             realTw);
                return;
            }
            if (h == (std::int64_t(1) << 14)) {
                radix4LastFwdPostPassSplit<V, {.twoLevel = TwoLevel, .mirrorTwiddles = true}>(
                    in, data, std::integral_constant<std::int64_t, (std::int64_t(1) << 14)>{}, tw, realTw);
                return;
            }
        }
        if constexpr (!TwoLevel && V::width == 8) {
            // the table of real order m, 2^m = 8 h, in tangent form
            if (fwdTangentOrder(V::width, std::countr_zero(static_cast<std::uint64_t>(8 * h)))) {
                radix4LastFwdPostPassSplit<V, {.pairLanes = PairLanes, .tangent = true}>(in, data, h, tw, realTw);
                return;
            }
        }
        radix4LastFwdPostPassSplit<V, {.twoLevel = TwoLevel, .pairLanes = PairLanes}>(in, data, h, tw, realTw);
    }
};

}  // namespace FPS_VARIANT
}  // namespace fps
