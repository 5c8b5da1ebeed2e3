// Complex FFT kernels: the loads and stores of complex values, the twiddle
// product, the stage schedules of the radix kernels and the radix-2 stage of
// span 16.  The working layout and the plan of a transform: fft_complex.h.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/fft_codelets.h"
#include "generic/fft_tables.h"

namespace fps {
namespace FPS_VARIANT {

// The options of a radix stage kernel (radixColumns, radix4PairColumns,
// radixStage, lastRadix4Stage, ...), named at the call:
// radixColumns<V, 4, {.inverse = Inv, .interleave = true}>(...).  Each kernel
// reads the fields it names in its comment; the others stay at their defaults.
struct StageOptions {
    bool inverse = false;     // the inverse transform's twiddles and DFTs
    bool interleave = false;  // write interleaved values instead of split blocks
    bool scale = false;       // multiply the outputs by `scale`
    bool inPlace = false;     // in is out
    bool pairLanes = false;   // the blocks in pairLane order (pairLaneBlocks)
    bool scaleFirst = false;  // the scale, a power of two, applied by the first of two stages
    int prefetchLines = 0;    // lines of the next block fetched per step
    bool coarse = false;      // twiddles times the coarse factors of the large transforms
};

// The options of a run of stages (radixStagesStatic, staticStages,
// radixStagesAfterSpan16, radixStagesAfterGather, ...), named at the call.
struct StageRunOptions {
    bool inverse = false;     // the inverse transform
    int order = 0;            // the complex order, where the stage list is fixed at compile time
    bool interleave = false;  // the last stage writes interleaved values instead of split blocks
    bool pairLanes = false;   // the blocks in pairLane order (pairLaneBlocks)
    int prefetchLines = 0;    // lines of the next block fetched per step of a pair of stages
    bool span16Done = false;  // the first pass did the span-16 stage
};

template <class V>
FPS_INLINE void loadComplex(const float* p, V& re, V& im) {
    V::loadInterleaved(p, re, im);
}
template <class V>
FPS_INLINE void storeComplex(float* p, V re, V im) {
    V::storeInterleaved(p, re, im);
}
// The same in the vector's own lane order (lane l holds point V::pairLane(l)).
template <class V>
FPS_INLINE void loadPairs(const float* p, V& re, V& im) {
    V::splitPairs(V::load(p), V::load(p + V::width), re, im);
}
template <class V>
FPS_INLINE void storePairs(float* p, V re, V im) {
    V a, b;
    V::joinPairs(re, im, a, b);
    a.store(p);
    b.store(p + V::width);
}
// storeComplex from a block in pairLane order (PairLanes, see
// pairLaneBlocks) or in natural order.
template <bool PairLanes, class V>
FPS_INLINE void storeComplexFrom(float* p, V re, V im) {
    if constexpr (PairLanes)
        storePairs(p, re, im);
    else
        storeComplex(p, re, im);
}

// Multiply (re, im) by the stored forward twiddle (c, s) = (cos, -sin), or by
// its conjugate for the inverse.
template <bool Inv, class V>
FPS_INLINE void mulTwiddle(V& re, V& im, V c, V s) {
    V r, i;
    if constexpr (!Inv) {
        r = V::negMulAdd(im, s, re * c);
        i = V::mulAdd(re, s, im * c);
    } else {
        r = V::mulAdd(im, s, re * c);
        i = V::negMulAdd(re, s, im * c);
    }
    re = r;
    im = i;
}

// The stage schedules of the radix kernels and their twiddle layouts.  The
// SSE layout leaves out the stages the first pass covers; the wide layout
// keeps their blocks (the kernels skip them).
struct SseSchedule {
    static constexpr bool layoutHoldsFirstPass = false;
    static constexpr bool radix2Front = false;
    template <class F>
    static void forEach(int c, int, F&& f) { forEachStage(c, f); }
    static int firstPass(int c, int W) { return firstPassLog(c, W); }
};
struct WideSchedule {
    static constexpr bool layoutHoldsFirstPass = true;
    template <class F>
    static constexpr void forEach(int c, int W, F&& f) { forEachWideStage(c, W, f); }
    // The twiddle-free stage and the span-16 stage: every later stage has
    // at least 16 positions per group.  The first pass gathers 8-point DFTs
    // (their values fit the registers) and a radix-2 sweep with constant
    // twiddles joins them into 16-point ones.
    static constexpr int firstPass(int, int) { return 4; }
    static constexpr bool radix2Front = true;
    // The split blocks of the static stage lists in pairLane order
    // (pairLaneBlocks).
    static constexpr bool pairLanes = true;
};
// WideSchedule with the blocks in natural order at every order, for a layout
// that other kernels read so too (the convolutions of the any-length plans).
struct WideNaturalLanesSchedule : WideSchedule {
    static constexpr bool pairLanes = false;
};

// Whether the first pass of Schedule at width V::width is the 8-point gather
// plus the radix-2 span-16 sweep (eight lanes), or one 16-point pass.
template <class V, class Schedule>
inline constexpr bool kRadix2Front = Schedule::radix2Front && V::width == 8;

// (cos, -sin) of 2 pi k / 16, k = 0..7.
constexpr float kSpan16Cos[8] = {kCos32[0], kCos32[2], kCos32[4], kCos32[6], kCos32[8], -kCos32[6], -kCos32[4], -kCos32[2]};
constexpr float kSpan16NegSin[8] = {-kCos32[8], -kCos32[6], -kCos32[4], -kCos32[2], -kCos32[0], -kCos32[2], -kCos32[4], -kCos32[6]};

// The radix-2 stage of span 16 over split blocks of eight points, in place:
// positions 0-7 and 8-15 of every 16 hold two 8-point DFTs.
template <class V, bool Inv>
void radix2Span16(float* data, std::int64_t points) {
    static_assert(V::width == 8, "one split block holds the eight positions of a half");
    const V c = V::load(kSpan16Cos), sn = V::load(kSpan16NegSin);
    for (std::int64_t p = 0; p < points; p += 16) {
        float* e = data + 2 * p;
        float* o = e + 16;
        const V er = V::load(e), ei = V::load(e + 8);
        V orr = V::load(o), oi = V::load(o + 8);
        mulTwiddle<Inv>(orr, oi, c, sn);
        (er + orr).store(e);
        (ei + oi).store(e + 8);
        (er - orr).store(o);
        (ei - oi).store(o + 8);
    }
}

}  // namespace FPS_VARIANT
}  // namespace fps
