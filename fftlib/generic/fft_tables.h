// Table builders of the power-of-two real FFT plan.
//
// Every twiddle is read from a sine source: a quarter-wave table
// s[k] = sin(2*pi*k / 2^q), k = 0..2^q/4, read with a stride and folded into
// the first quadrant by exact sign flips, so every stored value is a copy of a
// source entry or its negation.  The group width G is the number of
// consecutive positions one row of the radix layouts holds (the vector width
// of the kernels that read them).
#pragma once
#include <cmath>
#include <cstdint>

#include "generic/align64.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

inline std::uint32_t reverseLowBits(std::uint32_t i, int bits) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r = (r << 1) | ((i >> b) & 1u);
    return r;
}

struct SineSource {
    const float* s;  // quarter wave, 2^q/4 + 1 entries
    int q;           // sine order

    // cos and sin of 2*pi*t / 2^p (p <= q), t taken modulo 2^p.
    inline void cosSin(std::int64_t t, int p, float& c, float& sn) const {
        if (p < 2) {
            t <<= (2 - p);
            p = 2;
        }
        const std::int64_t quarter = std::int64_t(1) << (p - 2);
        t &= 4 * quarter - 1;
        const int shift = q - p;
        const int quadrant = static_cast<int>(t / quarter);
        const std::int64_t r = t % quarter;
        const float a = s[r << shift];              // sin of the folded angle
        const float b = s[(quarter - r) << shift];  // cos of the folded angle
        switch (quadrant) {
            case 0: c = b; sn = a; break;
            case 1: c = -a; sn = b; break;
            case 2: c = -b; sn = -a; break;
            default: c = a; sn = -b; break;
        }
    }
};

// Quarter-wave sine table of real order m (N = 2^m): N/4 + 1 values
// sin(2*pi*k/N) through a variant's vector sine and cosine: the angles
// 2*pi*p/N (p up to N/8) and their complements, each rounded to single
// precision, converted in place by sine and cosine respectively, so every
// value comes from an angle of at most pi/4 and the ends are exactly 0 and 1.
using VectorTrigFn = int (*)(const float*, float*, int);
inline unsigned char* sineTableFromVectorTrig(int m, float* b, VectorTrigFn vecSin, VectorTrigFn vecCos) {
    const std::int64_t n = std::int64_t(1) << m;
    const double step = 6.283185307179586 / static_cast<double>(n);
    const std::int64_t q = n / 4, e = n / 8;
    for (std::int64_t k = 0; k <= e; ++k) b[k] = static_cast<float>(step * static_cast<double>(k));
    for (std::int64_t k = e + 1; k <= q; ++k) b[k] = static_cast<float>(step * static_cast<double>(q - k));
    vecSin(b, b, static_cast<int>(e + 1));
    vecCos(b + e + 1, b + e + 1, static_cast<int>(q - e));
    return alignUp64(b + q + 1);
}

// Bit-reversal table of complex order c: 2^(c-2) entries 2*rev(i) over c - 2
// bits, then a terminating 0.
inline unsigned char* bitrevTableInit(int c, std::int32_t* p) {
    if (c < 2) return reinterpret_cast<unsigned char*>(p);
    const std::int32_t k = std::int32_t(1) << (c - 2);
    std::int32_t a = 0;
    p[0] = 0;
    for (std::int32_t i = 1; i < k; ++i) {
        std::int32_t h = k / 2;
        while (a >= h && h > 0) {
            a -= h;
            h /= 2;
        }
        a += h;
        p[i] = 2 * a;
    }
    p[k] = 0;
    return alignUp64(p + k + 1);
}

// Stage schedule of the complex FFT of order c after its first, twiddle-free
// radix-4 stage: radix-4 stages while the remaining bits are not a multiple of
// 3, then radix-8 stages.  Calls f(radix, log2 span) per stage.
template <class F>
inline void forEachStage(int c, F&& f) {
    int t = 2;
    while (t < c) {
        if ((c - t) % 3 != 0) {
            f(4, t + 2);
            t += 2;
        } else {
            f(8, t + 3);
            t += 3;
        }
    }
}

// Stage schedule of the wide variants' radix kernels over groups of G lanes: a
// twiddle-free radix-4 stage, a radix-4 stage of span 16, then radix 8 where
// three bits remain, or where five or more remain (eight lanes: below order
// 12), or as the third stage of an odd order from 12 on; radix 4 otherwise.
// Calls f(radix, log2 span) for every stage after the first.
// Measured (bench_ab): bench/results/tables.md, forEachWideStage.
template <class F>
constexpr void forEachWideStage(int c, int G, F&& f) {
    if (c < 4) return;
    f(4, 4);
    int s = 4;
    while (s < c) {
        const int left = c - s;
        const bool eight =
            left == 3 || (left >= 5 && (c < 12 || G >= 16)) || (s == 4 && c >= 12 && (c & 1));
        if (eight) {
            f(8, s + 3);
            s += 3;
        } else {
            f(4, s + 2);
            s += 2;
        }
    }
}

// log2 of the span covered by the kernels' first pass: the twiddle-free
// radix-4 stage plus every following stage whose position count is below the
// group width G (those are computed by a straight-line codelet).
inline int firstPassLog(int c, int G) {
    int t = 2;
    while (t < c && (1 << t) < G) t += ((c - t) % 3 != 0) ? 2 : 3;
    return t;
}

// Writes the twiddles of one radix stage of radix R and span 2^logv: for every
// group of G consecutive positions j, for k = 1..R-1, G values cos(k*th_j)
// then G values -sin(k*th_j), th_j = 2*pi*j/2^logv.
inline float* radixStageTwiddles(float* out, int R, int logv, int G, const SineSource& src) {
    const std::int64_t positions = (std::int64_t(1) << logv) / R;
    if (positions < G) G = static_cast<int>(positions);
    for (std::int64_t j0 = 0; j0 < positions; j0 += G) {
        for (int k = 1; k < R; ++k) {
            for (int l = 0; l < G; ++l) {
                float c, s;
                src.cosSin(k * (j0 + l), logv, c, s);
                out[l] = c;
                out[G + l] = -s;
            }
            out += 2 * G;
        }
    }
    return out;
}

// Radix twiddle layout of complex order c (c >= 4): one block per twiddle
// stage in schedule order; stages the first pass covers have no block.  The
// region reserved is 8 * 2^c bytes.
inline unsigned char* radixTwiddleLayout(int c, int G, const SineSource& src, void* p) {
    if (c <= 3) return static_cast<unsigned char*>(p);
    float* out = static_cast<float*>(p);
    const int first = firstPassLog(c, G);
    forEachStage(c, [&](int R, int logv) {
        if (logv > first) out = radixStageTwiddles(out, R, logv, G, src);
    });
    return alignUp64(static_cast<unsigned char*>(p) + (std::int64_t(8) << c));
}

// Radix twiddle layout of the wide variants (complex order c >= 4; nothing
// below): one block per stage of forEachWideStage, groups of G positions (the
// span-16 block in groups of four).  Reserves 8 * 2^c bytes.
inline unsigned char* wideRadixTwiddleLayout(int c, int G, const SineSource& src, void* p) {
    if (c < 4) return static_cast<unsigned char*>(p);
    float* out = static_cast<float*>(p);
    forEachWideStage(c, G, [&](int R, int logv) { out = radixStageTwiddles(out, R, logv, G, src); });
    return alignUp64(static_cast<unsigned char*>(p) + (std::int64_t(8) << c));
}

// Real twiddles of real order m (m >= 5).  Below twoLevelFrom, N/4 entries for
// t = 1..N/4 in swapped pairs (entry 2p holds t = 2p + 2, entry 2p + 1 holds
// t = 2p + 1); forward entries (0.5 cos, 0.5 - 0.5 sin), inverse (cos, -sin).
// From twoLevelFrom on both tables hold 1024 fine entries (cos, -sin) for t = 1..1024
// in the same pair order, then N/4096 coarse entries for 2*pi*1024*q/N.
inline unsigned char* realTwiddleInit(int m, bool forward, const SineSource& src, void* p,
                                      int twoLevelFrom = 21) {
    float* out = static_cast<float*>(p);
    const std::int64_t n = std::int64_t(1) << m;
    auto entry = [&](std::int64_t t, float* e, bool half) {
        float c, s;
        src.cosSin(t, m, c, s);
        if (half) {
            e[0] = 0.5f * c;
            e[1] = static_cast<float>(0.5 - 0.5 * static_cast<double>(s));
        } else {
            e[0] = c;
            e[1] = -s;
        }
    };
    if (m < twoLevelFrom) {
        for (std::int64_t pp = 0; pp < n / 8; ++pp) {
            entry(2 * pp + 2, out + 4 * pp, forward);
            entry(2 * pp + 1, out + 4 * pp + 2, forward);
        }
        return alignUp64(out + n / 2);
    }
    for (std::int64_t pp = 0; pp < 512; ++pp) {
        entry(2 * pp + 2, out + 4 * pp, false);
        entry(2 * pp + 1, out + 4 * pp + 2, false);
    }
    float* coarse = out + 2048;
    for (std::int64_t q = 0; q < n / 4096; ++q) entry(1024 * q, coarse + 2 * q, false);
    return alignUp64(coarse + n / 2048);
}

// The real orders whose eight-lane real passes take their twiddles in
// tangent form: the forward's post-pass (fwdTangentOrder) and the inverse's
// pre-pass rows (rowLaneTangent).
constexpr bool tangentRealOrder(int m) { return m == 12 || m == 13; }
// Whether the forward real twiddles of real order m hold, at W lanes, each
// entry (a, b) = (0.5 cos, 0.5 - 0.5 sin) as (a, b / a) (fwdTangentTwiddles;
// the post-pass's step is then fwdPostHalfTwTangent).
constexpr bool fwdTangentOrder(int W, int m) { return W == 8 && tangentRealOrder(m); }
// The forward table of real order m as realTwiddleInit writes it below
// twoLevelFrom, its second parts replaced by the quotients b / a =
// (1 - sin) / cos = tan(pi/4 - th/2), in [0, 1]: from the same sine and
// cosine in double, so that a times the quotient is b within one rounding.
// The entry of th = pi/2 (cos 0, b 0) holds 0.
inline void fwdTangentTwiddles(float* table, int m, const SineSource& src) {
    for (std::int64_t p = 0; p < (std::int64_t(1) << (m - 2)); ++p) {
        float c, s;
        src.cosSin((p ^ 1) + 1, m, c, s);
        const double a = 0.5 * static_cast<double>(c);
        table[2 * p + 1] = c == 0.0f ? 0.0f : static_cast<float>((0.5 - 0.5 * static_cast<double>(s)) / a);
    }
}

// Rearranges the plain real twiddles of real order m (as realTwiddleInit
// writes them below twoLevelFrom: in swapped pairs, entry e of a block of W
// entries holds the twiddle of t = (e ^ 1) + 1 of the block's range) in place
// into split blocks of W lanes: block j (2W floats, where the entries of
// t = W j + 1 .. W j + W were) holds in lane l the first part of its entry
// entryOf(l), then the second parts in the same lane order.
template <int W, class EntryOf>
void splitTwiddleBlocks(float* table, int m, EntryOf entryOf) {
    const std::int64_t entries = std::int64_t(1) << (m - 2);
    for (std::int64_t j = 0; W * j < entries; ++j) {
        float* block = table + 2 * W * j;
        float pairs[2 * W];
        for (int i = 0; i < 2 * W; ++i) pairs[i] = block[i];
        for (int l = 0; l < W; ++l) {
            const int e = entryOf(l);
            block[l] = pairs[2 * e];
            block[W + l] = pairs[2 * e + 1];
        }
    }
}

// The plain real twiddles of real order m (as realTwiddleInit writes them
// below twoLevelFrom) rearranged, in place, for the split real passes of W
// lanes, which take the bins of a step in descending lane order: block j
// (2W floats, where the entries of t = W j + 1 .. W j + W were) holds the
// first parts of the twiddles of t = W j + W, W j + W - 1, .., W j + 1, then
// their second parts.  The same values, each where the pass loads it, so the
// pass needs no permute to take them apart.
template <int W>
void splitDescendingTwiddles(float* table, int m) {
    // Lane l takes the entry of t = W j + W - l.
    splitTwiddleBlocks<W>(table, m, [](int l) { return (W - 1 - l) ^ 1; });
}

// The 1024 fine entries of a two-level table (real orders from twoLevelFrom
// on; they lie as a plain table of 1024 entries does) rearranged as
// splitDescendingTwiddles rearranges that plain table, for the two-level
// split post-pass (realFwdPostPassSplitTwoLevel); the coarse entries stay.
template <int W>
void splitDescendingFineTwiddles(float* table) {
    splitDescendingTwiddles<W>(table, 12);  // the plain table of order 12 holds 1024 entries
}

// The plain inverse real twiddles of real order m (m <= 13) rearranged, in
// place, for the eight-lane pre-pass into rows (realInvPrePassRows): with
// S = 2^(m-4) and g = S/2, the step of block s (0..3) and offset j (0, 4, ..,
// g - 4) takes the bins k + g + 3 - off(l) in lane l, k = S s + j + 1 and
// off = 0, 1, g, g+1, 2, 3, g+2, g+3 (the rows' lane order, that of
// splitPairs over the pairs at k and at k + g, reversed); block s g/4 + j/4
// (16 floats) holds the first parts of their twiddles, then the second parts.
// Every t = 1 .. 2^(m-2) once, so the blocks fill the table.
// At real orders 12 and 13 (the rows of complex orders 11 and 12) the table
// holds each twiddle w = wr + i wi as (wr / wi, wi) instead (rowLaneTangent):
// the pre-pass then forms w times a difference as wi (d + (wr / wi) d'), one
// fused product in the parentheses and the factor wi in the fused sums and
// differences of the step's outputs (invPreTwTangent).  wi = -sin is not zero
// for t = 1 .. 2^(m-2), and the quotient is finite. wi is -sin rounded, and
// the quotient that of the cosine by it, in double, so that wi (wr / wi) is
// the cosine within one rounding.
// Measured (bench_ab): bench/results/tables.md, rowLaneTangent.
constexpr bool rowLaneTangent(int m) { return tangentRealOrder(m); }
inline void tangentTwiddle(std::int64_t t, int m, float& c, float& wi) {
    const double angle =
        6.283185307179586476925286766559 * static_cast<double>(t) / static_cast<double>(std::int64_t(1) << m);
    wi = static_cast<float>(-std::sin(angle));
    c = static_cast<float>(std::cos(angle) / static_cast<double>(wi));
}
template <class V>
void rowLaneTwiddles(float* table, int m) {
    static_assert(V::width == 8, "rows of eight lanes");
    constexpr int kMaxEntries = 2048;
    const std::int64_t entries = std::int64_t(1) << (m - 2), S = std::int64_t(1) << (m - 4), g = S / 2;
    float pairs[2 * kMaxEntries];
    for (std::int64_t i = 0; i < 2 * entries && i < 2 * kMaxEntries; ++i) pairs[i] = table[i];
    float* block = table;
    for (std::int64_t s = 0; s < 4; ++s)
        for (std::int64_t j = 0; j < g; j += 4, block += 16)
            for (int l = 0; l < 8; ++l) {
                const int pair = 7 - V::pairLane(l);
                const std::int64_t t = S * s + j + 1 + (pair < 4 ? pair : g + pair - 4);
                const float* e = pairs + 2 * ((t - 1) ^ 1);  // entry e holds t = (e ^ 1) + 1
                block[l] = e[0];
                block[8 + l] = e[1];
                if (rowLaneTangent(m)) tangentTwiddle(t, m, block[l], block[8 + l]);
            }
}

// The plain inverse real twiddles of real order m rearranged, in place, for
// the inverse pre-pass folded into the sixteen-lane first pass
// (InvPrePassRows): block b (2W floats) holds the first parts of the
// twiddles of t = W b + V::pairLane(l) in lane l, then their second parts,
// so a row of the pass below M/2 loads its twiddles as two vectors.  The
// place of t = 0 (the point the pass sets apart) holds the last twiddle,
// t = 2^(m-2), which the first row from M/2 on needs.  Entry e of the plain
// table holds t = (e ^ 1) + 1, so block b takes t = W b from block b - 1.
template <class V>
void foldedPrePassTwiddles(float* table, int m) {
    constexpr int W = V::width;
    const std::int64_t entries = std::int64_t(1) << (m - 2);
    float carry[2] = {table[2 * (entries - 2)], table[2 * (entries - 2) + 1]};
    for (std::int64_t b = 0; W * b < entries; ++b) {
        float* block = table + 2 * W * b;
        float pairs[2 * W];
        for (int i = 0; i < 2 * W; ++i) pairs[i] = block[i];
        for (int l = 0; l < W; ++l) {
            const int k = V::pairLane(l);
            const float* from = k == 0 ? carry : pairs + 2 * ((k - 1) ^ 1);
            block[l] = from[0];
            block[W + l] = from[1];
        }
        carry[0] = pairs[2 * (W - 2)];  // t = W b + W
        carry[1] = pairs[2 * (W - 2) + 1];
    }
}

}  // namespace FPS_VARIANT
}  // namespace fps
