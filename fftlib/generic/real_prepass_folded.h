// The inverse real pre-pass computed on the loads of the eight-lane first
// passes (firstPassSpan16Rows, and firstPassGatherRows with L = 8), so that it
// needs no pass over the array of its own: the Perm spectrum is read once, and
// out of place the radix kernel works in the destination (no work area).
//
// A row of these passes holds eight points: the four from p and the four from
// p + g (g = M/16 in the folded span-16 pass, 4 in the other one), in
// splitPairs' lane order; rows 0-3 lie below M/2, rows 4-7 from M/2 on.  Point
// j takes bins j and M - j and the twiddle of j.  Below M/2 that is the
// pre-pass step as the bin-pair sweep does it; from M/2 on it is the step of
// bin M - j seen from j, whose operations are the same with the twiddle of
// M - j and its real part negated, so the results are those of the sweep bit
// for bit.  Point 0 takes (X[0] + X[N/2], X[0] - X[N/2]).
// Included by the wide plans after the vector headers.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "core/pow2_plan.h"
#include "generic/fft_complex.h"
#include "generic/fft_rfft.h"
#include "generic/vecf_avx2.h"

namespace fps {
namespace FPS_VARIANT {

namespace groups8 {

using V = VecF<8>;

// The eight values at p with their 128-bit halves exchanged (pairs 2 3 0 1),
// each half loaded where it goes; the same exchange in a register.
FPS_INLINE V loadHalvesExchanged(const float* p) {
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p), 1)};
}
FPS_INLINE V exchangeHalves(V a) { return {_mm256_permute2f128_ps(a.v, a.v, 1)}; }
// The four pairs at p, the last read as zero (it may lie past an array's end).
FPS_INLINE V loadPairsButLast(const float* p) {
    return {_mm256_maskload_ps(p, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0))};
}
// splitPairs with each two neighbouring pairs exchanged.
FPS_INLINE void splitSwappedPairs(V a, V b, V& re, V& im) {
    re.v = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(0, 2, 0, 2));
    im.v = _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 3, 1, 3));
}
// Pairs 0 and 2 of a with pairs 1 and 3 of b.
FPS_INLINE V blendOddPairs(V a, V b) { return {_mm256_blend_ps(a.v, b.v, 0xCC)}; }
// a with x in lane 0.
FPS_INLINE V withFirstLane(V a, float x) { return {_mm256_blend_ps(a.v, _mm256_set1_ps(x), 1)}; }

}  // namespace groups8

// The row loader of the first passes above (see the top of this file).
struct InvPrePassRows {
    using V = VecF<8>;
    const float* spec;  // the Perm spectrum
    const float* tw;    // the inverse real twiddles (swapped pairs)
    std::int64_t M, g;

    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        using namespace groups8;
        static_assert(Row::value < 8, "eight rows");
        if constexpr (Row::value == 0)
            if (p == 0) {
                firstRow(re, im);
                return;
            }
        const std::int64_t q = M - p;
        V br, bi;
        mirrors(loadHalvesExchanged(spec + 2 * (q - 3)), q, br, bi);
        if constexpr (Row::value < 4) {
            lowerStep(p, blendOddPairs(V::load(tw + 2 * (p - 2)), V::load(tw + 2 * p)), br, bi, re, im);
        } else {
            // t = q, q-1, q-2, q-3 (and the same from q-g) at entries q-2,
            // q-1, q-4, q-3; real parts negated
            V wr, wi;
            V::splitPairs(loadHalvesExchanged(tw + 2 * (q - 4)), loadHalvesExchanged(tw + 2 * (q - g - 4)), wr, wi);
            step(p, br, bi, -wr, wi, re, im);
        }
    }
    // Bins q, q-1, q-2, q-3 and q-g, .., q-g-3; `top` holds the four pairs
    // from q-3 with its halves exchanged.
    FPS_INLINE void mirrors(V top, std::int64_t q, V& br, V& bi) const {
        groups8::splitSwappedPairs(top, groups8::loadHalvesExchanged(spec + 2 * (q - g - 3)), br, bi);
    }
    // Rows 0-3: t = p .. p+3 (and the same from p+g) at entries p-2, p+1, p,
    // p+3 of the table; `low` holds the first four.
    FPS_INLINE void lowerStep(std::int64_t p, V low, V br, V bi, V& re, V& im) const {
        const float* u = tw + 2 * (p + g);
        V wr, wi;
        V::splitPairs(low, groups8::blendOddPairs(V::load(u - 4), V::load(u)), wr, wi);
        step(p, br, bi, wr, wi, re, im);
    }
    FPS_INLINE void step(std::int64_t p, V br, V bi, V wr, V wi, V& re, V& im) const {
        V fr, fi;
        V::splitPairs(V::load(spec + 2 * p), V::load(spec + 2 * (p + g)), fr, fi);
        invPreTw(fr, fi, br, bi, wr, wi);
        re = fr;
        im = fi;
    }
    // Row 0 of the first group: bin M (the mirror of bin 0) and entry -2 lie
    // outside the arrays, so zero and entry 2 stand in for them, and bin 0 is
    // set after.
    void firstRow(V& re, V& im) const {
        using namespace groups8;
        V br, bi;
        mirrors(exchangeHalves(loadPairsButLast(spec + 2 * (M - 3))), M, br, bi);
        const V t = V::load(tw);
        lowerStep(0, blendOddPairs(exchangeHalves(t), t), br, bi, re, im);
        const float a = spec[0], b = spec[1];
        re = withFirstLane(re, a + b);
        im = withFirstLane(im, a - b);
    }
};

// Inverse real FFT of a plan whose half-length complex FFT is the eight-lane
// radix kernel and whose real twiddles are plain tables, with the pre-pass
// folded into the kernel's first pass.
inline void realInverseFolded(const Pow2RealPlan* P, const float* src, float* dst, float* work, bool scaled) {
    using V = VecF<8>;
    constexpr int W = V::width;
    const int c = P->order - 1;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = WideSchedule::firstPass(c, W);
    if (c <= kSpan16FoldMaxOrder) {
        firstPassSpan16Rows<V, true>(InvPrePassRows{src, P->invRealTwiddles, M, M / 16}, scratch, c);
        radixStages<V, true, true, WideSchedule>(scratch, dst, c, first, P->radixTwiddles, scaled, P->scale, true);
    } else {
        firstPassGatherRows<V, 8, true>(InvPrePassRows{src, P->invRealTwiddles, M, 4}, scratch, M, P->bitrevTable);
        radixStages<V, true, true, WideSchedule>(scratch, dst, c, first, P->radixTwiddles, scaled, P->scale);
    }
}

}  // namespace FPS_VARIANT
}  // namespace fps
