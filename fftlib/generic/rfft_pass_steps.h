// The power-of-two real FFT: the steps of the real post-pass (forward) and
// pre-pass (inverse) on a pair of mirrored bins, their twiddles (plain,
// tangent form, two-level), and the sweep over all bin pairs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/cfft_basics.h"

namespace fps {
namespace FPS_VARIANT {

// Twiddles (a, b) of bins k..k+W-1 (k odd) from a swapped-pair table whose
// entry 2p holds t = 2p + 2 and entry 2p + 1 holds t = 2p + 1; lane l holds
// bin k + V::pairLane(l), as the bins below.
template <class V>
FPS_INLINE void loadPairedTwiddles(const float* table, std::int64_t k, V& a, V& b) {
    V::loadSwappedPairs(table + 2 * (k - 1), a, b);
}

// Bins k..k+W-1 and their mirrors M-k..M-k-W+1: lane l holds bin
// k + V::pairLane(l) and its mirror (the reversal of the back bins pairs them
// for every lane order pairLane gives).
template <class V>
FPS_INLINE void loadBinPair(const float* d, std::int64_t M, std::int64_t k, V& fr, V& fi, V& br, V& bi) {
    constexpr int W = V::width;
    loadPairs(d + 2 * k, fr, fi);
    V::loadPairsReversed(d + 2 * (M - k - W + 1), br, bi);
}
template <class V>
FPS_INLINE void storeBinPair(float* d, std::int64_t M, std::int64_t k, V fr, V fi, V br, V bi) {
    constexpr int W = V::width;
    storePairs(d + 2 * k, fr, fi);
    V::storePairsReversed(d + 2 * (M - k - W + 1), br, bi);
}

// Forward post-pass step for W bins with twiddle (a, b) = (0.5 cos, 0.5 - 0.5 sin).
template <class V>
FPS_INLINE void fwdPostHalfTw(V& fr, V& fi, V& br, V& bi, V a, V b) {
    V dr = fr - br, di = fi + bi;
    V tr = V::mulAdd(b, dr, a * di), ti = V::mulSub(b, di, a * dr);
    V xr = br + tr, xi = ti - bi;
    V yr = fr - tr, yi = ti - fi;
    fr = xr;
    fi = xi;
    br = yr;
    bi = yi;
}

// fwdPostHalfTw with the twiddle as (a, t), t = b / a = (1 - sin) / cos
// = tan(pi/4 - th/2) in [0, 1] (the forward tables of fwdTangentOrder):
// a (t dr + di) and a (t di - dr) are the products b dr + a di and
// b di - a dr, the factor a taken in the fused sums and differences of the
// outputs.  Two additions and six fused products where fwdPostHalfTw has six
// additions, two products and two fused products (one register copy: u and
// v each need dr and di).  The quotient is bounded, unlike b / a's inverse.
template <class V>
FPS_INLINE void fwdPostHalfTwTangent(V& fr, V& fi, V& br, V& bi, V a, V t) {
    const V dr = fr - br, di = fi + bi;
    const V u = V::mulAdd(t, dr, di), v = V::mulSub(t, di, dr);
    const V xr = V::mulAdd(a, u, br), xi = V::mulSub(a, v, bi);
    const V yr = V::negMulAdd(a, u, fr), yi = V::mulSub(a, v, fi);
    fr = xr;
    fi = xi;
    br = yr;
    bi = yi;
}
// fwdPostHalfTw over the table as it is laid out: (a, b), or (a, b / a)
// where Tangent (fwdTangentOrder).
template <bool Tangent, class V>
FPS_INLINE void fwdPostHalfTwOf(V& fr, V& fi, V& br, V& bi, V a, V b) {
    if constexpr (Tangent)
        fwdPostHalfTwTangent(fr, fi, br, bi, a, b);
    else
        fwdPostHalfTw(fr, fi, br, bi, a, b);
}

// Forward post-pass step with w = e^(-i th) (two-level tables).
template <class V>
FPS_INLINE void fwdPostFullTw(V& fr, V& fi, V& br, V& bi, V wr, V wi) {
    const V h(0.5f);
    V pr = fr * h, pi = fi * h, qr = br * h, qi = bi * h;
    V er = pr + qr, ei = pi - qi, dr = pr - qr, di = pi + qi;
    V tr = V::mulAdd(wi, dr, wr * di), ti = V::mulSub(wi, di, wr * dr);
    fr = er + tr;
    fi = ei + ti;
    br = er - tr;
    bi = ti - ei;
}

// Inverse pre-pass step with w = e^(-i th).
template <class V>
FPS_INLINE void invPreTw(V& fr, V& fi, V& br, V& bi, V wr, V wi) {
    V sr = fr + br, si = fi - bi, dr = fr - br, di = fi + bi;
    V tr = V::mulSub(wi, dr, wr * di), ti = V::mulAdd(wi, di, wr * dr);
    fr = sr + tr;
    fi = si + ti;
    br = sr - tr;
    bi = ti - si;
}

// invPreTw with the twiddle as (c, wi), c = wr / wi (rowLaneTwiddles from
// rowLaneTangent's orders): w d = wi (dr - c di) + i wi (di + c dr), the
// factor wi taken in the fused sums and differences of the outputs.  Four
// additions and six fused products where invPreTw has eight additions, two
// products and two fused products: the joined pre-pass and first pass
// (realInvPrePassFirstPass) issue more of their operations on the ports of the
// additions and shuffles than on those of the products.  The fused forms take
// register copies (an FMA overwrites one of its sources, and sr, u are each
// used twice), so the loop runs more instructions, yet fewer additions.
// Measured (callgrind): bench/results/real_passes.md, invPreTwTangent.
template <class V>
FPS_INLINE void invPreTwTangent(V& fr, V& fi, V& br, V& bi, V c, V wi) {
    V sr = fr + br, si = fi - bi, dr = fr - br, di = fi + bi;
    V u = V::negMulAdd(c, di, dr), v = V::mulAdd(c, dr, di);
    fr = V::mulAdd(wi, u, sr);
    fi = V::mulAdd(wi, v, si);
    br = V::negMulAdd(wi, u, sr);
    bi = V::mulSub(wi, v, si);
}

// Fine x coarse twiddle of the two-level tables: w = f * g.  FineBlocks:
// the fine entries lie in blocks of W (foldedPrePassTwiddles over the 1024
// fine entries: lane l of block j holds r = W j + V::pairLane(l), r = 1024
// in lane 0 of block 0), r = W j + 1: the lanes of r .. r + W - 2 from
// block j, that of r + W - 1 from lane 0 of the next.
template <class V, bool FineBlocks = false>
FPS_INLINE void twoLevelTwiddle(const float* fine, std::int64_t r, float gr, float gi, V& wr, V& wi) {
    V fr, fi;
    if constexpr (FineBlocks) {
        constexpr int W = V::width;
        const float* at = fine + 2 * (r - 1);
        const float* next = fine + 2 * ((r - 1 + W) & 1023);
        fr = V::ascendingFromBlocks(V::load(at), V::load(next));
        fi = V::ascendingFromBlocks(V::load(at + W), V::load(next + W));
    } else {
        loadPairedTwiddles(fine, r, fr, fi);
    }
    const V Gr(gr), Gi(gi);
    wr = fr * Gr - fi * Gi;
    wi = fi * Gr + fr * Gi;
}

// Visits the bin pairs (k, M-k), k = 1 .. M/2, W at a time, from src to dst
// (src == dst allowed).  Below order twoLevelFrom the pass's twiddles come
// straight from its table, handed to `near` as loaded; above, each is the product of
// a fine twiddle (r) and a coarse one (q, from tw + 2048), handed to `far`;
// FineBlocks: the fine entries are laid out in blocks (twoLevelTwiddle).
template <class V, bool FineBlocks = false, class Near, class Far>
FPS_INLINE void sweepBinPairs(const float* src, float* dst, std::int64_t M, int m,
                              const float* tw, Near near, Far far, int twoLevelFrom) {
    constexpr int W = V::width;
    if (m < twoLevelFrom) {
        for (std::int64_t k = 1; k <= M / 2; k += W) {
            V fr, fi, br, bi, a, b;
            loadBinPair(src, M, k, fr, fi, br, bi);
            loadPairedTwiddles(tw, k, a, b);
            near(fr, fi, br, bi, a, b);
            storeBinPair(dst, M, k, fr, fi, br, bi);
        }
        return;
    }
    const float* coarse = tw + 2048;
    for (std::int64_t q = 0; 1024 * q < M / 2; ++q) {
        const float gr = coarse[2 * q], gi = coarse[2 * q + 1];
        for (std::int64_t r = 1; r <= 1024; r += W) {
            const std::int64_t k = 1024 * q + r;
            V fr, fi, br, bi, wr, wi;
            loadBinPair(src, M, k, fr, fi, br, bi);
            twoLevelTwiddle<V, FineBlocks>(tw, r, gr, gi, wr, wi);
            far(fr, fi, br, bi, wr, wi);
            storeBinPair(dst, M, k, fr, fi, br, bi);
        }
    }
}

}  // namespace FPS_VARIANT
}  // namespace fps
