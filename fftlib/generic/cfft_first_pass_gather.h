// Complex FFT kernels: the gather first passes (firstPassGatherRows, and
// firstPassGatherInBlocks that runs each block's stages as soon as it is
// filled) and the row loaders they read through.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_first_pass_steps.h"

namespace fps {
namespace FPS_VARIANT {

// Bit-reversal gather folded into the first pass: for every sub-sequence
// x[r + (M/L) i], i = 0..L-1, its L-point DFT goes to segment rev(r) of the
// scratch.  Lanes run over W consecutive r, so every load is contiguous.
// Sixteen lanes: as r is a multiple of W, segment rev(r + j) (j < W) is
// rev(r) plus rev(j) over log2(W) bits times M/(W L), so one table load per
// group and the blocks lie M/W values apart, stored in that order; the real
// parts (a cache line per block) are transposed and stored before the
// imaginary parts, so only half the values need temporaries at a time.
// (Narrower blocks share a line between the halves and keep the lane order,
// which measured faster there.)  A row holds points p .. p+W-1 in loadPairs'
// lane order.  Live = L/2: the rows L/2 .. L-1 (the sequence's upper half)
// are zero, neither loaded nor added (dftUpperZero).
template <class V, int L, bool Inv, class Rows, int Live = L>
void firstPassGatherRows(const Rows& rows, float* scratch, std::int64_t M, const std::int32_t* bitrev) {
    static_assert(Live == L || Live == L / 2, "all rows, or the upper half zero");
    constexpr int W = V::width;
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    const std::int64_t stride = M / L, blockStep = 2 * (M / W);
    if constexpr (W == 8 && L == 8 && Live == L && kSharedMirrors<Rows>) {
        gatherRowsSharedMirrors<V, Inv>(rows, scratch, M, bitrev);
        return;
    }
    if constexpr (W != 16 && kMirrorRows<Rows>) {
        // Steps r and stride - W - r in turn (stride a multiple of 2 W): the
        // mirror points of row i of the one are the points of row L - 1 - i
        // of the other (give or take one), so each line of the input is
        // fetched from the outer caches once instead of twice.  Each step
        // writes its own segments.
        for (std::int64_t r = 0; r < stride / 2; r += W) {
            gatherRowsStep<V, L, Inv, Live>(rows, r, stride, scratch, bitrev);
            gatherRowsStep<V, L, Inv, Live>(rows, stride - W - r, stride, scratch, bitrev);
        }
        return;
    }
    for (std::int64_t r = 0; r < stride; r += W) {
        if constexpr (W == 16 && L == 16) {
            float* const first = scratch + 2 * static_cast<std::int64_t>((bitrev[r] >> 1) >> (logL - 2)) * L;
            firstPass16x16<V, Inv, Live>(rows, r, stride, first, blockStep);
            continue;
        }
        if constexpr (W != 16) {
            gatherRowsStep<V, L, Inv, Live>(rows, r, stride, scratch, bitrev);
        } else {
            V re[L], im[L];
            loadRowsDft<L, Inv, Live>(rows, r, stride, re, im);
            constexpr const int* lane = BlockOrder<V>::lanes.of;
            float* const first = scratch + 2 * static_cast<std::int64_t>((bitrev[r] >> 1) >> (logL - 2)) * L;
            for (int beta = 0; beta < L / W; ++beta) {
                float* const p = first + 2 * beta * W;
                V::transpose(re + beta * W);
#pragma GCC unroll 16
                for (int k = 0; k < W; ++k) re[beta * W + lane[k]].store(p + k * blockStep);
                V::transpose(im + beta * W);
#pragma GCC unroll 16
                for (int k = 0; k < W; ++k) im[beta * W + lane[k]].store(p + k * blockStep + W);
            }
        }
    }
}

// The blocked gather's step pairs over plain rows run in the order u = 5 v
// (mod the count) instead of u = v.  A step's eight rows lie M/8 values apart,
// in one first-level cache set; consecutive u are 512 bytes apart, so the rows
// of step u + 1 (which the hardware prefetches fetch early) land eight sets
// on, and every eighth step pair meets the same set again.  Taken 2.5 KB apart
// they measured faster (probably fewer lines fetched ahead into the rows'
// sets; no counters to tell).  Rows with mirrors (the folded inverse) keep the
// order of u.
// Measured (bench_ab): bench/results/first_passes.md, kGatherStepStride.
template <class Rows>
inline constexpr std::int64_t kGatherStepStride = kMirrorRows<Rows> ? 1 : 5;

// firstPassGatherRows below sixteen lanes with the blocks of 2^blockLog
// values run through blockStages(b) (block b, its values from 2^blockLog b
// on) as soon as the pass has filled them, while they are in cache.  The
// block of sub-sequence r is rev(r) (over log2(M/L) = n bits) shifted down
// by sb = blockLog - log2(L) bits: the top sb bits of r pick the segment
// inside the block, the others the block, reversed.  So the steps run in W
// groups of the low n - sb bits, each group over the top bits: the W
// consecutive r of a step lie in W blocks G apart (G = 2^(n - sb - log2 W)),
// which the group fills completely.  The steps and the blocks' stages are
// those of the sweeps one after the other (the same values); M/L >=
// 2^blockLog / L * W.  Live as for firstPassGatherRows (with Span16).  M may
// be a std::integral_constant (kGatherConstantOrder).
template <class V, int L, bool Inv, bool Span16 = false, int Live = L, class Rows, class Blocks, class Mt = std::int64_t>
void firstPassGatherInBlocks(const Rows& rows, float* scratch, Mt M, const std::int32_t* bitrev,
                             int blockLog, Blocks&& blockStages) {
    constexpr int W = V::width;
    static_assert(W < 16, "the sixteen-lane pass stores its blocks in another order");
    static_assert(!Span16 || (W == 8 && L == 8), "the span-16 stage joins the eight-lane, eight-point steps");
    constexpr int logL = L == 4 ? 2 : L == 8 ? 3 : L == 16 ? 4 : L == 32 ? 5 : 6;
    constexpr int logW = W == 4 ? 2 : 3;
    const std::int64_t stride = M / L;
    int n = 0;
    while ((std::int64_t(1) << n) < stride) ++n;
    const int sb = blockLog - logL, lowBits = n - sb;
    const std::int64_t groups = std::int64_t(1) << (lowBits - logW), tops = std::int64_t(1) << sb;
    // Group t holds the sub-sequences with low = 8 t (four lanes: 4 t); the
    // groups run as t = 0, last, 1, last - 1, ..: the folded inverse's rows
    // of group t read their mirror bins (and twiddles) where the rows of
    // group groups - 1 - t lie, so the second of the two finds them in the
    // second-level cache instead of reading them from memory again.
    for (std::int64_t k = 0; k < groups; ++k) {
        const std::int64_t t = (k & 1) ? groups - 1 - (k >> 1) : (k >> 1), low = t << logW;
        const std::int64_t g = reverseLowBits(static_cast<std::uint32_t>(t), lowBits - logW);
        if constexpr (Span16) {
            // The top bit of u is the top bit of r: step u computes the even
            // segments of its sixteen points, step u + tops/2 right after it
            // the odd ones, finishes the span-16 stage with them and stores
            // both.  The even segments wait in a buffer of their own: in the
            // scratch the eight lanes' segments lie M/8 values apart, in the
            // same first-level cache sets as one another (and as the next
            // steps' segments), so at large M they were often evicted before
            // the odd step read them back.
            alignas(64) float evens[2 * L * W];
            for (std::int64_t v = 0; v < tops / 2; ++v) {
                const std::int64_t u = (v * kGatherStepStride<Rows>) & (tops / 2 - 1);
                {
                    V re[L], im[L];
                    loadRowsDft<L, Inv, Live>(rows, (u << lowBits) + low, stride, re, im);
                    storeTransposed<V, L>(re, im, evens, [](int l) { return static_cast<std::int64_t>(L) * l; });
                }
                gatherRowsStepSpan16<V, Inv, Rows, Live>(rows, ((u + tops / 2) << lowBits) + low, stride, scratch,
                                                         bitrev, evens);
            }
        } else {
            for (std::int64_t u = 0; u < tops; ++u)
                gatherRowsStep<V, L, Inv, L>(rows, (u << lowBits) + low, stride, scratch, bitrev);
        }
        for (int j = 0; j < W; ++j) blockStages(g + groups * j);
    }
}

// The rows of the passes here read from interleaved values: W pairs from p
// (PairRows), or two groups of four, from p and p + g (GroupRows).
template <class V>
struct PairRows {
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        loadPairs(src + 2 * p, re, im);
    }
};
// Rows of W points from split blocks (W real parts, then W imaginary parts):
// lane l holds point p + l.
template <class V>
struct SplitRows {
    static constexpr bool naturalLanes = true;
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        re = V::load(src + 2 * p);
        im = V::load(src + 2 * p + V::width);
    }
};
// Rows of the eight-lane span-16 pass as realInvPrePassRows lays them out:
// the real parts of row p (lanes in splitPairs' order over the points at p
// and p + g) where points p .. p+3 lie, its imaginary parts where p+g ..
// p+g+3 lie.  G: std::int64_t, or a std::integral_constant (see
// firstPassSpan16Over).
template <class V, class G = std::int64_t>
struct SplitRowPairs {
    const float* src;
    G g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        re = V::load(src + 2 * p);
        im = V::load(src + 2 * (p + g));
    }
};
// The eight rows of one step of the span-16 first pass in a buffer of their
// own: row k's real parts at 16 k, its imaginary parts after them.
template <class V>
struct OneStepRows {
    const float* src;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t, V& re, V& im) const {
        re = V::load(src + 16 * Row::value);
        im = V::load(src + 16 * Row::value + 8);
    }
};
template <class V, class G = std::int64_t>
struct GroupRows {
    const float* src;
    G g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        V::splitPairs(V::load(src + 2 * p), V::load(src + 2 * (p + g)), re, im);
    }
    // Fetches the lines row p loads into the second-level cache (see
    // firstPassSpan16Rows' PrefetchStores).
    FPS_INLINE void prefetch(std::int64_t p) const {
        __builtin_prefetch(src + 2 * p, 0, 2);
        __builtin_prefetch(src + 2 * (p + g), 0, 2);
    }
};

// An input of which only the first `count` floats exist, the rest standing for
// zeros, read in chunks of W floats at multiples of W: a chunk that lies below
// count is read where it is, the one that crosses count from a zero-padded
// copy, the ones past it from a zero block.  The choice is a pointer select,
// so the rows' loads stay straight-line code.
template <int W>
struct PrefixChunks {
    const float* src;
    std::int64_t count;
    alignas(64) float crossing[W] = {};
    static constexpr float zeros[W] = {};

    PrefixChunks(const float* s, std::int64_t n) : src(s), count(n) {
        for (std::int64_t j = n / W * W; j < n; ++j) crossing[j % W] = s[j];
    }
    FPS_INLINE const float* at(std::int64_t i) const {
        return i + W <= count ? src + i : i < count ? crossing : zeros;
    }
};

// PairRows and GroupRows over PrefixChunks.
template <class V>
struct PrefixPairRows {
    const PrefixChunks<V::width>& in;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        if constexpr (V::width == 16) {
            // A row wholly past count: the zero block's +0, without loads
            // or shuffles.
            if (2 * p >= in.count) {
                re = V(0.0f);
                im = V(0.0f);
                return;
            }
        }
        V::splitPairs(V::load(in.at(2 * p)), V::load(in.at(2 * p + V::width)), re, im);
    }
};
template <class V>
struct PrefixGroupRows {
    const PrefixChunks<V::width>& in;
    std::int64_t g;
    template <class Row>
    FPS_INLINE void operator()(Row, std::int64_t p, V& re, V& im) const {
        V::splitPairs(V::load(in.at(2 * p)), V::load(in.at(2 * (p + g))), re, im);
    }
};

template <class V, int L, bool Inv>
void firstPassGather(const float* src, float* scratch, std::int64_t M, const std::int32_t* bitrev) {
    firstPassGatherRows<V, L, Inv>(PairRows<V>{src}, scratch, M, bitrev);
}

}  // namespace FPS_VARIANT
}  // namespace fps
