// Pair loads and stores of a vector type V written through its register
// members: interleaved complex values at p to lanes of real and imaginary
// parts and back, in element order (loadInterleaved / storeInterleaved, and
// loadInterleavedHalves from two places) and
// in the vector's own lane order with the pairs reversed (loadPairsReversed /
// storePairsReversed: lane l holds pair W - 1 - pairLane(l)).  Vector types
// without a cheaper form of their own take these as a base.
// Included by the vector headers, which name the variant (FPS_VARIANT).
#pragma once

namespace fps {
namespace FPS_VARIANT {

template <class V>
struct PairMemoryThroughRegisters {
    static inline void loadInterleaved(const float* p, V& re, V& im) {
        V::deinterleave(V::load(p), V::load(p + V::width), re, im);
    }
    // W/2 pairs at p to lanes 0 .. W/2 - 1, W/2 pairs at q to the others.
    static inline void loadInterleavedHalves(const float* p, const float* q, V& re, V& im) {
        V::deinterleave(V::load(p), V::load(q), re, im);
    }
    static inline void storeInterleaved(float* p, V re, V im) {
        V a, b;
        V::interleave(re, im, a, b);
        a.store(p);
        b.store(p + V::width);
    }
    // splitPairs, then swapPairs of both results: for tables that store each
    // two neighbouring pairs exchanged.
    static inline void loadSwappedPairs(const float* p, V& re, V& im) {
        V r, i;
        V::splitPairs(V::load(p), V::load(p + V::width), r, i);
        re = V::swapPairs(r);
        im = V::swapPairs(i);
    }
    static inline void loadPairsReversed(const float* p, V& re, V& im) {
        V r, i;
        V::splitPairs(V::load(p), V::load(p + V::width), r, i);
        re = V::reverse(r);
        im = V::reverse(i);
    }
    static inline void storePairsReversed(float* p, V re, V im) {
        V a, b;
        V::joinPairs(V::reverse(re), V::reverse(im), a, b);
        a.store(p);
        b.store(p + V::width);
    }
};

}  // namespace FPS_VARIANT
}  // namespace fps
