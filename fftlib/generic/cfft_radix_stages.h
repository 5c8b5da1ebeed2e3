// Complex FFT kernels: the radix-4 and radix-8 stages over split blocks
// (one stage over its groups, the mirror columns, the paired radix-4 stages,
// the in-place radix-8 columns and the last stage that writes interleaved
// values).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_basics.h"

namespace fps {
namespace FPS_VARIANT {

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
// (pairLaneBlocks), interleaved as whole vectors.  Options: inverse,
// interleave, scale, inPlace, pairLanes.
template <class V, int R, StageOptions O, class H = std::int64_t>
[[gnu::noinline]] void radixColumns(const float* in, float* out, H h, std::int64_t groups, const float* tw,
                  std::int64_t from, std::int64_t to, float scale = 1.0f) {
    constexpr int W = V::width;
    constexpr bool Inv = O.inverse, Interleave = O.interleave, Scale = O.scale, InPlace = O.inPlace,
                   PairLanes = O.pairLanes;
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
// Options: inverse, interleave, scale.
template <class V, StageOptions O>
[[gnu::noinline]] void radix4MirrorTwiddleColumns(const float* in, float* out, std::int64_t h, const float* tw,
                                                  std::int64_t from, std::int64_t to, float scale = 1.0f) {
    constexpr int W = V::width;
    constexpr bool Inv = O.inverse, Interleave = O.interleave, Scale = O.scale;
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
// into the first-level cache (see kLeafPrefetchLines).  Options: inverse,
// interleave, scale, pairLanes, scaleFirst, prefetchLines.
// The order in which radix4PairColumns runs a step's first-stage sub-groups
// a and second-stage positions q: entry i of four, two bits each from the
// lowest.  At eight lanes the forward's and the inverse's inner pairs run q
// from 3 down to 0 and the inverse's last (interleaving) pair its sub-groups
// as 3, 1, 2, 0; elsewhere both ascend.  The same operations on the same
// values in another order: GCC schedules and spills each order differently,
// and part of the gain is code placement.
// Measured (bench_ab): bench/results/radix_stages.md, kPairAscending.
constexpr int kPairAscending = 0xE4, kPairDescending = 0x1B, kPairA3120 = 0x27;
constexpr int pairStepIndex(int order, int i) { return (order >> (2 * i)) & 3; }
template <int W, bool Inv, bool Interleave>
inline constexpr int kPairSubGroupOrder = W == 8 && Interleave ? kPairA3120 : kPairAscending;
template <int W, bool Inv, bool Interleave>
inline constexpr int kPairPositionOrder = W == 8 && !Interleave ? kPairDescending : kPairAscending;
template <class V, StageOptions O, class Ha = std::int64_t>
void radix4PairColumns(float* data, float* out, Ha ha, std::int64_t groups, const float* twA,
                       const float* twB, float scale = 1.0f, const float* next = nullptr) {
    constexpr int W = V::width;
    constexpr bool Inv = O.inverse, Interleave = O.interleave, Scale = O.scale, PairLanes = O.pairLanes,
                   ScaleFirst = O.scaleFirst;
    constexpr int PrefetchLines = O.prefetchLines;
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
// transforms the engine runs most) as a constant: the sixteen rows of a column
// are then one pointer plus constant offsets.  With ha known only at run time
// GCC keeps a pointer per row and, short of registers, reloads them from the
// stack (~80 scalar loads per column).  The same operations.
// Measured (bench_ab): bench/results/radix_stages.md, radix4PairColumnsAt.
// Options: inverse, interleave, scale.
template <class V, StageOptions O>
void radix4PairColumnsAt(float* data, float* out, std::int64_t ha, std::int64_t groups, const float* twA,
                         const float* twB, float scale = 1.0f) {
    if (ha == 128)
        radix4PairColumns<V, O>(data, out, std::integral_constant<std::int64_t, 128>{}, groups, twA, twB, scale);
    else
        radix4PairColumns<V, O>(data, out, ha, groups, twA, twB, scale);
}

// A radix-8 stage over split blocks in place (radixColumns), the forward's
// stage of span 128 (h = 16, the first after the sixteen-point first pass) at
// sixteen lanes with h as a constant, as in radix4PairColumnsAt.  (The
// inverse's measured no better and keeps the general copy.)  The same
// operations.
// Measured (bench_ab): bench/results/radix_stages.md, radix8ColumnsInPlace.
template <class V, bool Inv, bool InPlace>
FPS_INLINE void radix8ColumnsInPlace(float* data, std::int64_t h, std::int64_t groups, const float* tw,
                                     std::int64_t from, std::int64_t to) {
    if constexpr (V::width == 16 && !Inv) {
        if (h == 16) {
            radixColumns<V, 8, {.inverse = Inv, .inPlace = InPlace}>(
                data, data, std::integral_constant<std::int64_t, 16>{}, groups, tw, from, to);
            return;
        }
    }
    radixColumns<V, 8, {.inverse = Inv, .inPlace = InPlace}>(data, data, h, groups, tw, from, to);
}

// The whole stage; returns the twiddle pointer after it.  Options: inverse,
// interleave, scale.
template <class V, int R, StageOptions O>
const float* radixStage(const float* in, float* out, std::int64_t h, std::int64_t groups,
                        const float* tw, float scale = 1.0f) {
    radixColumns<V, R, O>(in, out, h, groups, tw, 0, h, scale);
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
// twiddles of the large transforms, levelTwiddleInit).  Options: inverse,
// interleave, coarse.
template <class V, StageOptions O, class Out>
const float* lastRadix4Stage(const float* data, std::int64_t h, const float* tw, const Out& out,
                             const float* co = nullptr) {
    constexpr int W = V::width;
    constexpr bool Inv = O.inverse, Interleave = O.interleave, Coarse = O.coarse;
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

}  // namespace FPS_VARIANT
}  // namespace fps
