// The power-of-two real FFT: the inverse's pre-pass, on its own
// (realInvPrePass, the split and row forms) and joined to the complex FFT's
// first pass (realInvPrePassFirstPass).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/cfft_span16_steps.h"
#include "generic/rfft_pass_steps.h"

namespace fps {
namespace FPS_VARIANT {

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

// The options of the span-16 steps of realInvPrePassFirstPass.
constexpr Span16PassOptions joinedStepOptions(bool inverse, bool scaled, bool pairLanes, bool folded) {
    return {.inverse = inverse, .scaled = scaled, .pairLanes = pairLanes, .folded = folded};
}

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
// where the chains' last outputs were carried in sixteen registers, which the
// loop spilled.  And both chains' pre-pass steps run before either first-pass
// step, so that the first of those (r) finds its rows stored half an iteration
// before, not right behind it (GCC keeps the source's order of the steps).
// The loop spills less.  Written as four inlined lambdas in this order: the
// same steps written straight out compiled to other register choices and
// measured slower.  The steps run the same operations on
// the same values as the two passes apart; only their order and the rows'
// place differ.  Scaled: the first pass's outputs multiplied by `scale`, a
// power of two, as firstPassSpan16Rows' are.  Eight lanes.
// Measured (bench_ab): bench/results/real_passes.md, realInvPrePassFirstPass.
// (Its steps' options come from joinedStepOptions: clang rejects a designated
// initialiser of the function's constants inside the nested lambdas.)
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
            span16RowsStep<V, joinedStepOptions(Inv, Scaled, PairLanes, Folded)>(
                JoinedStepRows<V>{ra[i], ra[i ^ 1], a}, r, S, scratch, revq, top, cs, sn, vs);
        };
        // where the chains meet, d == r: the ascending step's outputs
        const auto firstPassDown = [&]() __attribute__((always_inline)) {
            span16RowsStep<V, joinedStepOptions(Inv, Scaled, PairLanes, Folded)>(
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

}  // namespace FPS_VARIANT
}  // namespace fps
