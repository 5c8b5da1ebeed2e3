// Compute entries of the any-length engine: the six real entries (forward and
// inverse in Perm, Packed and HalfSpectrum), the complex entries, the
// power-of-two complex sub-plan transforms, and the methods behind them
// (small-length codelets, factor plans, real split passes and chirp
// convolution; the direct DFTs are in anylen_direct.h).  Included by a
// variant's translation unit after anylen_setup.h, with VecT naming its vector
// type.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "anylen/anylen_parts.h"
#include "anylen/anylen_passes.h"
#include "anylen/anylen_prime.h"
#include "anylen/anylen_setup.h"
#include "generic/fft_complex.h"

namespace fps {
namespace FPS_VARIANT {

namespace anylen {

// ---- small lengths ----------------------------------------------------------

// Complex DFT of N interleaved values, scaled by s when scaled.
template <int N, bool Inv>
void complexCodelet(const float* src, float* dst, float s, bool scaled) {
    Lane1 re[N], im[N];
    for (int k = 0; k < N; ++k) {
        re[k].v = src[2 * k];
        im[k].v = src[2 * k + 1];
    }
    bfly<N, Inv>(re, im);
    for (int k = 0; k < N; ++k) {
        dst[2 * k] = scaled ? re[k].v * s : re[k].v;
        dst[2 * k + 1] = scaled ? im[k].v * s : im[k].v;
    }
}

// Forward real DFT of N samples into Perm, scaled by s when scaled.
template <int N>
void realCodeletFwd(const float* src, float* dst, float s, bool scaled) {
    Lane1 re[N], im[N];
    for (int k = 0; k < N; ++k) {
        re[k].v = src[k];
        im[k].v = 0.0f;
    }
    bfly<N, false>(re, im);
    const float f = scaled ? s : 1.0f;
    dst[0] = re[0].v * f;
    if constexpr (N % 2 == 0) {
        if constexpr (N >= 2) dst[1] = re[N / 2].v * f;
        for (int k = 1; k < N / 2; ++k) {
            dst[2 * k] = re[k].v * f;
            dst[2 * k + 1] = im[k].v * f;
        }
    } else {
        for (int k = 1; 2 * k < N; ++k) {
            dst[2 * k - 1] = re[k].v * f;
            dst[2 * k] = im[k].v * f;
        }
    }
}

// Inverse real DFT of a Perm spectrum of N values.
template <int N>
void realCodeletInv(const float* src, float* dst, float s, bool scaled) {
    Lane1 re[N], im[N];
    re[0].v = src[0];
    im[0].v = 0.0f;
    if constexpr (N % 2 == 0) {
        if constexpr (N >= 2) {
            re[N / 2].v = src[1];
            im[N / 2].v = 0.0f;
        }
        for (int k = 1; k < N / 2; ++k) {
            re[k].v = re[N - k].v = src[2 * k];
            im[k].v = src[2 * k + 1];
            im[N - k].v = -src[2 * k + 1];
        }
    } else {
        for (int k = 1; 2 * k < N; ++k) {
            re[k].v = re[N - k].v = src[2 * k - 1];
            im[k].v = src[2 * k];
            im[N - k].v = -src[2 * k];
        }
    }
    bfly<N, true>(re, im);
    const float f = scaled ? s : 1.0f;
    for (int k = 0; k < N; ++k) dst[k] = re[k].v * f;
}

#define FPS_ANYLEN_SMALL_CASES(X) \
    X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16)

template <bool Inv>
void complexSmall(int n, const float* src, float* dst, float s, bool scaled) {
    switch (n) {
#define FPS_CASE(N) \
    case N: complexCodelet<N, Inv>(src, dst, s, scaled); break;
        FPS_ANYLEN_SMALL_CASES(FPS_CASE)
        case 32: complexCodelet<32, Inv>(src, dst, s, scaled); break;
        case 64: complexCodelet<64, Inv>(src, dst, s, scaled); break;
        case 128:
            if constexpr (AnyLenTraits::cfftCodeletOrder >= 7) complexCodelet<128, Inv>(src, dst, s, scaled);
            break;
#undef FPS_CASE
        default: break;
    }
}

template <bool Inv>
void realSmall(int n, const float* src, float* dst, float s, bool scaled) {
    switch (n) {
#define FPS_CASE(N)                                  \
    case N:                                          \
        if constexpr (Inv)                           \
            realCodeletInv<N>(src, dst, s, scaled);  \
        else                                         \
            realCodeletFwd<N>(src, dst, s, scaled);  \
        break;
        FPS_ANYLEN_SMALL_CASES(FPS_CASE)
#undef FPS_CASE
        default: break;
    }
}

// ---- real split passes ---------------------------------------------------------

// Vector types with a pair order: V::splitPairs and V::joinPairs take
// interleaved pairs to and from vectors whose lane l holds pair pairLane(l),
// and V::loadPairsReversed and V::storePairsReversed those whose lane l holds
// pair W-1 - pairLane(l), with fewer shuffles than natural order takes.
template <class V>
concept HasPairOrder = requires(V a, V& r, float* p) {
    V::splitPairs(a, a, r, r);
    V::joinPairs(a, a, r, r);
    V::loadPairsReversed(p, r, r);
    V::storePairsReversed(p, a, a);
    V::pairLane(0);
};

// Lane permutations between natural order and the pair orders: lane l of
// the result takes lane idx[l] of x.
template <class V>
struct PairOrderLanes {
    static constexpr int W = V::width;
    struct Table {
        alignas(64) std::int32_t idx[W];
    };
    // from(l): the lane of the source that lane l takes.
    template <class From>
    static constexpr Table make(From from) {
        Table t{};
        for (int l = 0; l < W; ++l) t.idx[l] = from(l);
        return t;
    }
    static constexpr int inverseOf(int j, bool reversed) {
        for (int l = 0; l < W; ++l)
            if ((reversed ? W - 1 - V::pairLane(l) : V::pairLane(l)) == j) return l;
        return 0;
    }
    static constexpr Table toPair = make([](int l) { return V::pairLane(l); });
    static constexpr Table toReversed = make([](int l) { return W - 1 - V::pairLane(l); });
    static constexpr Table fromPair = make([](int j) { return inverseOf(j, false); });
    static constexpr Table fromReversed = make([](int j) { return inverseOf(j, true); });

    static FPS_ANYLEN_INLINE V permute(V x, const Table& t) {
        if constexpr (W == 16)
            return {_mm512_permutexvar_ps(_mm512_load_si512(t.idx), x.v)};
        else
            return {_mm256_permutevar8x32_ps(x.v, _mm256_load_si256(reinterpret_cast<const __m256i*>(t.idx)))};
    }
};

// Where the split passes find or put their h complex values: interleaved
// pairs, or real parts and imaginary parts apart (a factor plan's pass
// buffer, or its input).  Besides natural order, V::width values from k in
// a pair order: lane l holding value k + pairLane(l), or reversed, value
// k + W-1 - pairLane(l).
struct PairsInterleaved {
    float* p;
    template <class V>
    FPS_ANYLEN_INLINE void load(int k, V& re, V& im) const {
        V::deinterleave(V::load(p + 2 * k), V::load(p + 2 * k + V::width), re, im);
    }
    template <class V>
    FPS_ANYLEN_INLINE void store(int k, V re, V im) const {
        V a, b;
        V::interleave(re, im, a, b);
        a.store(p + 2 * k);
        b.store(p + 2 * k + V::width);
    }
    template <class V>
    FPS_ANYLEN_INLINE void loadPairOrder(int k, V& re, V& im) const {
        V::splitPairs(V::load(p + 2 * k), V::load(p + 2 * k + V::width), re, im);
    }
    template <class V>
    FPS_ANYLEN_INLINE void loadReversedPairOrder(int k, V& re, V& im) const {
        V::loadPairsReversed(p + 2 * k, re, im);
    }
    template <class V>
    FPS_ANYLEN_INLINE void storePairOrder(int k, V re, V im) const {
        V a, b;
        V::joinPairs(re, im, a, b);
        a.store(p + 2 * k);
        b.store(p + 2 * k + V::width);
    }
    template <class V>
    FPS_ANYLEN_INLINE void storeReversedPairOrder(int k, V re, V im) const {
        // Two whole stores where the vector type has them (the same bytes;
        // bench/results/anylen_zen2.md).
        if constexpr (requires { V::storePairsDescendingWhole(p, re, im); })
            V::storePairsDescendingWhole(p + 2 * k, re, im);
        else
            V::storePairsReversed(p + 2 * k, re, im);
    }
    FPS_ANYLEN_INLINE float& re(int k) const { return p[2 * k]; }
    FPS_ANYLEN_INLINE float& im(int k) const { return p[2 * k + 1]; }
};
struct PairsSplit {
    float* r;
    float* i;
    template <class V>
    FPS_ANYLEN_INLINE void load(int k, V& re, V& im) const {
        re = V::load(r + k);
        im = V::load(i + k);
    }
    template <class V>
    FPS_ANYLEN_INLINE void store(int k, V re, V im) const {
        re.store(r + k);
        im.store(i + k);
    }
    template <class V>
    FPS_ANYLEN_INLINE void loadPairOrder(int k, V& re, V& im) const {
        using P = PairOrderLanes<V>;
        re = P::permute(V::load(r + k), P::toPair);
        im = P::permute(V::load(i + k), P::toPair);
    }
    template <class V>
    FPS_ANYLEN_INLINE void loadReversedPairOrder(int k, V& re, V& im) const {
        using P = PairOrderLanes<V>;
        re = P::permute(V::load(r + k), P::toReversed);
        im = P::permute(V::load(i + k), P::toReversed);
    }
    template <class V>
    FPS_ANYLEN_INLINE void storePairOrder(int k, V re, V im) const {
        using P = PairOrderLanes<V>;
        P::permute(re, P::fromPair).store(r + k);
        P::permute(im, P::fromPair).store(i + k);
    }
    template <class V>
    FPS_ANYLEN_INLINE void storeReversedPairOrder(int k, V re, V im) const {
        using P = PairOrderLanes<V>;
        P::permute(re, P::fromReversed).store(r + k);
        P::permute(im, P::fromReversed).store(i + k);
    }
    FPS_ANYLEN_INLINE float& re(int k) const { return r[k]; }
    FPS_ANYLEN_INLINE float& im(int k) const { return i[k]; }
};

// One step of the split passes: the front bins k .. k+W-1 (fr, fi) and the
// back bins m0 .. m0+W-1 (br, bi), both already in the step's lane order (see
// splitPairs: the pair order and its reverse, or natural order and reversed),
// go through `pair` with their table entries and are stored to out.
// backFirst: the back bins are stored before the front ones (a step whose
// runs share the middle bin, which keeps the front value).
template <class V, class Out, class Pair>
FPS_ANYLEN_INLINE void splitStep(const Out& out, int k, int m0, const float* tw, const Pair& pair, V fr, V fi,
                                 V br, V bi, bool backFirst = false) {
    constexpr int W = V::width;
    V tr, ti;
    if constexpr (HasPairOrder<V>) {
        V::splitPairs(V::load(tw + 2 * (k - 1)), V::load(tw + 2 * (k - 1) + W), tr, ti);
        pair(fr, fi, br, bi, tr, ti);
        if (backFirst) out.storeReversedPairOrder(m0, br, bi);
        out.storePairOrder(k, fr, fi);
        if (!backFirst) out.storeReversedPairOrder(m0, br, bi);
    } else {
        V::deinterleave(V::load(tw + 2 * (k - 1)), V::load(tw + 2 * (k - 1) + W), tr, ti);
        pair(fr, fi, br, bi, tr, ti);
        if (backFirst) out.store(m0, V::reverse(br), V::reverse(bi));
        out.store(k, fr, fi);
        if (!backFirst) out.store(m0, V::reverse(br), V::reverse(bi));
    }
}

// The pair of bins k <= m = h-k one at a time (bin k = m, its own mirror,
// keeps the front value).
template <class In, class Out, class Pair>
FPS_ANYLEN_INLINE void splitOne(const In& in, const Out& out, int k, int m, const float* tw, const Pair& pair) {
    Lane1 fr(in.re(k)), fi(in.im(k)), br(in.re(m)), bi(in.im(m));
    pair(fr, fi, br, bi, Lane1(tw[2 * (k - 1)]), Lane1(tw[2 * (k - 1) + 1]));
    if (k != m) {
        out.re(m) = br.v;
        out.im(m) = bi.v;
    }
    out.re(k) = fr.v;
    out.im(k) = fi.v;
}

// The pairs of bins (k, h-k) of the split passes, V::width pairs per step from
// both ends (every input of a step is loaded before it stores), then the
// pairs left in the middle: more than a quarter vector's worth in one step
// that ends at the middle pair (where in and out are apart, or it overlaps no
// step before it: the pairs it takes again get the same operations on the
// same inputs; bench/results/anylen_480.md), else one by one.  Where the
// vector type has a pair order, a step takes the front bins in it and the
// back ones in the reversed pair order, so that lane l holds a pair of bins
// k + pairLane(l) and h-k - pairLane(l), as the table's entries in pair order.
// pair(kr, ki, mr, mi, tr, ti) turns the front values (bin k), the back values
// (bin h-k) and the table entry k-1 into the new front and back values.  in
// and out are the same memory or apart.
template <class V, class In, class Out, class Pair>
FPS_ANYLEN_INLINE void splitPairs(const In& in, const Out& out, int h, const float* tw, Pair&& pair) {
    constexpr int W = V::width;
    const auto step = [&](int k, bool backFirst) FPS_ANYLEN_INLINE_LAMBDA {
        const int m0 = h - k - (W - 1);  // the back run covers m0 .. h-k
        V fr, fi, br, bi;
        if constexpr (HasPairOrder<V>) {
            in.loadPairOrder(k, fr, fi);
            in.loadReversedPairOrder(m0, br, bi);
        } else {
            in.load(k, fr, fi);
            in.load(m0, br, bi);
            br = V::reverse(br);
            bi = V::reverse(bi);
        }
        splitStep(out, k, m0, tw, pair, fr, fi, br, bi, backFirst);
    };
    int k = 1;
    for (; k + W - 1 < h - k - (W - 1); k += W) step(k, false);
    const int middle = h / 2, left = middle - k + 1;  // pairs k .. middle remain
    const int last = middle - (W - 1);
    if (left > W / 4 && last >= 1 && (last == k || &in.re(0) != &out.re(0))) {
        step(last, true);
        return;
    }
    for (; k <= h - k; ++k) splitOne(in, out, k, h - k, tw, pair);
}

// Perm spectrum of n = 2h real samples at src -> h complex values whose
// inverse DFT of h points is z_j = x_2j + i x_2j+1, times g (the plan's scale
// folded in), at out (in place allowed when out is interleaved).
// The inverse split of a pair of bins k < m = h-k: X_k (front), X_m (back)
// and the table entry T (k-1) in, Z_k (front) and Z_m (back) times g out.
struct SplitInvPair {
    float g;
    template <class L>
    FPS_ANYLEN_INLINE void operator()(L& fr, L& fi, L& br, L& bi, L tr, L ti) const {
        // S = X_k + conj(X_m), D = X_k - conj(X_m), P = i conj(T) D;
        // Z_k = S + P, Z_m = conj(S - P)
        const L gv(g);
        const auto sr = (fr + br) * gv, si = (fi - bi) * gv;
        const auto dr = (fr - br) * gv, di = (fi + bi) * gv;
        const auto pr = L::negMulAdd(di, tr, dr * ti), pi = L::mulAdd(di, ti, dr * tr);
        fr = sr + pr;
        fi = si + pi;
        br = sr - pr;
        bi = pi - si;
    }
};

template <class Out>
inline void realSplitInv(const float* src, const Out& out, int h, const float* tw, float g) {
    const float r0 = src[0], rn = src[1];
    const PairsInterleaved in{const_cast<float*>(src)};  // only read
    splitPairs<VecT>(in, out, h, tw, SplitInvPair{g});
    out.re(0) = (r0 + rn) * g;
    out.im(0) = (r0 - rn) * g;
}

// The inverse split and the first pass of an inverse factor plan of h points
// (first-pass factor F over legs = h / F leg starts, the first pass over the
// whole input) in one sweep, from the Perm spectrum at src to the pass buffer
// (re, im).  Point k of the leg starting at t is bin t + k legs, whose pair
// partner h - t - k legs is point F-1-k of the leg starting at legs - t: so
// the sweep takes the leg starts t0 .. t0+W-1 and their mirror starts
// legs-t0-W+1 .. legs-t0 together, splits the pairs between them in
// registers (the smaller bin of each pair in front, as realSplitInv has it:
// same values) and runs the butterflies of both.  The front lanes are in the
// pair order of the vector type (natural order without one), the mirror
// lanes in its reverse.  Leg 0 and the middle starts left over, fewer than
// two vectors' worth, are split pair by pair into z and go through the first
// pass from there.
// legs (the plan's count of leg starts) may be a std::integral_constant, as m
// in topPassSplitFwd.
template <int F, class Legs = Index>
void firstPassSplitInv(const float* src, const PairsSplit& z, const FactorView& plan, float* re, float* im,
                       const float* tw, float g, Legs legs) {
    using V = VecT;
    constexpr int W = V::width;
    constexpr bool pairOrder = HasPairOrder<V>;
    const MixedRadixLevel* lv = plan.levels;
    const int deepest = plan.deepest;
    const Index h = legs * F;
    const SplitInvPair pair{g};
    const PairsInterleaved in{const_cast<float*>(src)};  // only read
    const auto laneOf = [](int l) {
        if constexpr (pairOrder)
            return V::pairLane(l);
        else
            return l;
    };
    // The smaller bins k .. k+W-1 (in the front lane order, or its reverse
    // when reversed) with their partners h-k-W+1 .. h-k (the other order):
    // the split values of the smaller bins to (sr, si), of the partners to
    // (lr, li).
    const auto splitRun = [&](Index k, bool reversed, V& sr, V& si, V& lr, V& li) FPS_ANYLEN_INLINE_LAMBDA {
        const Index m0 = h - k - (W - 1);
        V tr, ti;
        if constexpr (pairOrder) {
            if (reversed) {
                in.loadReversedPairOrder(static_cast<int>(k), sr, si);
                in.loadPairOrder(static_cast<int>(m0), lr, li);
                V::loadPairsReversed(tw + 2 * (k - 1), tr, ti);
            } else {
                in.loadPairOrder(static_cast<int>(k), sr, si);
                in.loadReversedPairOrder(static_cast<int>(m0), lr, li);
                V::splitPairs(V::load(tw + 2 * (k - 1)), V::load(tw + 2 * (k - 1) + W), tr, ti);
            }
        } else {
            in.load(static_cast<int>(k), sr, si);
            in.load(static_cast<int>(m0), lr, li);
            V::deinterleave(V::load(tw + 2 * (k - 1)), V::load(tw + 2 * (k - 1) + W), tr, ti);
            if (reversed) {
                sr = V::reverse(sr);
                si = V::reverse(si);
                tr = V::reverse(tr);
                ti = V::reverse(ti);
            } else {
                lr = V::reverse(lr);
                li = V::reverse(li);
            }
        }
        pair(sr, si, lr, li, tr, ti);
    };
    const LegTable table(lv, deepest);
    LegPosition up(table, 1), down(table, legs - 1);
    Index t0 = 1;
    for (; t0 + W - 1 < legs - t0 - (W - 1); t0 += W) {
        const Index mirror = legs - t0 - (W - 1);  // the mirror starts mirror .. legs-t0
        V fr[F], fi[F], mr[F], mi[F];
#pragma GCC unroll 16
        for (int j = 0; j < F / 2; ++j) {
            // front point j with mirror point F-1-j; mirror point j with
            // front point F-1-j
            splitRun(t0 + j * legs, false, fr[j], fi[j], mr[F - 1 - j], mi[F - 1 - j]);
            splitRun(mirror + j * legs, true, mr[j], mi[j], fr[F - 1 - j], fi[F - 1 - j]);
        }
        if constexpr (F % 2 == 1)
            splitRun(t0 + (F / 2) * legs, false, fr[F / 2], fi[F / 2], mr[F / 2], mi[F / 2]);
        Index at[W], dest[W];
        for (int d = 0; d < W; ++d) {
            at[d] = up.at;
            up.up();
        }
        for (int l = 0; l < W; ++l) dest[l] = at[laneOf(l)];
        bfly<F, true>(fr, fi);
        storeInstances<F>(fr, re, dest, 0, W);
        storeInstances<F>(fi, im, dest, 0, W);
        for (int d = 0; d < W; ++d) {  // leg start legs - t0 - d
            at[d] = down.at;
            down.down();
        }
        for (int l = 0; l < W; ++l) dest[l] = at[laneOf(l)];
        bfly<F, true>(mr, mi);
        storeInstances<F>(mr, re, dest, 0, W);
        storeInstances<F>(mi, im, dest, 0, W);
    }
    // Leg 0 and the leg starts t0 .. legs-t0 through z.
    const auto splitLeftover = [&](Index k) {
        if (k != 0 && k <= h - k) splitOne(in, z, static_cast<int>(k), static_cast<int>(h - k), tw, pair);
    };
    for (int k = 0; k < F; ++k) {
        splitLeftover(k * legs);
        for (Index t = t0; t <= legs - t0; ++t) splitLeftover(t + k * legs);
    }
    z.re(0) = (src[0] + src[1]) * g;
    z.im(0) = (src[0] - src[1]) * g;
    const LoadSplit ld{z.r, z.i};
    firstPassSweep<F, true, V>(ld, 0, 1, legs, re, im, [] { return Index{0}; });
    LegPosition pos(table, t0);
    firstPassSweep<F, true, V>(ld, t0, legs - 2 * t0 + 1, legs, re, im, [&] {
        const Index here = pos.at;
        pos.up();
        return here;
    });
}

// firstPassSplitInv for the plan of h points, false (nothing done) when its
// first pass does not run over the whole input, its factor has no such pass
// or the transform is too short for the sweep to gain.
inline bool firstPassSplitInv(const float* src, const PairsSplit& z, const FactorView& plan, float* re, float* im,
                              const float* tw, float g) {
    if (!firstPassIsWhole(plan)) return false;
    const MixedRadixLevel& deep = plan.levels[plan.deepest];
    const Index legs = static_cast<Index>(deep.inputStride) * deep.radix;
    if (legs < 8 * VecT::width || legs * deep.legLength < 8192) return false;
    switch (deep.legLength) {
        case 4: firstPassSplitInv<4>(src, z, plan, re, im, tw, g, legs); return true;
        case 6:
            if (legs == 3675) {  // 44100 points: bench/results/anylen_constant_legs.md
                firstPassSplitInv<6>(src, z, plan, re, im, tw, g, std::integral_constant<Index, 3675>{});
                return true;
            }
            firstPassSplitInv<6>(src, z, plan, re, im, tw, g, legs);
            return true;
        case 8: firstPassSplitInv<8>(src, z, plan, re, im, tw, g, legs); return true;
        case 16:
            if (legs == 1500) {  // 48000 points: bench/results/anylen_zen2.md
                firstPassSplitInv<16>(src, z, plan, re, im, tw, g, std::integral_constant<Index, 1500>{});
                return true;
            }
            firstPassSplitInv<16>(src, z, plan, re, im, tw, g, legs);
            return true;
        default: return false;
    }
}

// The forward split of a pair of bins k < m = h-k: the front values Z_k, the
// back values Z_m and the table entry U (k-1) in, X_k (front) and X_m (back)
// times g out.  Without Scaled, g is 1 and the products by it (which give
// back the same values) are left out.
template <bool Scaled = true>
struct SplitFwdPair {
    float g;
    template <class L>
    FPS_ANYLEN_INLINE void operator()(L& fr, L& fi, L& br, L& bi, L ur, L ui) const {
        // D = Z_k - conj(Z_m), Q = -i U D; X_k = conj(Z_m) + Q, X_m = conj(Z_k - Q)
        const L gv(g);
        const auto scaled = [&](L x) FPS_ANYLEN_INLINE_LAMBDA {
            if constexpr (Scaled)
                return x * gv;
            else
                return x;
        };
        const auto dr = fr - br, di = fi + bi;
        const auto qr = L::mulAdd(di, ur, dr * ui), qi = L::negMulAdd(dr, ur, di * ui);
        const auto xkr = scaled(br + qr), xki = scaled(qi - bi);
        br = scaled(fr - qr);
        bi = scaled(qi - fi);
        fr = xkr;
        fi = xki;
    }
};

// h complex values at in (the forward DFT of z_j = x_2j + i x_2j+1) -> Perm
// times g at dst (in place allowed when in is interleaved).
template <class In>
inline void realSplitFwd(const In& in, float* dst, int h, const float* tw, float g) {
    const float z0r = in.re(0), z0i = in.im(0);
    if (g == 1.0f)
        splitPairs<VecT>(in, PairsInterleaved{dst}, h, tw, SplitFwdPair<false>{g});
    else
        splitPairs<VecT>(in, PairsInterleaved{dst}, h, tw, SplitFwdPair<true>{g});
    dst[0] = (z0r + z0i) * g;
    dst[1] = (z0r - z0i) * g;
}

// The level-0 pass of a forward factor plan of h points (radix R, legs of m)
// and the forward split in one sweep, from the pass buffer (re, im) to the
// Perm spectrum at dst: the bins of leg q, column c pair with those of leg
// R-1-q, column m-c, so the pass runs the columns c .. c+W-1 and their mirror
// m-c-W+1 .. m-c together and splits the pairs as they come out of the
// butterflies, the smaller bin of each pair in front as realSplitFwd has it
// (same values).  Column 0 and the middle columns left over, fewer than two
// vectors' worth, go through the buffer in place and are split one pair at a
// time.
// m may be a std::integral_constant: the rows of a column step are then one
// pointer plus constant offsets, where with m at run time GCC keeps a pointer
// per row and reloads them from the stack.
template <int R, bool Scaled, class M = Index>
void topPassSplitFwd(float* re, float* im, M m, const float* tw, float* dst, const float* splitTw, float g) {
    using V = VecT;
    constexpr int W = V::width;
    const Index h = R * m;
    const SplitFwdPair<Scaled> pair{g};
    const PairsInterleaved out{dst};
    // Bins k .. k+W-1 (values f) with their partners, the back bins b .. b+W-1
    // (b = h-k-(W-1), values r in natural order).
    const auto split = [&](Index k, Index b, V fr, V fi, V br, V bi) FPS_ANYLEN_INLINE_LAMBDA {
        if constexpr (HasPairOrder<V>) {
            using P = PairOrderLanes<V>;
            fr = P::permute(fr, P::toPair);
            fi = P::permute(fi, P::toPair);
            br = P::permute(br, P::toReversed);
            bi = P::permute(bi, P::toReversed);
        } else {
            br = V::reverse(br);
            bi = V::reverse(bi);
        }
        splitStep(out, static_cast<int>(k), static_cast<int>(b), splitTw, pair, fr, fi, br, bi);
    };
    Index c = 1;
    for (; c + W - 1 < m - c - (W - 1); c += W) {
        const Index c1 = m - c - (W - 1);
        V fr[R], fi[R], br[R], bi[R];
        twiddleColumnOutputs<R, false>(AllLanes<V>{}, re, im, m, tw, c, fr, fi);
        twiddleColumnOutputs<R, false>(AllLanes<V>{}, re, im, m, tw, c1, br, bi);
#pragma GCC unroll 16
        for (int q = 0; q < R; ++q) {
            const int p = R - 1 - q;
            if (q <= p)
                split(q * m + c, p * m + c1, fr[q], fi[q], br[p], bi[p]);
            else  // leg p's mirror columns hold the smaller bins
                split(p * m + c1, q * m + c, br[p], bi[p], fr[q], fi[q]);
        }
    }
    // Columns c .. m-c and 0, in place.
    const SinkSplit buffer{re, im};
    Index j = c;
    for (; j + W <= m - c + 1; j += W) twiddleColumns<R, false>(AllLanes<V>{}, re, im, m, tw, j, 0, buffer);
    for (; j <= m - c; ++j) twiddleColumns<R, false>(AllLanes<Lane1>{}, re, im, m, tw, j, 0, buffer);
    twiddleColumns<R, false>(AllLanes<Lane1>{}, re, im, m, tw, 0, 0, buffer);
    const PairsSplit in{re, im};
    const auto splitLeftover = [&](Index k) {
        if (k != 0 && k <= h - k) splitOne(in, out, static_cast<int>(k), static_cast<int>(h - k), splitTw, pair);
    };
    for (int q = 0; q < R; ++q) {
        splitLeftover(q * m);
        for (Index col = c; col <= m - c; ++col) splitLeftover(q * m + col);
    }
    dst[0] = (re[0] + im[0]) * g;
    dst[1] = (re[0] - im[0]) * g;
}

// topPassSplitFwd for the level-0 pass lv, false (nothing done) when its
// radix has no such pass or the transform is too short for the sweep to
// gain: it saves a pass over a buffer that has left the first-level cache.
inline bool topPassSplitFwd(const MixedRadixLevel& lv, float* re, float* im, float* dst, const float* splitTw,
                            float g) {
    const Index m = lv.legLength;
    if (m < 8 * VecT::width || static_cast<Index>(lv.radix) * m < 8192) return false;
    const bool scaled = g != 1.0f;
    // The run-time m or a constant one (R, M): std::integral_constant<Index, M>.
    const auto run = [&](auto r, auto mv) {
        constexpr int R = decltype(r)::value;
        if (scaled)
            topPassSplitFwd<R, true>(re, im, mv, lv.twiddles, dst, splitTw, g);
        else
            topPassSplitFwd<R, false>(re, im, mv, lv.twiddles, dst, splitTw, g);
        return true;
    };
    // 44100 points (radix 7, m 3150): bench/results/anylen_constant_legs.md;
    // 48000 (radix 5, m 4800): bench/results/anylen_zen2.md.
    if (lv.radix == 7 && m == 3150) return run(std::integral_constant<int, 7>{}, std::integral_constant<Index, 3150>{});
    if (lv.radix == 5 && m == 4800) return run(std::integral_constant<int, 5>{}, std::integral_constant<Index, 4800>{});
    switch (lv.radix) {
#define FPS_ANYLEN_TOP_SPLIT(R) \
    case R: return run(std::integral_constant<int, R>{}, m);
        FPS_ANYLEN_TOP_SPLIT(2) FPS_ANYLEN_TOP_SPLIT(3) FPS_ANYLEN_TOP_SPLIT(4) FPS_ANYLEN_TOP_SPLIT(5)
        FPS_ANYLEN_TOP_SPLIT(7)
#undef FPS_ANYLEN_TOP_SPLIT
        default: return false;
    }
}

// ---- products -------------------------------------------------------------------

// One complex product a b in two roundings per part, as the vector code
// forms it: the real part a_r b_r - p with p = a_i b_i rounded first, the
// imaginary part a_r b_i + q with q = a_i b_r rounded first, each the one
// rounding of a fused multiply-add.
FPS_ANYLEN_INLINE float productReal(float ar, float ai, float br, float bi) {
    return std::fma(ar, br, -keepRounded(ai * bi));
}
FPS_ANYLEN_INLINE float productImag(float ar, float ai, float br, float bi) {
    return std::fma(ar, bi, keepRounded(ai * br));
}
FPS_ANYLEN_INLINE void cmul(float ar, float ai, float br, float bi, float& r, float& i) {
    r = productReal(ar, ai, br, bi);
    i = productImag(ar, ai, br, bi);
}

// dst[k] = a[k] b[k] for count interleaved complex values; dst may be a or b.
inline void complexMulBlock(const float* a, const float* b, float* dst, std::int64_t count) {
    using V = VecT;
    constexpr int W = V::width;
    std::int64_t k = 0;
    for (; k + W <= count; k += W) {
        V ar, ai, br, bi;
        V::deinterleave(V::load(a + 2 * k), V::load(a + 2 * k + W), ar, ai);
        V::deinterleave(V::load(b + 2 * k), V::load(b + 2 * k + W), br, bi);
        const V r = V::mulSub(ar, br, ai * bi), i = V::mulAdd(ar, bi, ai * br);
        V x, y;
        V::interleave(r, i, x, y);
        x.store(dst + 2 * k);
        y.store(dst + 2 * k + W);
    }
    for (; k < count; ++k) cmul(a[2 * k], a[2 * k + 1], b[2 * k], b[2 * k + 1], dst[2 * k], dst[2 * k + 1]);
}

}  // namespace anylen

int complexMul(const float* a, const float* b, float* dst, int count) {
    if (!a || !b || !dst) return STATUS_NULL_POINTER;
    if (count <= 0) return STATUS_BAD_LENGTH;
    anylen::complexMulBlock(a, b, dst, count);
    return STATUS_OK;
}

int complexMulInPlace(const float* a, float* b, int count) {
    if (!a || !b) return STATUS_NULL_POINTER;
    if (count <= 0) return STATUS_BAD_LENGTH;
    anylen::complexMulBlock(a, b, b, count);
    return STATUS_OK;
}

int anyLenComplexInv(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work);

namespace anylen {

inline void scaleFloats(float s, float* data, std::int64_t count) {
    if (s == 1.0f) return;
    using V = VecT;
    const V f(s);
    std::int64_t k = 0;
    for (; k + V::width <= count; k += V::width) (V::load(data + k) * f).store(data + k);
    for (; k < count; ++k) data[k] *= s;
}

inline unsigned char* alignedWork(const AnyLenPlanRecord* p, unsigned char* work) {
    return p->workBytes > 0 ? nextBoundary(work) : nullptr;
}

inline FactorView factorView(const AnyLenPlanRecord* p) { return {p->deepestLevel, p->levels, p->blockOffsets}; }

// ---- power-of-two complex sub-plan -------------------------------------------------

template <bool Inv>
int cfftPlanRun(const float* src, float* dst, const CfftPlan* plan, unsigned char* work) {
    if (!plan) return STATUS_NULL_POINTER;
    if (plan->kind != KIND_CFFT_PLAN) return STATUS_WRONG_KIND;
    if (plan->order > kCfftCodeletOrder && plan->workBytes <= 0) return STATUS_NO_WORK_AREA;
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (!work && plan->workBytes > 0) return STATUS_NULL_POINTER;
    const bool scaled = Inv ? plan->scaleInv : plan->scaleFwd;
    if (plan->order <= kCfftCodeletOrder) {
        complexSmall<Inv>(1 << plan->order, src, dst, plan->scale, scaled);
        return STATUS_OK;
    }
    auto* w = reinterpret_cast<float*>(nextBoundary(work));
    if (plan->order <= CFFT_RADIX_MAX_ORDER) {
        // natural lanes: the convolutions read the same layout
        cfftOrder6to17<VecT, Inv, WideNaturalLanesSchedule>(src, dst, plan->order, plan->radixTwiddles,
                                                            plan->bitrevTable, w, scaled, plan->scale);
        return STATUS_OK;
    }
    const FactorView view{plan->deepestLevel, plan->levels, plan->blockOffsets};
    runFactorPlan<Inv, VecT>(view, LoadComplex{src}, SinkComplex{dst}, w);
    if (scaled) scaleFloats(plan->scale, dst, std::int64_t(2) << plan->order);
    return STATUS_OK;
}

// ---- chirp convolution --------------------------------------------------------------

// The convolutions' power-of-two sub-plan where it convolves in one sweep
// without bit reversal (cfftConvolve, its kernel spectrum stored in that
// sweep's order); else nullptr (codelet orders, factor-plan orders, other
// lengths: forward and inverse transforms in natural order).
inline const CfftPlan* segmentConvolutionPlan(const AnyLenComplexPlan* sub) {
    if (!sub->usePow2Plan) return nullptr;
    const auto* plan = static_cast<const CfftPlan*>(sub->pow2Plan);
    const int c = plan->order;
    if (c <= kCfftCodeletOrder || c >= kPairFromOrder || plan->scaleFwd || plan->scaleInv ||
        !vectorKernelCovers<VecT>(c))
        return nullptr;
    return plan;
}

// The kernel's spectrum of M points, in place, in the order the convolution
// multiplies by (the set-up's).
inline int convolutionKernelSpectrum(float* data, const AnyLenComplexPlan* sub, unsigned char* work) {
    if (const CfftPlan* plan = segmentConvolutionPlan(sub)) {
        cfftKernelSpectrum<VecT, WideSchedule>(data, plan->order, plan->radixTwiddles);
        return STATUS_OK;
    }
    return anyLenComplexFwd(data, data, sub, work);
}

// Steps shared by the three convolutions: work holds chirp-weighted input of
// m values; pads it, convolves it with the kernel through two M-point
// transforms.  Returns a status of the transforms.
inline int convolveInWork(const AnyLenPlanRecord* p, int m, float* work) {
    const std::int64_t M = p->convLength;
    if (M > m) zeroComplex(work + 2 * static_cast<std::int64_t>(m), static_cast<int>(M - m));
    auto* sub = static_cast<const AnyLenComplexPlan*>(p->convPlan);
    auto* subWork = reinterpret_cast<unsigned char*>(work + 2 * M);
    if (const CfftPlan* plan = segmentConvolutionPlan(sub)) {
        cfftConvolve<VecT, WideSchedule>(work, p->chirpSpectrum, plan->order, plan->radixTwiddles);
        return STATUS_OK;
    }
    int status = anyLenComplexFwd(work, work, sub, subWork);
    if (status != STATUS_OK) return status;
    complexMulBlock(p->chirpSpectrum, work, work, M);
    return anyLenComplexInv(work, work, sub, subWork);
}

inline int chirpConvolution(const AnyLenPlanRecord* p, const float* src, float* dst, int m, int direction,
                            float* work) {
    complexMulBlock(p->chirp, src, work, m);
    const int status = convolveInWork(p, m, work);
    if (status != STATUS_OK) return status;
    complexMulBlock(p->chirp, work, dst, m);
    if (direction < 0 && m >= 3) {
        for (int k = 1, j = m - 1; k < j; ++k, --j) {
            std::swap(dst[2 * k], dst[2 * j]);
            std::swap(dst[2 * k + 1], dst[2 * j + 1]);
        }
    }
    return STATUS_OK;
}

inline int oddRealConvFwd(const AnyLenPlanRecord* p, const float* src, float* dst, float* work) {
    using V = VecT;
    constexpr int W = V::width;
    const int n = p->length;
    const float* chirp = p->chirp;
    int k = 0;
    for (; k + W <= n; k += W) {  // real samples times the chirp
        const V x = V::load(src + k);
        V a, b;
        V::interleave(x, x, a, b);
        (V::load(chirp + 2 * k) * a).store(work + 2 * k);
        (V::load(chirp + 2 * k + W) * b).store(work + 2 * k + W);
    }
    for (; k < n; ++k) {
        work[2 * k] = chirp[2 * k] * src[k];
        work[2 * k + 1] = chirp[2 * k + 1] * src[k];
    }
    const int status = convolveInWork(p, n, work);
    if (status != STATUS_OK) return status;
    const int half = (n - 1) / 2;
    dst[0] = productReal(chirp[0], chirp[1], work[0], work[1]);
    complexMulBlock(chirp + 2, work + 2, dst + 1, half);  // bins 1..half straight into Perm order
    return STATUS_OK;
}

// x_n = Re sum_(k=0..h) c_k conj(X_k) e^(-2 pi i nk/n) with c_0 = 1, c_k = 2,
// h = (n-1)/2, for n = -h .. h: the half spectrum in, outputs centred on 0,
// so the kernel indices n - k span -(n-1) .. h as in the forward transform.
inline int oddRealConvInv(const AnyLenPlanRecord* p, const float* src, float* dst, float* work) {
    using V = VecT;
    constexpr int W = V::width;
    const int n = p->length;
    const int h = (n - 1) / 2;
    const float* chirp = p->chirp;
    work[0] = chirp[0] * src[0];
    work[1] = chirp[1] * src[0];
    int k = 1;
    for (; k + W - 1 <= h; k += W) {
        V r, i, cr, ci, a, b;
        V::deinterleave(V::load(src + 2 * k - 1), V::load(src + 2 * k - 1 + W), r, i);
        V::deinterleave(V::load(chirp + 2 * k), V::load(chirp + 2 * k + W), cr, ci);
        r = r * V(2.0f);
        i = i * V(2.0f);
        // c (r - i i), in the products' two roundings: b = (r, -i).
        V::interleave(V::mulAdd(cr, r, ci * i), V::negMulAdd(cr, i, ci * r), a, b);
        a.store(work + 2 * k);
        b.store(work + 2 * k + W);
    }
    for (; k <= h; ++k) {
        const float r = 2.0f * src[2 * k - 1], i = 2.0f * src[2 * k];
        const float cr = chirp[2 * k], ci = chirp[2 * k + 1];
        work[2 * k] = productReal(cr, ci, r, -i);
        work[2 * k + 1] = productImag(cr, ci, r, -i);
    }
    const int status = convolveInWork(p, h + 1, work);
    if (status != STATUS_OK) return status;
    const std::int64_t M = p->convLength;
    // Outputs 0..h at work[0..h], outputs -1..-h (samples n-1 .. n-h) at work[M-1 .. M-h].
    for (k = 0; k + W - 1 <= h; k += W) {
        V wr, wi, cr, ci;
        V::deinterleave(V::load(work + 2 * k), V::load(work + 2 * k + W), wr, wi);
        V::deinterleave(V::load(chirp + 2 * k), V::load(chirp + 2 * k + W), cr, ci);
        V::mulSub(cr, wr, ci * wi).store(dst + k);
    }
    for (; k <= h; ++k) dst[k] = productReal(chirp[2 * k], chirp[2 * k + 1], work[2 * k], work[2 * k + 1]);
    for (k = 1; k + W - 1 <= h; k += W) {
        // k .. k+W-1 run down the work and output indices: load both ascending
        // and reverse the chirp.
        const std::int64_t at = M - k - (W - 1);
        V wr, wi, cr, ci;
        V::deinterleave(V::load(work + 2 * at), V::load(work + 2 * at + W), wr, wi);
        V::deinterleave(V::load(chirp + 2 * k), V::load(chirp + 2 * k + W), cr, ci);
        V::mulSub(V::reverse(cr), wr, V::reverse(ci) * wi).store(dst + n - k - (W - 1));
    }
    for (; k <= h; ++k)
        dst[n - k] = productReal(chirp[2 * k], chirp[2 * k + 1], work[2 * (M - k)], work[2 * (M - k) + 1]);
    return STATUS_OK;
}

// ---- complex entries -------------------------------------------------------------

template <bool Inv>
int complexEntry(const float* src, float* dst, const AnyLenPlanRecord* p, unsigned char* work) {
    if (!p) return STATUS_NULL_POINTER;
    if (p->kind != KIND_ANYLEN_COMPLEX) return STATUS_WRONG_KIND;
    const int n = p->length;
    if (n >= 17 && !p->usePow2Plan && p->workBytes <= 0 && (p->useFactorPlan || n <= AnyLenTraits::directLimit))
        return STATUS_NO_WORK_AREA;
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (!work && p->workBytes > 0) return STATUS_NULL_POINTER;
    const bool scaled = Inv ? p->scaleInv : p->scaleFwd;
    if (n <= 16) {
        complexSmall<Inv>(n, src, dst, p->scale, scaled);
        return STATUS_OK;
    }
    unsigned char* w = alignedWork(p, work);
    if (p->usePow2Plan) return cfftPlanRun<Inv>(src, dst, static_cast<const CfftPlan*>(p->pow2Plan), w);
    if (p->useFactorPlan) {
        runFactorPlan<Inv, VecT>(factorView(p), LoadComplex{src}, SinkComplex{dst}, reinterpret_cast<float*>(w));
    } else if (n <= AnyLenTraits::directLimit) {
        DirectDft<Inv>::complex(src, dst, n, p->directTable);
    } else {
        const int status = chirpConvolution(p, src, dst, n, Inv ? -1 : 1, reinterpret_cast<float*>(w));
        if (status != STATUS_OK) return status;
    }
    if (scaled) scaleFloats(p->scale, dst, 2 * static_cast<std::int64_t>(n));
    return STATUS_OK;
}

// ---- real entries -------------------------------------------------------------------

// The checks of the six real entries, in their order.
inline int checkReal(const float* src, float* dst, const AnyLenPlanRecord* p, const unsigned char* work) {
    if (!p) return STATUS_NULL_POINTER;
    if (p->kind != KIND_ANYLEN_REAL) return STATUS_WRONG_KIND;
    const int n = p->length;
    if (n > 16 && !p->usePow2Plan && p->workBytes <= 0) {
        const int h = n / 2;
        const bool usesWork = (n % 2 == 1) ? (p->useFactorPlan || n <= 49)
                                           : (h >= 17 && (p->useFactorPlan || h <= AnyLenTraits::directLimit));
        if (usesWork) return STATUS_NO_WORK_AREA;
    }
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (!work && p->workBytes > 0) return STATUS_NULL_POINTER;
    return STATUS_OK;
}

// Forward transform into Perm at dst (checks done).
inline int realForwardPerm(const float* src, float* dst, const AnyLenPlanRecord* p, unsigned char* work) {
    const int n = p->length;
    if (n <= 16) {
        realSmall<false>(n, src, dst, p->scale, p->scaleFwd != 0);
        return STATUS_OK;
    }
    unsigned char* wb = alignedWork(p, work);
    if (p->usePow2Plan) return pow2FwdPerm(src, dst, static_cast<const ::fps::Pow2RealPlan*>(p->pow2Plan), wb);
    auto* w = reinterpret_cast<float*>(wb);
    if (n % 2 == 1) {
        if (p->useFactorPlan) {
            runPrimeFactorPlan<false, VecT>(factorView(p), src, dst, w);
        } else if (n <= AnyLenTraits::directLimit) {
            DirectDft<false>::real(src, dst, n, p->directTable);
        } else {
            const int status = oddRealConvFwd(p, src, dst, w);
            if (status != STATUS_OK) return status;
        }
    } else {
        const int h = n / 2;
        if (h <= 16) {
            complexSmall<false>(h, src, dst, 1.0f, false);
        } else if (p->useFactorPlan) {
            // The level-0 pass and the split pass run as one sweep where they
            // can; else the last pass leaves the half-length spectrum split in
            // the pass buffer, where the split pass takes it with plain vector
            // loads.
            const FactorView view = factorView(p);
            const LoadComplex ld{src};
            const FactorDriver<false, VecT, LoadComplex, SinkSplit> driver{view, ld, w, w + h, true};
            const float g = p->scaleFwd ? p->scale : 1.0f;
            const bool topJoined = driver.joinsTop();
            driver.runBelowTop(false, topJoined);
            if (topJoined || !topPassSplitFwd(view.levels[0], w, w + h, dst, p->splitFwdTwiddles, g)) {
                driver.top(SinkSplit{w, w + h}, topJoined);
                realSplitFwd(PairsSplit{w, w + h}, dst, h, p->splitFwdTwiddles, g);
            }
            return STATUS_OK;
        } else if (h <= AnyLenTraits::directLimit) {
            DirectDft<false>::complex(src, dst, h, p->directTable);
        } else {
            const int status = chirpConvolution(p, src, dst, h, 1, w);
            if (status != STATUS_OK) return status;
        }
        realSplitFwd(PairsInterleaved{dst}, dst, h, p->splitFwdTwiddles, p->scaleFwd ? p->scale : 1.0f);
        return STATUS_OK;
    }
    if (p->scaleFwd) scaleFloats(p->scale, dst, n);
    return STATUS_OK;
}

// Inverse transform of the Perm spectrum at src (checks done; src may be dst).
inline int realInversePerm(const float* src, float* dst, const AnyLenPlanRecord* p, unsigned char* work) {
    const int n = p->length;
    if (n <= 16) {
        realSmall<true>(n, src, dst, p->scale, p->scaleInv != 0);
        return STATUS_OK;
    }
    unsigned char* wb = alignedWork(p, work);
    if (p->usePow2Plan) return pow2InvPerm(src, dst, static_cast<const ::fps::Pow2RealPlan*>(p->pow2Plan), wb);
    auto* w = reinterpret_cast<float*>(wb);
    if (n % 2 == 1) {
        if (p->useFactorPlan) {
            runPrimeFactorPlan<true, VecT>(factorView(p), src, dst, w);
        } else if (n <= AnyLenTraits::directLimit) {
            DirectDft<true>::real(src, dst, n, p->directTable);
        } else {
            const int status = oddRealConvInv(p, src, dst, w);
            if (status != STATUS_OK) return status;
        }
    } else {
        const int h = n / 2;
        const float g = p->scaleInv ? p->scale : 1.0f;
        if (h > 16 && p->useFactorPlan && src != dst) {
            // The split pass leaves z split in dst (real parts, then imaginary
            // parts), where the first pass takes it with plain vector loads;
            // the last pass writes the samples over it.
            // Where the first pass runs over the whole input, the split pass
            // feeds it in registers instead (firstPassSplitInv).
            const FactorView view = factorView(p);
            const PairsSplit z{dst, dst + h};
            const LoadSplit ld{dst, dst + h};
            const FactorDriver<true, VecT, LoadSplit, SinkComplex> driver{view, ld, w, w + h, true};
            const bool joined = firstPassSplitInv(src, z, view, w, w + h, p->splitInvTwiddles, g);
            if (!joined) realSplitInv(src, z, h, p->splitInvTwiddles, g);
            const bool topJoined = driver.joinsTop();
            driver.runBelowTop(joined, topJoined);
            driver.top(SinkComplex{dst}, topJoined);
            return STATUS_OK;
        }
        realSplitInv(src, PairsInterleaved{dst}, h, p->splitInvTwiddles, g);
        if (h <= 16) {
            complexSmall<true>(h, dst, dst, 1.0f, false);
        } else if (p->useFactorPlan) {
            runFactorPlan<true, VecT>(factorView(p), LoadComplex{dst}, SinkComplex{dst}, w);
        } else if (h <= AnyLenTraits::directLimit) {
            DirectDft<true>::complex(dst, dst, h, p->directTable);
        } else {
            const int status = chirpConvolution(p, dst, dst, h, -1, w);
            if (status != STATUS_OK) return status;
        }
        return STATUS_OK;
    }
    if (p->scaleInv) scaleFloats(p->scale, dst, n);
    return STATUS_OK;
}

}  // namespace anylen

int anyLenComplexFwd(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work) {
    return anylen::complexEntry<false>(src, dst, plan, work);
}

int anyLenComplexInv(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work) {
    return anylen::complexEntry<true>(src, dst, plan, work);
}

int cfftPlanFwd(const float* src, float* dst, const CfftPlan* plan, unsigned char* work) {
    return anylen::cfftPlanRun<false>(src, dst, plan, work);
}

int cfftPlanInv(const float* src, float* dst, const CfftPlan* plan, unsigned char* work) {
    return anylen::cfftPlanRun<true>(src, dst, plan, work);
}

int anyLenFwdPerm(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    const int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    return anylen::realForwardPerm(src, dst, plan, work);
}

int anyLenInvPerm(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    const int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    return anylen::realInversePerm(src, dst, plan, work);
}

int anyLenFwdPacked(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    status = anylen::realForwardPerm(src, dst, plan, work);
    const int n = plan->length;
    if (n % 2 == 0 && n >= 4) {
        const float nyquist = dst[1];
        std::memmove(dst + 1, dst + 2, sizeof(float) * (n - 2));
        dst[n - 1] = nyquist;
    }
    return status;
}

int anyLenInvPacked(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    const int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    const int n = plan->length;
    if (n % 2 == 1) {
        if (src != dst) std::memcpy(dst, src, sizeof(float) * n);
    } else {
        const float first = src[0], nyquist = src[n - 1];
        std::memmove(dst + 2, src + 1, sizeof(float) * (n - 2));
        dst[0] = first;
        dst[1] = nyquist;
    }
    return anylen::realInversePerm(dst, dst, plan, work);
}

int anyLenFwdHalfSpectrum(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    status = anylen::realForwardPerm(src, dst, plan, work);
    const int n = plan->length;
    if (n % 2 == 0) {
        dst[n] = dst[1];
        dst[n + 1] = 0.0f;
        dst[1] = 0.0f;
    } else {
        std::memmove(dst + 2, dst + 1, sizeof(float) * (n - 1));
        dst[1] = 0.0f;
    }
    return status;
}

int anyLenInvHalfSpectrum(const float* src, float* dst, const AnyLenRealPlan* plan, unsigned char* work) {
    const int status = anylen::checkReal(src, dst, plan, work);
    if (status != STATUS_OK) return status;
    const int n = plan->length;
    if (plan->usePow2Plan && n > 16) {
        return pow2InvHalfSpectrum(src, dst, static_cast<const ::fps::Pow2RealPlan*>(plan->pow2Plan),
                                   anylen::alignedWork(plan, work));
    }
    if (n % 2 == 0) {
        // Perm in dst: bin 0, the Nyquist bin, then the pairs where they are.
        const float a = src[0], b = src[n];
        std::memmove(dst + 2, src + 2, sizeof(float) * (n - 2));
        dst[0] = a;
        dst[1] = b;
        return anylen::realInversePerm(dst, dst, plan, work);
    }
    const float first = src[0];
    std::memmove(dst + 1, src + 2, sizeof(float) * (n - 1));
    dst[0] = first;
    return anylen::realInversePerm(dst, dst, plan, work);
}

// The passes one at a time (direction 1 forward, any other value inverse),
// for an odd radix p (1 copies): 3, 5, 7, 11 and 13 with compile-time roots,
// any other through roots, its (cos, -sin) table of p entries.
//
// Ordinary pass over `blocks` blocks of p M floats (M odd), src to dst
// (distinct), with the level's twiddle table in the layout of anylen_prime.h.
void primeFactorPass(int p, int direction, const float* src, float* dst, int M, int blocks,
                     const float* twiddles, const float* roots) {
    if (blocks <= 0 || M <= 0) return;
    anylen::withPrime(p, roots, [&](const auto& rad) {
        if (direction == 1)
            anylen::primePass<false, VecT>(rad, src, dst, M, blocks, twiddles);
        else
            anylen::primePass<true, VecT>(rad, src, dst, M, blocks, twiddles);
    });
}

// Permuting pass: `blocks` blocks of d sub-blocks; sample r of sub-block i of
// block j at offsets[j] + step (i + d r) of the sample side, its Perm
// spectrum of p floats at (j d + i) p of the spectrum side.  Forward: src the
// samples, dst the spectra; inverse: src the spectra, dst the samples.
void primeFactorPermutingPass(int p, int direction, const float* src, int step, float* dst, int d, int blocks,
                              const std::int32_t* offsets, const float* roots) {
    if (blocks <= 0 || d <= 0 || step <= 0) return;
    const bool contiguous = blocks == step && static_cast<std::int64_t>(d) * step >= VecT::width &&
                            anylen::isOffsetPermutation(offsets, step);
    anylen::withPrime(p, roots, [&](const auto& rad) {
        if (direction == 1) {
            if (contiguous)
                anylen::primePermutingPassContiguous<false, VecT>(rad, src, step, dst, d, offsets);
            else
                anylen::primePermutingPass<false, VecT>(rad, src, step, dst, d, blocks, offsets);
        } else {
            if (contiguous)
                anylen::primePermutingPassContiguous<true, VecT>(rad, src, step, dst, d, offsets);
            else
                anylen::primePermutingPass<true, VecT>(rad, src, step, dst, d, blocks, offsets);
        }
    });
}

}  // namespace FPS_VARIANT
}  // namespace fps
