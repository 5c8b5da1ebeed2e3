// The real transforms of 64 and 128 points with their real pass in
// registers: the inverse's pre-pass feeds the complex codelet's inputs (the
// packed 32-point one, or the 64-point grid), and the codelet's outputs feed
// the forward's post-pass, with no trip through memory between them.
//
// Through memory, the real pass's bin pairs (j, M - j), j = 1 .. M/2, are
// stored one bin off the codelet's groups of points, so every load of the
// next step straddles two stores and waits for them to reach the cache.  In
// registers the pairs are grouped so that the back bins (M/2 .. M - 1) come
// out in the codelet's groups as they are; the front bins come out reversed
// (bin 8 (g + 1) - l in lane l of group g, or its four-lane form), and a
// blend of neighbouring groups and a lane mirror put them in order.
//
// The pass's arithmetic is the bin-pair sweep's (invPreTw, fwdPostHalfTw),
// pair for pair with the same twiddles, and bin M/2, its own mirror, keeps
// the back step's value as the sweep's last store does: the results are the
// same, bit for bit.
// Eight-lane vectors (V::width == 8) only.
#pragma once
#include "generic/fft_complex.h"
#include "generic/fft_rfft.h"

namespace fps {
namespace FPS_VARIANT {

// The bin pairs of M = 16 G complex points in G groups of eight pairs: in
// group g, front lane l holds bin 8 (g + 1) - l, back lane l its mirror
// M - 8 (g + 1) + l, twiddle lane l the front bin's (from the swapped-pair
// table).  The Perm spectrum holds bin j at floats 2j, 2j + 1, except that
// floats 0 and 1 hold the spectrum's first and middle values.
template <class V, int G>
struct BinPairs {
    V fr[G], fi[G], br[G], bi[G], wr[G], wi[G];

    FPS_INLINE void loadTwiddles(const float* tw) {
        for (int g = 0; g < G; ++g) V::loadSwappedInterleavedReversed(tw + 16 * g, wr[g], wi[g]);
    }

    FPS_INLINE void forwardPostPass() {
        for (int g = 0; g < G; ++g) fwdPostHalfTw(fr[g], fi[g], br[g], bi[g], wr[g], wi[g]);
    }

    FPS_INLINE void inversePrePass() {
        for (int g = 0; g < G; ++g) invPreTw(fr[g], fi[g], br[g], bi[g], wr[g], wi[g]);
    }

    // Bins 1 .. M - 1 from the Perm spectrum at src (bin 0 is the caller's).
    FPS_INLINE void loadPerm(const float* src) {
        for (int g = 0; g < G; ++g) {
            V::loadInterleavedReversed(src + 2 + 16 * g, fr[g], fi[g]);
            V::loadInterleaved(src + 32 * G - 16 - 16 * g, br[g], bi[g]);
        }
    }

    // The Perm spectrum to dst; its first and middle values come from the
    // complex bin 0, (a, b).
    FPS_INLINE void storePerm(float* dst, float a, float b) const {
        dst[0] = a + b;
        dst[1] = a - b;
        for (int g = 0; g < G; ++g) {
            V::storeInterleavedReversed(dst + 2 + 16 * g, fr[g], fi[g]);
            // bin M/2, in the last group's front and back, keeps the back value
            V::storeInterleaved(dst + 32 * G - 16 - 16 * g, br[g], bi[g]);
        }
    }
};

// 32 complex points in two groups, to and from the packed codelet's layout.
template <class V>
struct BinPairs32 : BinPairs<V, 2> {
    using BinPairs<V, 2>::fr, BinPairs<V, 2>::fi, BinPairs<V, 2>::br, BinPairs<V, 2>::bi;

    // From packed groups p[n] (bins 4n .. 4n + 3: real parts in the low half,
    // imaginary parts in the high half).
    FPS_INLINE void fromPacked(const V* p) {
        // q[n]: bins 4n + 4, 4n + 3, 4n + 2, 4n + 1, packed
        V q[4];
        for (int n = 0; n < 4; ++n) q[n] = V::mirrorInHalves(V::blendFirstOfHalves(p[n], p[n + 1]));
        for (int g = 0; g < 2; ++g) {
            fr[g] = V::lowHalvesOf(q[2 * g + 1], q[2 * g]);
            fi[g] = V::highHalvesOf(q[2 * g + 1], q[2 * g]);
            br[g] = V::lowHalvesOf(p[6 - 2 * g], p[7 - 2 * g]);
            bi[g] = V::highHalvesOf(p[6 - 2 * g], p[7 - 2 * g]);
        }
    }

    // To packed groups p[n]; p[0]'s bin 0 from `zero` (lanes 0 and 4).
    FPS_INLINE void toPacked(V zero, V* p) const {
        V q[4];
        for (int g = 0; g < 2; ++g) {
            q[2 * g + 1] = V::lowHalvesOf(fr[g], fi[g]);
            q[2 * g] = V::highHalvesOf(fr[g], fi[g]);
            p[6 - 2 * g] = V::lowHalvesOf(br[g], bi[g]);
            p[7 - 2 * g] = V::highHalvesOf(br[g], bi[g]);
        }
        p[0] = V::mirrorInHalves(V::blendFirstOfHalves(q[0], zero));
        for (int n = 1; n < 4; ++n) p[n] = V::mirrorInHalves(V::blendFirstOfHalves(q[n], q[n - 1]));
    }
};

// Forward: 64 real samples at src to the Perm spectrum at dst (src == dst
// allowed), as the packed codelet followed by realFwdPostPass.
template <class V, CodeletScale Scale>
FPS_INLINE void realForward64Packed(const float* src, float* dst, const float* tw, float scale) {
    static_assert(V::width == 8, "eight-lane vectors");
    V x[8];
    for (int n = 0; n < 8; ++n) x[n] = V::loadSplitHalves(src + 8 * n);
    complexCodelet32PackedInRegisters<V, false, Scale>(x, scale);
    // x[4b + k] holds bins 4b + 8k .. 4b + 8k + 3
    const V p[8] = {x[0], x[4], x[1], x[5], x[2], x[6], x[3], x[7]};
    BinPairs32<V> s;
    s.fromPacked(p);
    s.loadTwiddles(tw);
    s.forwardPostPass();
    s.storePerm(dst, p[0].first(), p[0].firstOfHigh());
}

// Inverse: the Perm spectrum at src to 64 real samples at dst (src == dst
// allowed), as realInvPrePass followed by the packed codelet.
template <class V, CodeletScale Scale>
FPS_INLINE void realInverse64Packed(const float* src, float* dst, const float* tw, float scale) {
    static_assert(V::width == 8, "eight-lane vectors");
    const float a = src[0], b = src[1];
    BinPairs32<V> s;
    s.loadPerm(src);
    s.loadTwiddles(tw);
    s.inversePrePass();
    V x[8];
    s.toPacked(V::firstOfHalves(a + b, a - b), x);
    complexCodelet32PackedInRegisters<V, true, Scale>(x, scale);
    for (int b2 = 0; b2 < 2; ++b2)
        for (int k1 = 0; k1 < 4; ++k1) x[4 * b2 + k1].storeJoinedHalves(dst + 2 * (4 * b2 + 8 * k1));
}

// 64 complex points in four groups, to and from the grid codelet's natural
// vectors.
template <class V>
struct BinPairs64 : BinPairs<V, 4> {
    using BinPairs<V, 4>::fr, BinPairs<V, 4>::fi, BinPairs<V, 4>::br, BinPairs<V, 4>::bi;

    // From natural vectors: (re, im)[n] holds bins 8n .. 8n + 7.
    FPS_INLINE void fromNatural(const V* re, const V* im) {
        for (int g = 0; g < 4; ++g) {
            fr[g] = V::mirror(V::blendFirst(re[g], re[g + 1]));
            fi[g] = V::mirror(V::blendFirst(im[g], im[g + 1]));
            br[g] = re[7 - g];
            bi[g] = im[7 - g];
        }
    }

    // To natural vectors; bin 0 from lane 0 of (zr, zi).
    FPS_INLINE void toNatural(V zr, V zi, V* re, V* im) const {
        for (int g = 0; g < 4; ++g) {
            re[7 - g] = br[g];
            im[7 - g] = bi[g];
        }
        re[0] = V::mirror(V::blendFirst(fr[0], zr));
        im[0] = V::mirror(V::blendFirst(fi[0], zi));
        for (int n = 1; n < 4; ++n) {
            re[n] = V::mirror(V::blendFirst(fr[n], fr[n - 1]));
            im[n] = V::mirror(V::blendFirst(fi[n], fi[n - 1]));
        }
    }
};

// Forward: 128 real samples at src to the Perm spectrum at dst (src == dst
// allowed), as the 64-point grid codelet followed by realFwdPostPass.
template <class V, CodeletScale Scale>
FPS_INLINE void realForward128Grid(const float* src, float* dst, const float* tw, float scale) {
    static_assert(V::width == 8, "eight-lane vectors");
    V re[8], im[8];
    for (int n = 0; n < 8; ++n) loadComplex(src + 16 * n, re[n], im[n]);
    complexCodeletGridInRegisters<V, 8, false, Scale>(re, im, scale);
    BinPairs64<V> s;
    s.fromNatural(re, im);
    s.loadTwiddles(tw);
    s.forwardPostPass();
    s.storePerm(dst, re[0].first(), im[0].first());
}

// Inverse: the Perm spectrum at src to 128 real samples at dst (src == dst
// allowed), as realInvPrePass followed by the 64-point grid codelet.
template <class V, CodeletScale Scale>
FPS_INLINE void realInverse128Grid(const float* src, float* dst, const float* tw, float scale) {
    static_assert(V::width == 8, "eight-lane vectors");
    const float a = src[0], b = src[1];
    BinPairs64<V> s;
    s.loadPerm(src);
    s.loadTwiddles(tw);
    s.inversePrePass();
    V re[8], im[8];
    s.toNatural(V(a + b), V(a - b), re, im);
    complexCodeletGridInRegisters<V, 8, true, Scale>(re, im, scale);
    for (int k = 0; k < 8; ++k) storeComplex(dst + 16 * k, re[k], im[k]);
}

}  // namespace FPS_VARIANT
}  // namespace fps
