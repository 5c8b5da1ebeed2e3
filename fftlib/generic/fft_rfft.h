// The power-of-two real FFT: plan layout, sizes, plan construction and the
// forward (real to Perm) and inverse (Perm to real) transforms, written once
// over a vector type V and a narrower vector type VN (used for complex orders
// the wide kernels do not cover).
//
// A real transform of N = 2^m points is a complex FFT of M = N/2 points over
// the even and odd samples taken as real and imaginary parts, plus a real
// post-pass (forward) or pre-pass (inverse).  Lengths up to 16 use
// straight-line codelets; lengths 32 and 64 keep no complex-FFT tables in the
// plan and use tables built into the code.
//
// Plan layout (one block in caller memory, 64-byte aligned): a 144-byte header
// followed by the tables.  The first table starts right after the header,
// every later one at the next multiple of 64.
//   m 0..4:   no tables
//   m 5..6:   forward and inverse real twiddles
//   m 7..18:  bit-reversal table, radix twiddle layout, real twiddles
//   m 19..29: tiled bit-reversal tables (or the plain table for m = 19), the
//             leaf radix layout, the level twiddle tables (deepest first),
//             real twiddles
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/fft_codelets.h"
#include "generic/fft_complex.h"
#include "generic/fft_large.h"
#include "generic/fft_tables.h"

namespace fps {
namespace FPS_VARIANT {

using ::fps::Pow2RealPlan;

inline constexpr int kPow2MaxOrder = 29;

// ---- sizes --------------------------------------------------------------

template <class Shape = SseLargeShape>
void cfftLargeGetSizesRec(int c, std::int64_t& S, std::int64_t& I, std::int64_t& W) {
    const int s = Shape::split(c), d = c - s;
    if (d > Shape::leafMaxOrder) {
        cfftLargeGetSizesRec<Shape>(d, S, I, W);
    } else {
        S = round64((std::int64_t(8) << d) + 8);
        I = 0;
        W = round64(std::int64_t(8) << d);
    }
    S += std::int64_t(4) << c;
    const std::int64_t g = std::int64_t(8) << (s + 6);
    if (W < g) W = g;
}

inline void cfftGetSizes(int c, std::int64_t& S, std::int64_t& I, std::int64_t& W) {
    if (c <= 17) {
        S = round64((std::int64_t(8) << c) + 8) + round64((std::int64_t(1) << c) + 4);
        I = 0;
        W = round64(std::int64_t(8) << c);
        return;
    }
    cfftLargeGetSizesRec(c, S, I, W);
    if (c >= 19) {
        S += (std::int64_t(1) << (c - 10)) + 4160;
        if (W < 65536) W = 65536;
    } else {
        S += round64((std::int64_t(1) << c) + 4);
    }
}

// Byte counts of the plan memory, init buffer and work buffer for real order
// m (0..29), each with the slack for rounding its address up to 64.
inline void pow2RealSizes(int m, int* specBytes, int* initBytes, int* workBytes) {
    if (m <= 4) {
        *specBytes = 208;
        *initBytes = 0;
        *workBytes = 0;
        return;
    }
    const std::int64_t n = std::int64_t(1) << m;
    std::int64_t S = 0, I = 0, W = 0;
    if (m >= 7) cfftGetSizes(m - 1, S, I, W);
    const std::int64_t R = m <= 20 ? round64(2 * n) : round64(n / 512 + 8192);
    *specBytes = static_cast<int>(S + 2 * R + 256);
    *initBytes = m <= 10 ? 0 : static_cast<int>(I + round64(n + 4) + 64);
    *workBytes = static_cast<int>(W > 0 ? W + 64 : W);
}

// ---- construction -------------------------------------------------------

template <class V, class VN>
inline int pow2GroupWidth(int c) {
    return vectorKernelCovers<V>(c) ? V::width : VN::width;
}

template <class Shape = SseLargeShape>
unsigned char* cfftLargePlanInit(Pow2RealPlan* P, int c, int G, const SineSource& src, int depth,
                                 unsigned char* mem) {
    const int s = Shape::split(c), b = c - s;
    unsigned char* q;
    if (b > Shape::leafMaxOrder) {
        q = cfftLargePlanInit<Shape>(P, b, G, src, depth + 1, mem);
    } else {
        P->radixTwiddles = reinterpret_cast<const float*>(mem);
        q = Shape::Schedule::layoutHoldsFirstPass ? wideRadixTwiddleLayout(b, G, src, mem)
                                                  : radixTwiddleLayout(b, G, src, mem);
        P->workBytes = static_cast<std::int32_t>(std::int64_t(8) << b);
    }
    P->levelTwiddles[depth] = reinterpret_cast<const float*>(q);
    levelTwiddleInit<Shape>(c, G, src, q);
    const std::int32_t g = std::int32_t(8) << (s + 6);
    if (P->workBytes < g) P->workBytes = g;
    return q + (std::int64_t(4) << c);
}

// The variant's own scalar square root and entry stubs of the vector sine and
// cosine (sqrtDouble_<variant>, vecSin_<variant>, vecCos_<variant>): the
// square root gives 1/sqrt(N), the sine and cosine compute the sine tables.
#define FPS_RFFT_CAT2(a, b) a##_##b
#define FPS_RFFT_CAT(a, b) FPS_RFFT_CAT2(a, b)
inline double variantSqrt(double x) { return FPS_RFFT_CAT(sqrtDouble, FPS_VARIANT)(x); }
inline unsigned char* variantSineTable(int m, float* b) {
    return sineTableFromVectorTrig(m, b, FPS_RFFT_CAT(vecSin, FPS_VARIANT), FPS_RFFT_CAT(vecCos, FPS_VARIANT));
}
#undef FPS_RFFT_CAT
#undef FPS_RFFT_CAT2

// Fills the plan header's scaling fields from the flag; false for a flag that
// is not 1, 2, 4 or 8.
inline bool pow2SetScaling(Pow2RealPlan* P, int m, int flag) {
    const std::int64_t n = std::int64_t(1) << m;
    switch (flag) {
        case 1: P->scaleFwd = 1; P->scaleInv = 0; P->scale = 1.0f / static_cast<float>(n); return true;
        case 2: P->scaleFwd = 0; P->scaleInv = 1; P->scale = 1.0f / static_cast<float>(n); return true;
        case 4:
            P->scaleFwd = 1;
            P->scaleInv = 1;
            P->scale = static_cast<float>(1.0 / variantSqrt(static_cast<double>(n)));
            return true;
        case 8: P->scaleFwd = 0; P->scaleInv = 0; P->scale = 0.0f; return true;
        default: return false;
    }
}

// Builds the tables of a plan whose header (kind, order, scaling, hint) is
// already written.  initBuffer holds the sine table for m >= 11 and must not
// be null there.
template <class V, class VN>
void pow2BuildTables(Pow2RealPlan* P, unsigned char* initBuffer) {
    const int m = P->order;
    if (m <= 4) {
        P->workBytes = 0;
        return;
    }
    const int c = m - 1;
    unsigned char* T = reinterpret_cast<unsigned char*>(P) + sizeof(Pow2RealPlan);
    SineSource src{::fps::quarterSineTable, 10};
    if (m >= 11) {
        float* sine = reinterpret_cast<float*>(alignUp64(initBuffer));
        variantSineTable(m, sine);
        src = SineSource{sine, m};
    }
    unsigned char* q;
    if (m <= 6) {
        P->workBytes = 0;
        q = alignUp64(T);
    } else if (m <= 18) {
        P->bitrevTable = reinterpret_cast<const std::int32_t*>(T);
        q = bitrevTableInit(c, reinterpret_cast<std::int32_t*>(T));
        P->radixTwiddles = reinterpret_cast<const float*>(q);
        q = radixTwiddleLayout(c, pow2GroupWidth<V, VN>(c), src, q);
        P->workBytes = static_cast<std::int32_t>(round64(std::int64_t(8) << c));
    } else {
        P->bitrevTable = reinterpret_cast<const std::int32_t*>(T);
        q = c > 18 ? bitrevBlockTablesInit(c, reinterpret_cast<std::int32_t*>(T))
                   : bitrevTableInit(c, reinterpret_cast<std::int32_t*>(T));
        q = cfftLargePlanInit(P, c, V::width, src, 0, q);
        if (c > 18 && P->workBytes < 0x10000) P->workBytes = 0x10000;
    }
    P->fwdRealTwiddles = reinterpret_cast<const float*>(q);
    q = realTwiddleInit(m, true, src, q);
    P->invRealTwiddles = reinterpret_cast<const float*>(q);
    realTwiddleInit(m, false, src, q);
}

// ---- small codelets -----------------------------------------------------

// Radix layouts (groups of four positions) and bit-reversal tables of complex
// orders 4 and 5, built at compile time: real orders 5 and 6 keep no tables
// of their own in the specification.
struct SmallOrderTables {
    float layout4[24];  // radix-4 stage of span 16
    float layout5[56];  // radix-8 stage of span 32
    std::int32_t bitrev4[5];
    std::int32_t bitrev5[9];
};
constexpr SmallOrderTables makeSmallOrderTables() {
    SmallOrderTables t{};
    for (int k = 1; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            t.layout4[8 * (k - 1) + j] = cos32(2 * k * j);
            t.layout4[8 * (k - 1) + 4 + j] = -sin32(2 * k * j);
        }
    for (int k = 1; k < 8; ++k)
        for (int j = 0; j < 4; ++j) {
            t.layout5[8 * (k - 1) + j] = cos32(k * j);
            t.layout5[8 * (k - 1) + 4 + j] = -sin32(k * j);
        }
    for (int i = 0; i < 4; ++i) t.bitrev4[i] = 2 * reverseBits(i, 2);
    for (int i = 0; i < 8; ++i) t.bitrev5[i] = 2 * reverseBits(i, 3);
    return t;
}
inline constexpr SmallOrderTables kSmallOrderTables = makeSmallOrderTables();

// Complex DFT of 16 or 32 points (complex order c = 4, 5), scaled when asked;
// src == dst allowed.
template <class VN, bool Inv>
FPS_INLINE void complexSmall(int c, const float* src, float* dst, float f, bool scaled) {
    if constexpr (VN::width == 4) {
        alignas(64) float scratch[64];
        if (c == 4)
            cfftOrder6to17<VN, Inv>(src, dst, 4, kSmallOrderTables.layout4, kSmallOrderTables.bitrev4, scratch,
                                scaled, f);
        else
            cfftOrder6to17<VN, Inv>(src, dst, 5, kSmallOrderTables.layout5, kSmallOrderTables.bitrev5, scratch,
                                scaled, f);
    } else {
        if (c == 4)
            complexCodelet<16, Inv>(src, dst, f, scaled);
        else
            complexCodelet<32, Inv>(src, dst, f, scaled);
    }
}

template <int N>
FPS_INLINE void realFwdCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    for (int i = 0; i < N; ++i) {
        re[i] = scaled ? src[i] * f : src[i];
        im[i] = 0.0f;
    }
    if (scaled) keepRoundedArray(re);  // the butterflies add the products in pairs
    dft<N, false>(re, im);
    dst[0] = re[0];
    if constexpr (N > 1) {
        dst[1] = re[N / 2];
        for (int k = 1; k < N / 2; ++k) {
            dst[2 * k] = re[k];
            dst[2 * k + 1] = im[k];
        }
    }
}

template <int N>
FPS_INLINE void realInvCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    re[0] = src[0];
    im[0] = 0.0f;
    if constexpr (N > 1) {
        re[N / 2] = src[1];
        im[N / 2] = 0.0f;
        for (int k = 1; k < N / 2; ++k) {
            re[k] = src[2 * k];
            im[k] = src[2 * k + 1];
            re[N - k] = src[2 * k];
            im[N - k] = -src[2 * k + 1];
        }
    }
    dft<N, true>(re, im);
    for (int i = 0; i < N; ++i) dst[i] = scaled ? re[i] * f : re[i];
}

template <int N, bool Inv>
FPS_INLINE void complexCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    for (int i = 0; i < N; ++i) {
        re[i] = src[2 * i];
        im[i] = src[2 * i + 1];
    }
    dft<N, Inv>(re, im);
    for (int i = 0; i < N; ++i) {
        dst[2 * i] = scaled ? re[i] * f : re[i];
        dst[2 * i + 1] = scaled ? im[i] * f : im[i];
    }
}

inline void realSmallForward(int m, const float* src, float* dst, float f, bool scaled) {
    switch (m) {
        case 0: realFwdCodelet<1>(src, dst, f, scaled); break;
        case 1: realFwdCodelet<2>(src, dst, f, scaled); break;
        case 2: realFwdCodelet<4>(src, dst, f, scaled); break;
        case 3: realFwdCodelet<8>(src, dst, f, scaled); break;
        case 4: realFwdCodelet<16>(src, dst, f, scaled); break;
        default: realFwdCodelet<32>(src, dst, f, scaled); break;
    }
}

inline void realSmallInverse(int m, const float* src, float* dst, float f, bool scaled) {
    switch (m) {
        case 0: realInvCodelet<1>(src, dst, f, scaled); break;
        case 1: realInvCodelet<2>(src, dst, f, scaled); break;
        case 2: realInvCodelet<4>(src, dst, f, scaled); break;
        case 3: realInvCodelet<8>(src, dst, f, scaled); break;
        case 4: realInvCodelet<16>(src, dst, f, scaled); break;
        default: realInvCodelet<32>(src, dst, f, scaled); break;
    }
}

// ---- real post- and pre-pass --------------------------------------------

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
// (realInvPrePassFirstPass) issue more of their operations on the ports of
// the additions and shuffles than on those of the products.  The fused forms
// take register copies (an FMA overwrites one of its sources, and sr, u are
// each used twice), so the loop runs more instructions (callgrind, real
// order 13: 21.4K -> 22.0K per inverse), yet fewer additions.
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
// PairLanes: the blocks in pairLane order (realFwdPostPassSplit).
template <class V, bool TwoLevel = false, bool PairLanes = false, bool Tangent = false>
FPS_INLINE void fwdPostSplitStep(float* data, std::int64_t M, std::int64_t j, const float* tw, V cr, V ci, V nr,
                                 V ni, V br, V bi) {
    constexpr int W = V::width;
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
// fwdPostSplitStep over two-level tables for steps j (block c, next n,
// mirrors b) and H + j (blocks d, nd and mirrors e), one after the other,
// where H is a multiple of the fine table's 1024/W blocks: the two steps
// take the same fine entry, loaded once (their coarse entries are q and q +
// H W/1024).  So in the joined last stage and post-pass
// (radix4LastFwdPostPassSplit), whose steps come in such pairs: H = h / W
// = 2^(m-6) at real order m on eight lanes, and the two-level tables start
// at twoLevelFrom >= 14.  The same operations on the
// same values.  Callgrind per real order-17 forward (the second step's
// index arithmetic and loads go): -17K instructions, 5 % of the sweep.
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
        fwdPostSplitStep<V, TwoLevel>(data, M, j, tw, cr, ci, nr, ni, br, bi);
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
// twiddles only (and column H - 1's); natural lanes.
template <class V, bool TwoLevel = false, class Hs = std::int64_t, bool PairLanes = false,
          bool MirrorTwiddles = false, bool Tangent = false>
void radix4LastFwdPostPassSplit(const float* in, float* data, Hs h, const float* tw, const float* realTw) {
    constexpr int W = V::width;
    const std::int64_t M = 4 * h, H = h / W;
    V xr[4], xi[4], yr[4], yi[4];
    radix4FwdColumn<V>(in, 0, h, tw, xr, xi);
    xr[0].store(data);
    xi[0].store(data + W);
    const float z0r = data[0], z0i = data[W];
    radix4FwdColumn<V>(in, H - 1, h, tw, yr, yi);
    fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, H - 1, realTw, yr[0], yi[0], xr[1], xi[1], xr[3],
                                                      xi[3]);
    fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, 2 * H - 1, realTw, yr[1], yi[1], xr[2], xi[2], xr[2],
                                                      xi[2]);
    // Carried: block i's front blocks and their mirrors, the mirror's fronts.
    V c0r = xr[0], c0i = xi[0], c1r = xr[1], c1i = xi[1], m3r = yr[3], m3i = yi[3], m2r = yr[2], m2i = yi[2];
    V p0r = yr[0], p0i = yi[0], p1r = yr[1], p1i = yi[1];
    for (std::int64_t i = 1; i < H / 2; ++i) {
        if constexpr (MirrorTwiddles) {
            // the twiddles of column i + 16 (three lines) fetched now (see
            // FwdPostPassLast)
            constexpr std::int64_t ahead = 16;
            if (i + ahead < H / 2) {
                const float* const t = tw + 6 * W * (i + ahead);
                for (int k = 0; k < 6 * W; k += 16) __builtin_prefetch(t + k, 0, 3);
            }
        }
        radix4FwdColumn<V>(in, i, h, tw, xr, xi);
        if constexpr (TwoLevel) {
            fwdPostTwoLevelStepPair<V, PairLanes>(data, M, i - 1, H, realTw, c0r, c0i, xr[0], xi[0], m3r, m3i, c1r,
                                                  c1i, xr[1], xi[1], m2r, m2i);
        } else {
            fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, i - 1, realTw, c0r, c0i, xr[0], xi[0], m3r,
                                                              m3i);
            fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, H + i - 1, realTw, c1r, c1i, xr[1], xi[1], m2r,
                                                              m2i);
        }
        if constexpr (MirrorTwiddles)
            radix4MirrorColumn<V, false>(in, i, h, tw + 6 * W * i, yr, yi);
        else
            radix4FwdColumn<V>(in, H - 1 - i, h, tw, yr, yi);
        if constexpr (TwoLevel) {
            fwdPostTwoLevelStepPair<V, PairLanes>(data, M, H - 1 - i, H, realTw, yr[0], yi[0], p0r, p0i, xr[3], xi[3],
                                                  yr[1], yi[1], p1r, p1i, xr[2], xi[2]);
        } else {
            fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, H - 1 - i, realTw, yr[0], yi[0], p0r, p0i,
                                                              xr[3], xi[3]);
            fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, 2 * H - 1 - i, realTw, yr[1], yi[1], p1r, p1i,
                                                              xr[2], xi[2]);
        }
        c0r = xr[0], c0i = xi[0], c1r = xr[1], c1i = xi[1], m3r = yr[3], m3i = yi[3], m2r = yr[2], m2i = yi[2];
        p0r = yr[0], p0i = yi[0], p1r = yr[1], p1i = yi[1];
    }
    fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, H / 2 - 1, realTw, c0r, c0i, p0r, p0i, m3r, m3i);
    fwdPostSplitStep<V, TwoLevel, PairLanes, Tangent>(data, M, H + H / 2 - 1, realTw, c1r, c1i, p1r, p1i, m2r, m2i);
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
// second-level cache every time) the mirror columns take their twiddles
// from the front columns' (MirrorTwiddles): 384 KB less read per forward,
// for two lane permutes per twiddle vector.  In-process A/B: forward
// 0.94-0.96, the pair 1.00 (there the inverse's lines, not the twiddles,
// fill the second-level cache).  The sweep fetches its twiddles 16 columns
// (3 KB) ahead: where they come from the third-level cache or memory (the
// benchmark's calls, each after the other contenders' rounds) the hardware
// prefetchers, with the sweep's sixteen other streams of rows (eight read,
// half of them descending, eight written) to follow, do not keep them
// ahead.  In-process A/B after a 64 MB walk (new/old, p25/p50, 401-601
// rounds): forward 0.934/0.932, 0.957/0.918, 0.948/0.944; pair
// 0.970/0.958, 0.968/0.974, 0.973/0.982.  Into the second-level cache only
// (prefetcht1) the forward gains as much (0.924-0.972) but the inverse
// after it loses 1-2 % (pair 0.97-0.99); non-temporal 1.04-1.09; 8 columns
// ahead forward 0.930/0.930, 0.948/0.898, 32 0.942/0.938 (into the
// second-level cache); the rows of the column 8 ahead fetched too
// 0.956/0.967; the column blocks' twiddles of the stages of spans 2^13 and
// 2^15 fetched a block ahead 0.973/0.972.
// At h = 2^14 (the AVX2 real order-17 forward) the same, as the inverse's
// last stage there does (radix4MirrorTwiddleColumns): the pair (x, y, z and
// the tables, 2.06 MB) then reads 192 KB less, the second half of the last
// stage's twiddles, and fits the 2 MB second-level cache.  In-process A/B
// (both changes, new/old p25/p50): pair 0.967/0.972, 0.936/0.932,
// 0.957/0.960, forward 0.95-0.98, inverse 0.98-1.0.
// There the span is a constant too (a column's rows one pointer plus
// constant offsets, fewer stack references): with fwdPostTwoLevelStepPair
// the sweep takes 327K instructions per forward where it took 360K
// (callgrind; the constant span alone measured 1.007-1.03 of the forward's
// time before the mirror twiddles).
template <class V, bool TwoLevel = false>
struct FwdPostPassLast {
    const float* realTw;
    template <bool PairLanes = false, class Hs>
    void operator()(const float* in, float* data, Hs h, const float* tw) const {
        if constexpr (TwoLevel && !PairLanes && V::width == 8 && std::is_same_v<Hs, std::int64_t>) {
            if (h == (std::int64_t(1) << 15)) {
                radix4LastFwdPostPassSplit<V, TwoLevel, Hs, false, true>(in, data, h, tw, realTw);
                return;
            }
            if (h == (std::int64_t(1) << 14)) {
                radix4LastFwdPostPassSplit<V, TwoLevel, std::integral_constant<std::int64_t, (std::int64_t(1) << 14)>,
                                           false, true>(in, data, {}, tw, realTw);
                return;
            }
        }
        if constexpr (!TwoLevel && V::width == 8) {
            // the table of real order m, 2^m = 8 h, in tangent form
            if (fwdTangentOrder(V::width, std::countr_zero(static_cast<std::uint64_t>(8 * h)))) {
                radix4LastFwdPostPassSplit<V, false, Hs, PairLanes, false, true>(in, data, h, tw, realTw);
                return;
            }
        }
        radix4LastFwdPostPassSplit<V, TwoLevel, Hs, PairLanes>(in, data, h, tw, realTw);
    }
};

// The inverse pre-pass from the Perm spectrum in src to the doubled
// half-length complex spectrum in dst in split blocks of W values (for a
// first pass that reads them so); src == dst allowed.  As in
// realFwdPostPassSplit the mirrors of bins k .. k + W - 1 (k = 1 + W j) are
// block M/W - 1 - j, in natural order, and the front bins are taken in
// descending lane order, their twiddles from a table in that order
// (splitDescendingTwiddles): their results, with the last lane of the step
// before (bin W j), make block j, stored as the step ends.  The same
// operations, bin for bin, as realInvPrePass; bin M/2 keeps its mirror's
// result, as there.  W lanes with the descending members (VecF<16>).
template <class V>
void realInvPrePassSplit(const float* src, float* dst, std::int64_t M, const float* tw) {
    constexpr int W = V::width;
    const float z0r = src[0], z0i = src[1];
    V pr(z0r + z0i), pi(z0r - z0i);  // lane 0: bin 0
    for (std::int64_t j = 0; W * j < M / 2; ++j) {
        const std::int64_t k = W * j + 1;
        const std::int64_t back = M - W * (j + 1);
        V fr, fi, br, bi;
        V::loadPairsDescending(src + 2 * k, fr, fi);
        V::loadInterleaved(src + 2 * back, br, bi);
        const V a = V::load(tw + 2 * (k - 1)), b = V::load(tw + 2 * (k - 1) + W);
        invPreTw(fr, fi, br, bi, a, b);
        V::ascendingFromPrevious(pr, fr).store(dst + 2 * W * j);
        V::ascendingFromPrevious(pi, fi).store(dst + 2 * W * j + W);
        br.store(dst + 2 * back);
        bi.store(dst + 2 * back + W);
        pr = fr;
        pi = fi;
    }
}

// The inverse pre-pass from the Perm spectrum in src to the doubled
// half-length complex spectrum in dst laid out for the rows of the eight-lane
// span-16 first pass (firstPassSpan16Rows over SplitRowPairs); src == dst
// allowed.  With S = M/8 and g = S/2, row p (p a multiple of 4, p mod S < g)
// holds the points p + off(l) in lane l, off = 0, 1, g, g+1, 2, 3, g+2, g+3
// (splitPairs' lane order over the pairs at p and p + g); its real parts are
// stored where points p .. p+3 were, its imaginary parts where p+g .. p+g+3
// were, so the first pass loads a row as two vectors.  The step of block s
// (0..3) and offset j takes the bins k + g + 3 - off(l), k = S s + j + 1
// (the pairs at k and k + g with their lanes reversed), and their mirrors
// M - k - g - 3 + off(l), which are row M - k - g - 3 as it lies, so the
// mirrors' results are stored without a permute; the twiddles come from a
// table in the step's lanes (rowLaneTwiddles).  Row S s + j takes lanes 1, 3
// .. 7 from the step and lanes 0 and 2 (bins S s + j and S s + j + g) from
// the step before; at j = 0 those are bin S s (the block before's last step,
// bin 0 in block 0) and bin S s + g (this block's last step), so that row
// is stored when its block ends (in place, its second half lies over the
// pairs that last step reads).  The same operations, bin for bin, as
// realInvPrePass; bin M/2 keeps its mirror's result, as there.  Eight lanes.
// Where realInvPrePassRows puts the rows: row S b + j (block b = 0..7, j < g
// a multiple of 4) has its real parts at at(b, j) and its imaginary parts im
// floats after them.  RowsAtPoints: where points S b + j .. + 3 and S b + j
// + g .. + 3 lie (so the pass can run in place).
struct RowsAtPoints {
    float* dst;
    std::int64_t S, im;
    RowsAtPoints(float* d, std::int64_t M) : dst(d), S(M / 8), im(M / 8) {}
    FPS_INLINE float* at(std::int64_t b, std::int64_t j) const { return dst + 2 * (S * b + j); }
};

// One step of realInvPrePassRows: bins k + g + 3 - off(l) (k = S s + j + 1)
// and their mirrors with the twiddles at tw; stores the mirrors' row (S (7 -
// s) + g - 4 - j) and returns the bins in the lanes of row k - 1 (yr, yi).
// The mirrors' row goes to mirror (real parts) and mirror + im (imaginary).
// The front bins take the lane reversal (one insert each, which issues on
// three ports) rather than the mirrors, whose results then need no permute
// before their store: two lane-crossing permutes fewer per step than with
// the front bins in the rows' order (those issue on one port, the one every
// shuffle of the step competes for).
// Tangent: the twiddles as rowLaneTwiddles lays them out at
// rowLaneTangent's orders (kRowLaneTangent).
template <class M>
inline constexpr bool kRowLaneTangent = false;
template <std::int64_t Mv>
inline constexpr bool kRowLaneTangent<std::integral_constant<std::int64_t, Mv>> =
    rowLaneTangent(std::countr_zero(static_cast<std::uint64_t>(Mv)) + 1);
template <class V, bool Tangent = false, class M, class G>
FPS_INLINE void invPrePassRowStepTo(const float* src, M m, G g, std::int64_t s, std::int64_t j, const float* tw,
                                    float* mirror, std::int64_t im, V& yr, V& yi) {
    const std::int64_t k = m / 8 * s + j + 1, q = m - k;
    V fr, fi, br, bi;
    V::loadPairsReversed(src + 2 * (k + g), src + 2 * k, fr, fi);
    V::splitPairs(V::load(src + 2 * (q - g - 3)), V::load(src + 2 * (q - 3)), br, bi);
    if constexpr (Tangent)
        invPreTwTangent(fr, fi, br, bi, V::load(tw), V::load(tw + 8));
    else
        invPreTw(fr, fi, br, bi, V::load(tw), V::load(tw + 8));
    br.store(mirror);
    bi.store(mirror + im);
    yr = V::rowLanesOfNext(fr);
    yi = V::rowLanesOfNext(fi);
}
template <class V, bool Tangent, class Place>
FPS_INLINE void invPrePassRowStep(const float* src, const Place& rows, std::int64_t M, std::int64_t g,
                                  std::int64_t s, std::int64_t j, const float* tw, V& yr, V& yi) {
    invPrePassRowStepTo<V, Tangent>(src, M, g, s, j, tw, rows.at(7 - s, g - 4 - j), rows.im, yr, yi);
}
// M may be a std::integral_constant (realInvPrePassRowsAt).
template <class V, class Place = RowsAtPoints, class MT = std::int64_t>
void realInvPrePassRows(const float* src, float* dst, MT M, const float* tw) {
    static_assert(V::width == 8, "rows of eight lanes");
    const std::int64_t S = M / 8, g = S / 2;
    const Place rows(dst, M);
    const float z0r = src[0] + src[1], z0i = src[0] - src[1];
    V cr(z0r), ci(z0i);  // lane 2: bin S s
    for (std::int64_t s = 0; s < 4; ++s) {
        V firstR, firstI, pr, pi;
        invPrePassRowStep<V, kRowLaneTangent<MT>>(src, rows, M, g, s, 0, tw, firstR, firstI);
        tw += 16;
        pr = firstR;
        pi = firstI;
        for (std::int64_t j = 4; j < g; j += 4, tw += 16) {
            V yr, yi;
            invPrePassRowStep<V, kRowLaneTangent<MT>>(src, rows, M, g, s, j, tw, yr, yi);
            float* const row = rows.at(s, j);
            V::blendLanes0And2(yr, pr).store(row);
            V::blendLanes0And2(yi, pi).store(row + rows.im);
            pr = yr;
            pi = yi;
        }
        // row S s: bin S s (lane 2 of the block before's last row; bin 0 in
        // block 0) in lane 0, bin S s + g (lane 0 of this block's last row)
        // in lane 2
        float* const row = rows.at(s, 0);
        V::blendLanes0And2(firstR, V::lane2ThenLane0(pr, cr)).store(row);
        V::blendLanes0And2(firstI, V::lane2ThenLane0(pi, ci)).store(row + rows.im);
        cr = pr;
        ci = pi;
    }
}

// realInvPrePassRows with M = 2^c a std::integral_constant at the complex
// orders 6 to kSpan16FoldMaxOrder, the others as they come: the steps'
// rows and mirrors then lie at constant offsets from their pointers and the
// loop counts are known, so no bounds stay spilled and the short loops of
// the small orders unroll.
template <class V, class Place = RowsAtPoints>
void realInvPrePassRowsAt(const float* src, float* dst, int c, const float* tw) {
    withConstantOrder<6, kSpan16FoldMaxOrder>(
        c, [&](auto order) { realInvPrePassRows<V, Place>(src, dst, pow2Over<1>(order), tw); });
}

// The rows of one span-16 step in realInvPrePassFirstPass: rows 0-3 joined
// from the row-lane outputs of two pre-pass steps of a chain (lanes 0 and 2
// from b, the others from a, as blendLanes0And2 takes them), rows 4-7 (the
// mirrors' rows) stored whole at 16 k floats from m (real parts, then
// imaginary parts).
template <class V>
struct JoinedStepRows {
    const float *a, *b, *m;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t, V& re, V& im) const {
        if constexpr (Row::value < 4) {
            re = V::blendLanes0And2(V::load(a + 16 * Row::value), V::load(b + 16 * Row::value));
            im = V::blendLanes0And2(V::load(a + 16 * Row::value + 8), V::load(b + 16 * Row::value + 8));
        } else {
            re = V::load(m + 16 * Row::value);
            im = V::load(m + 16 * Row::value + 8);
        }
    }
};

// realInvPrePassRows and the span-16 first pass over its rows
// (firstPassSpan16Rows) in one loop, for complex order C, out of place:
// the rows pass through buffers of 2.5 KB that stay in the first-level
// cache instead of a row array of 2^(C+1) floats.  A first-pass step r loads
// the rows S b + r (b = 0..7): rows S s + r (s = 0..3) join pre-pass steps
// (s, r) and (s, r - 4), rows S (7 - s) + r are the mirrors of step
// (s, g - 4 - r).  So the loop runs first-pass steps r and g - 4 - r
// together (r = 0, 4, .. g/2 - 4): an ascending chain of pre-pass steps
// (s, r) and a descending one (s, g - 8 - r), the descending one started
// with steps (s, g - 4) before the loop; the two meet at r = g/2 - 4.
// Each pre-pass step stores its row-lane outputs whole, beside the step
// before's of its chain (two buffers per chain, in turn), and the first-pass
// step joins its rows 0-3 from the two as it loads them (JoinedStepRows),
// where the chains' last outputs were carried in sixteen registers, which
// the loop spilled.  And both chains' pre-pass steps run before either
// first-pass step, so that the first of those (r) finds its rows stored
// half an iteration before, not right behind it (GCC keeps the source's
// order of the steps).  Stack moves per real inverse: order 13 2085 ->
// 1330, order 12 1051 -> 686.  The joins alone (steps in the old order,
// 1020 stack moves at order 13) measured the same as the carried outputs;
// the steps' order alone 0.98-0.995 of the inverse.  Both, in-process A/B
// (p25): real order-13 inverse 0.974-0.994, pair 0.976-1.000 (median
// 0.987); order 12 inverse 0.962-0.987, pair 0.978-0.996.  Written as four
// inlined lambdas in this order: the same steps written straight out
// compiled to other register choices and measured 0.5-1 % slower.  The
// steps run the same operations on the same values as the two passes
// apart; only their order and the rows' place differ.  Scaled: the first
// pass's outputs multiplied by `scale`, a power of two, as
// firstPassSpan16Rows' are.  Eight lanes.
template <class V, bool Inv, int C, bool Scaled = false>
void realInvPrePassFirstPass(const float* src, float* scratch, const float* tw, float scale = 1.0f) {
    static_assert(V::width == 8, "rows of eight lanes");
    constexpr bool PairLanes = pairLaneBlocks<V, WideSchedule>(C);
    constexpr bool Folded = kSpan16FoldedRotations<PairLanes, std::integral_constant<int, C>>;
    constexpr std::int64_t M = std::int64_t(1) << C, S = M / 8, g = S / 2, top = std::int64_t(1) << (C - 5);
    constexpr std::int64_t blockTw = 4 * g;  // the twiddles of a block's g/4 steps
    using MC = std::integral_constant<std::int64_t, M>;
    using GC = std::integral_constant<std::int64_t, g>;
    constexpr bool Tangent = kRowLaneTangent<MC>;
    const V vs(scale);
    V cs[2], sn[2];
    span16Twiddles<V, PairLanes, Scaled>(cs, sn, vs);
    // up[i], down: the mirrors' rows (4-7) of the first-pass steps r and
    // g - 4 - r; ra[i], rd[i]: the row-lane outputs of the ascending and
    // descending chains' steps, i = (r / 4) mod 2
    alignas(64) float up[2][128], down[128], ra[2][64], rd[2][64];
    const float z0r = src[0] + src[1], z0i = src[0] - src[1];
    for (int s = 0; s < 4; ++s) {
        V lr, li;
        invPrePassRowStepTo<V, Tangent>(src, MC{}, GC{}, s, g - 4, tw + blockTw * s + 4 * (g - 4), up[0] + 16 * (7 - s),
                                        8, lr, li);
        lr.store(rd[1] + 16 * s);
        li.store(rd[1] + 16 * s + 8);
    }
    // before row S s of the first step: bin S s (lane 2 of the block
    // before's last row; bin 0 in block 0) in lane 0, bin S s + g (lane 0 of
    // this block's last row) in lane 2, as the rows after it take those
    // lanes from the step before
    for (int s = 3; s >= 0; --s) {
        V::lane2ThenLane0(V::load(rd[1] + 16 * s), s == 0 ? V(z0r) : V::load(rd[1] + 16 * (s - 1)))
            .store(ra[1] + 16 * s);
        V::lane2ThenLane0(V::load(rd[1] + 16 * s + 8), s == 0 ? V(z0i) : V::load(rd[1] + 16 * (s - 1) + 8))
            .store(ra[1] + 16 * s + 8);
    }
    std::int64_t revq = 0;
    const auto pair = [&]<bool Meet>(std::int64_t r, std::bool_constant<Meet>) {
        const int i = (r >> 2) & 1;
        float* const a = up[i];
        float* const next = up[i ^ 1];
        const std::int64_t d = g - 8 - r;
        const auto ascending = [&]() __attribute__((always_inline)) {
            for (int s = 0; s < 4; ++s) {
                V yr, yi;
                invPrePassRowStepTo<V, Tangent>(src, MC{}, GC{}, s, r, tw + blockTw * s + 4 * r, down + 16 * (7 - s), 8,
                                                yr, yi);
                yr.store(ra[i] + 16 * s);
                yi.store(ra[i] + 16 * s + 8);
            }
        };
        const auto descending = [&]() __attribute__((always_inline)) {
            if constexpr (!Meet)
                for (int s = 0; s < 4; ++s) {
                    V yr, yi;
                    invPrePassRowStepTo<V, Tangent>(src, MC{}, GC{}, s, d, tw + blockTw * s + 4 * d,
                                                    next + 16 * (7 - s), 8, yr, yi);
                    yr.store(rd[i] + 16 * s);
                    yi.store(rd[i] + 16 * s + 8);
                }
        };
        const auto firstPassUp = [&]() __attribute__((always_inline)) {
            span16RowsStep<V, Inv, 8, JoinedStepRows<V>, Scaled, PairLanes, Folded>(
                JoinedStepRows<V>{ra[i], ra[i ^ 1], a}, r, S, scratch, revq, top, cs, sn, vs);
        };
        // where the chains meet, d == r: the ascending step's outputs
        const auto firstPassDown = [&]() __attribute__((always_inline)) {
            span16RowsStep<V, Inv, 8, JoinedStepRows<V>, Scaled, PairLanes, Folded>(
                JoinedStepRows<V>{rd[i ^ 1], Meet ? ra[i] : rd[i], down}, g - 4 - r, S, scratch, top - 2 - revq, top,
                cs, sn, vs);
        };
        ascending();
        descending();
        firstPassUp();
        firstPassDown();
        nextReversed(revq, top);
    };
    for (std::int64_t r = 0; r < g / 2 - 4; r += 4) pair(r, std::false_type{});
    pair(g / 2 - 4, std::true_type{});
}

// Inverse pre-pass: Perm spectrum in src to the doubled half-length complex
// spectrum in dst (dst[0..1] already set); src == dst allowed.  FineBlocks:
// see sweepBinPairs.
template <class V, bool FineBlocks = false>
void realInvPrePass(const float* src, float* dst, std::int64_t M, int m, const float* tw, int twoLevelFrom = 21) {
    sweepBinPairs<V, FineBlocks>(src, dst, M, m, tw, invPreTw<V>, invPreTw<V>, twoLevelFrom);
}

// ---- transforms ---------------------------------------------------------

template <class V, class VN, bool Inv>
void pow2ComplexFft(const Pow2RealPlan* P, const float* src, float* dst, float* work, bool doScale) {
    const int c = P->order - 1;
    if (c <= 17) {
        if (vectorKernelCovers<V>(c))
            cfftOrder6to17<V, Inv>(src, dst, c, P->radixTwiddles, P->bitrevTable, work, doScale, P->scale);
        else
            cfftOrder6to17<VN, Inv>(src, dst, c, P->radixTwiddles, P->bitrevTable, work, doScale, P->scale);
    } else {
        const LargeTables T{P->radixTwiddles, P->levelTwiddles, P->workBytes};
        cfftLarge<V, Inv>(T, src, dst, c, work, doScale, P->scale);
    }
}

// Forward real FFT: N real samples to the Perm spectrum.  src == dst allowed;
// work is the 64-aligned work area (null when the plan records none).
template <class V, class VN>
void pow2RealForward(const Pow2RealPlan* P, const float* src, float* dst, float* work) {
    const int m = P->order;
    const bool scaled = P->scaleFwd != 0;
    if (m <= 4) {
        realSmallForward(m, src, dst, P->scale, scaled);
        return;
    }
    const std::int64_t M = std::int64_t(1) << (m - 1);
    if (m <= 6)
        complexSmall<VN, false>(m - 1, src, dst, P->scale, scaled);
    else
        pow2ComplexFft<V, VN, false>(P, src, dst, work, scaled);
    const float a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    if ((M / 2) % V::width == 0)
        realFwdPostPass<V>(dst, M, m, P->fwdRealTwiddles);
    else
        realFwdPostPass<VN>(dst, M, m, P->fwdRealTwiddles);
}

// Inverse real FFT: the Perm spectrum to N real samples.
template <class V, class VN>
void pow2RealInverse(const Pow2RealPlan* P, const float* src, float* dst, float* work) {
    const int m = P->order;
    const bool scaled = P->scaleInv != 0;
    if (m <= 4) {
        realSmallInverse(m, src, dst, P->scale, scaled);
        return;
    }
    const std::int64_t M = std::int64_t(1) << (m - 1);
    const float a = src[0], b = src[1];
    if ((M / 2) % V::width == 0)
        realInvPrePass<V>(src, dst, M, m, P->invRealTwiddles);
    else
        realInvPrePass<VN>(src, dst, M, m, P->invRealTwiddles);
    dst[0] = a + b;
    dst[1] = a - b;
    if (m <= 6)
        complexSmall<VN, true>(m - 1, dst, dst, P->scale, scaled);
    else
        pow2ComplexFft<V, VN, true>(P, dst, dst, work, scaled);
}

}  // namespace FPS_VARIANT
}  // namespace fps
