// Complex FFT kernels: circular convolutions without bit reversal (the radix
// kernel's stages transposed, then the stages again on the product).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_stage_runs.h"

namespace fps {
namespace FPS_VARIANT {

// A circular convolution needs only the product of two spectra, in any order
// both share.  So its forward transform runs the radix kernel's stages
// transposed (the DFT matrix is symmetric: an R-point DFT of each stage's
// inputs in natural order, then the twiddles, outputs in bit-reversed order
// of q; the same twiddle layout) in reverse order, from natural order down
// to the first pass's segments: the L-point DFTs of each segment's values in
// natural order.  In registers (lanes = W segments) these are multiplied by
// the stored kernel spectrum, and the inverse DFTs of the segments start the
// radix kernel on bit-reversed input, whose stages end in natural order.
// Neither transform gathers, and each block of the array goes from the
// forward's blocked stages to the inverse's while it stays in cache.

// Transpose of radixColumns (all positions, split blocks out): outputs u of
// the R-point DFT of the inputs at p + q*h, multiplied by the twiddle of power
// u, go to p + rev(u)*h.  FromInterleaved: the inputs are interleaved values.
// in may be out.
template <class V, int R, bool Inv, bool FromInterleaved>
void radixColumnsTransposed(const float* in, float* out, std::int64_t h, std::int64_t groups, const float* tw) {
    constexpr int W = V::width;
    constexpr int logR = R == 4 ? 2 : 3;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::int64_t base = g * R * h;
        const float* t = tw;
        for (std::int64_t p = base; p < base + h; p += W, t += 2 * (R - 1) * W) {
            V re[R], im[R];
            for (int q = 0; q < R; ++q) {
                const float* s = in + 2 * (p + q * h);
                if constexpr (FromInterleaved) {
                    loadComplex(s, re[q], im[q]);
                } else {
                    re[q] = V::load(s);
                    im[q] = V::load(s + W);
                }
            }
            dft<R, Inv>(re, im);
            for (int u = 1; u < R; ++u)
                mulTwiddle<Inv>(re[u], im[u], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
            for (int u = 0; u < R; ++u) {
                float* d = out + 2 * (p + reverseBits(u, logR) * h);
                re[u].store(d);
                im[u].store(d + W);
            }
        }
    }
}

// Transpose of radix2Span16: the sum of the two halves of every 16 points,
// and their difference times the twiddle.
template <class V, bool Inv>
void radix2Span16Transposed(float* data, std::int64_t points) {
    static_assert(V::width == 8, "one split block holds the eight positions of a half");
    const V c = V::load(kSpan16Cos), sn = V::load(kSpan16NegSin);
    for (std::int64_t p = 0; p < points; p += 16) {
        float* e = data + 2 * p;
        float* o = e + 16;
        const V er = V::load(e), ei = V::load(e + 8), orr = V::load(o), oi = V::load(o + 8);
        V dr = er - orr, di = ei - oi;
        mulTwiddle<Inv>(dr, di, c, sn);
        (er + orr).store(e);
        (ei + oi).store(e + 8);
        dr.store(o);
        di.store(o + 8);
    }
}

// The stages of a convolution of 2^c points on the wide schedule (orders the
// vector kernels cover, below kPairFromOrder): the twiddle stages and how many
// run block by block (block points each).  Its first pass spans 16 points: on
// eight lanes segments of L = 8 and the span-16 stage, else segments of 16.
template <class V, class Schedule>
struct ConvolutionStages {
    static_assert(std::is_same_v<Schedule, WideSchedule>, "segments of one length at every order");
    static constexpr int L = kRadix2Front<V, Schedule> ? 8 : 16;
    RadixStage stages[16];
    int count = 0, blocked = 0;
    std::int64_t points = 0, block = 0;
    ConvolutionStages(int c, const float* layout) {
        points = std::int64_t(1) << c;
        count = radixStageList<V, Schedule>(c, Schedule::firstPass(c, V::width), layout, stages);
        if (c > kStageBlockLog)
            while (blocked < count && stages[blocked].logv <= kStageBlockLog) ++blocked;
        block = blocked > 0 ? std::int64_t(1) << kStageBlockLog : points;
    }
};

// The forward stages down to the segments: the whole-array stages from src
// (interleaved, natural order) to dst, then block by block the blocked
// stages and the span-16 stage, after which segments(block) runs on it.
// src may be dst.
template <class V, class Schedule, class Segments>
void convolutionForwardStages(const ConvolutionStages<V, Schedule>& cs, const float* src, float* dst,
                              Segments&& segments) {
    auto stage = [&](const RadixStage& st, const float* in, float* out, std::int64_t elements, bool fromInterleaved) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix, groups = elements / (st.radix * h);
        if (st.radix == 4) {
            if (fromInterleaved)
                radixColumnsTransposed<V, 4, false, true>(in, out, h, groups, st.tw);
            else
                radixColumnsTransposed<V, 4, false, false>(in, out, h, groups, st.tw);
        } else {
            if (fromInterleaved)
                radixColumnsTransposed<V, 8, false, true>(in, out, h, groups, st.tw);
            else
                radixColumnsTransposed<V, 8, false, false>(in, out, h, groups, st.tw);
        }
    };
    // The widest stage reads src: the count - 1 >= blocked (the last stage
    // spans the whole array; with blocks it is wider than one).
    for (int i = cs.count - 1; i >= cs.blocked; --i)
        stage(cs.stages[i], i == cs.count - 1 ? src : dst, dst, cs.points, i == cs.count - 1);
    for (std::int64_t b = 0; b < cs.points; b += cs.block) {
        float* block = dst + 2 * b;
        for (int i = cs.blocked - 1; i >= 0; --i) stage(cs.stages[i], block, block, cs.block, false);
        if constexpr (kRadix2Front<V, Schedule>) radix2Span16Transposed<V, false>(block, cs.block);
        segments(block);
    }
}

// The forward L-point DFTs of the W segments at p (split blocks, natural
// order): re[k], im[k] hold output k of segment l in lane l.
template <class V, int L>
FPS_INLINE void segmentDfts(const float* p, V* re, V* im) {
    constexpr int W = V::width;
    for (int l = 0; l < W; ++l)
        for (int g = 0; g < L / W; ++g) {
            const float* s = p + 2 * (static_cast<std::int64_t>(l) * L + g * W);
            re[g * W + l] = V::load(s);
            im[g * W + l] = V::load(s + W);
        }
    for (int g = 0; g < L / W; ++g) {
        V::transpose(re + g * W);
        V::transpose(im + g * W);
    }
    dft<L, false>(re, im);
}

// The spectrum of 2^c interleaved values (the kernel of a convolution) in
// the order cfftConvolve multiplies by, in place: per group of W segments,
// output k of the segments as W real parts, then W imaginary parts.
template <class V, class Schedule>
void cfftKernelSpectrum(float* data, int c, const float* layout) {
    constexpr int W = V::width;
    const ConvolutionStages<V, Schedule> cs(c, layout);
    constexpr int L = ConvolutionStages<V, Schedule>::L;
    convolutionForwardStages(cs, data, data, [&](float* block) {
        for (std::int64_t s0 = 0; s0 < cs.block; s0 += static_cast<std::int64_t>(W) * L) {
            V re[L], im[L];
            segmentDfts<V, L>(block + 2 * s0, re, im);
            for (int k = 0; k < L; ++k) {
                re[k].store(block + 2 * (s0 + k * W));
                im[k].store(block + 2 * (s0 + k * W) + W);
            }
        }
    });
}

// Circular convolution of 2^c interleaved values with the kernel whose
// spectrum cfftKernelSpectrum stored (scaled as the result should be), in
// place.
template <class V, class Schedule>
void cfftConvolve(float* data, const float* spectrum, int c, const float* layout) {
    constexpr int W = V::width;
    constexpr bool inPlace = W == 16;  // as in radixStages
    const ConvolutionStages<V, Schedule> cs(c, layout);
    auto columns = [&](const RadixStage& st, float* base, std::int64_t elements, bool last) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix, groups = elements / (st.radix * h);
        if (last) {
            if (st.radix == 4)
                radixColumns<V, 4, {.inverse = true, .interleave = true}>(base, base, h, groups, st.tw, 0, h);
            else
                radixColumns<V, 8, {.inverse = true, .interleave = true}>(base, base, h, groups, st.tw, 0, h);
        } else {
            if (st.radix == 4)
                radixColumns<V, 4, {.inverse = true, .inPlace = inPlace}>(base, base, h, groups, st.tw, 0, h);
            else
                radixColumns<V, 8, {.inverse = true, .inPlace = inPlace}>(base, base, h, groups, st.tw, 0, h);
        }
    };
    constexpr int L = ConvolutionStages<V, Schedule>::L;
    convolutionForwardStages(cs, data, data, [&](float* block) {
        const float* spec = spectrum + (block - data);
        for (std::int64_t s0 = 0; s0 < cs.block; s0 += static_cast<std::int64_t>(W) * L) {
            V re[L], im[L];
            segmentDfts<V, L>(block + 2 * s0, re, im);
            for (int k = 0; k < L; ++k) {
                const float* t = spec + 2 * (s0 + k * W);
                const V sr = V::load(t), si = V::load(t + W);
                // The kernel's spectrum times the data, in the two roundings
                // of the engine's pointwise products.
                const V r = V::mulSub(sr, re[k], si * im[k]);
                im[k] = V::mulAdd(sr, im[k], si * re[k]);
                re[k] = r;
            }
            dft<L, true>(re, im);
            storeTransposed<V, L>(re, im, block, [&](int l) -> std::int64_t {
                return s0 + static_cast<std::int64_t>(l) * L;
            });
        }
        if constexpr (kRadix2Front<V, Schedule>) radix2Span16<V, true>(block, cs.block);
        for (int i = 0; i < cs.blocked; ++i) columns(cs.stages[i], block, cs.block, false);
    });
    for (int i = cs.blocked; i < cs.count; ++i) columns(cs.stages[i], data, cs.points, i == cs.count - 1);
}

}  // namespace FPS_VARIANT
}  // namespace fps
