// Complex FFT kernels: the stage lists of a transform and their runs (the
// blocks of early stages finished in cache, the run-time list, the static
// lists of fixed orders with their paired stages, the stages after the
// span-16 pass).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_radix_stages.h"
#include "generic/cfft_span16_steps.h"

namespace fps {
namespace FPS_VARIANT {

// log2 of the elements of the blocks that the early stages finish one at a
// time while they stay in the first-level cache.
inline constexpr int kStageBlockLog = 11;

// Column block (positions) of the paired whole-array radix-4 stages, and the
// lowest complex order that pairs them: below, the array stays in the
// second-level cache between the stages and pairing gains nothing measurable.
inline constexpr std::int64_t kPairColumns = 128;
inline constexpr int kPairFromOrder = 18;

// Whether radixStages pairs two such stages at complex order c: from
// kPairFromOrder on, and on eight lanes at complex order 16 too.
// Measured (bench_ab): bench/results/radix_stages.md, pairsStages.
template <class V>
constexpr bool pairsStages(int c) {
    return c >= kPairFromOrder || (V::width == 8 && c == 16);
}

// Whether two consecutive radix-4 stages below kPairFromOrder run as one
// sweep in registers (radix4PairColumns): sixteen lanes, whose 32 registers
// hold the sixteen values of a column.
template <class V>
inline constexpr bool kRegisterPairs = V::width == 16;

// Whether radixStages runs its whole-array stages (but the last) in blocks of
// kColumnBlock positions across the groups: positions c0 .. c0 + 511 of every
// group, then the next 512, so each 12 KB of a radix-4 stage's twiddles is
// read once into the first-level cache and serves all groups, where group
// after group read the whole block of twiddles again (48 KB x 16 groups for
// the span-2^13 stage, 192 KB x 4 for the span-2^15 one at complex order 17).
// The same operations on the same values.  Eight lanes at complex order 17
// (the AVX2 real order-18 forward).
// Measured (bench_ab): bench/results/radix_stages.md, kColumnBlock.
inline constexpr std::int64_t kColumnBlock = 512;
template <class V>
constexpr bool columnBlocksAcrossGroups(int c) {
    return V::width == 8 && c == 17;
}

// A twiddle stage of a complex FFT: radix, log2 of its span, twiddle block.
struct RadixStage {
    int radix, logv;
    const float* tw;
};

// The twiddle stages of order c after a first pass of span 2^first, in the
// order they run, with their blocks of the layout; returns their count.
template <class V, class Schedule>
int radixStageList(int c, int first, const float* layout, RadixStage* stages) {
    int count = 0;
    Schedule::forEach(c, V::width, [&](int R, int logv) {
        const float* block = layout;
        if (logv > first || Schedule::layoutHoldsFirstPass) layout += 2 * (R - 1) * ((std::int64_t(1) << logv) / R);
        if (logv > first) stages[count++] = RadixStage{R, logv, block};
    });
    return count;
}

// How many of the stages radixStages runs block by block (blocks of
// 2^kStageBlockLog values): those whose span fits a block, when the order
// exceeds it.
inline int blockedStageCount(int c, const RadixStage* stages, int count) {
    int blocked = 0;
    if (c > kStageBlockLog)
        while (blocked < count && stages[blocked].logv <= kStageBlockLog) ++blocked;
    return blocked;
}

// Whether the block-by-block stages are the radix-4 ones of spans 64, 256 and
// 1024 (the eight-lane kernel of complex order 16: the AVX2 real order-17
// transforms), which the static lists of complex order 12 run with the spans
// as constants and the last two in one sweep in registers (kStaticPairAt);
// radixBlockStages runs them so too, and the folded inverse's blocks of twice
// 2^kStageBlockLog values (kGatherJoinsNextStageOrder) the first two in one
// sweep in each half and the third with the stage of span 4096 over the block.
// The same operations on the same values.
// Measured (bench_ab, callgrind): bench/results/radix_stages.md,
// blockStagesOf64To1024.
inline bool blockStagesOf64To1024(const RadixStage* stages, int blocked) {
    return blocked == 3 && stages[0].radix == 4 && stages[0].logv == 6 && stages[1].radix == 4 &&
           stages[1].logv == 8 && stages[2].radix == 4 && stages[2].logv == 10;
}

// Whether the block-by-block stages are the radix-8 one of span 128 and the
// radix-4 ones of spans 512 and 2048 (the eight-lane kernel of complex order
// 17: the AVX2 real order-18 forward), which the static lists of complex
// order 13 run with the spans as constants and the last two in one sweep in
// registers (kStaticPairAt); radixBlockStages runs them so too.  The same
// operations on the same values.
inline bool blockStagesOf128To2048(const RadixStage* stages, int blocked) {
    return blocked == 3 && stages[0].radix == 8 && stages[0].logv == 7 && stages[1].radix == 4 &&
           stages[1].logv == 9 && stages[2].radix == 4 && stages[2].logv == 11;
}

// The block-by-block part of radixStages on one block: the span-16 stage
// (eight lanes, unless done), then stages 0 .. blocked-1.
template <class V, bool Inv, class Schedule>
FPS_INLINE void radixBlockStages(float* block, const RadixStage* stages, int blocked, bool span16Done) {
    const std::int64_t S = std::int64_t(1) << kStageBlockLog;
    constexpr bool inPlace = V::width == 16;  // as in radixStages
    if constexpr (kRadix2Front<V, Schedule>)
        if (!span16Done) radix2Span16<V, Inv>(block, S);
    if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
        // the spans as constants, the last two stages in one sweep in
        // registers (see blockStagesOf64To1024)
        if (blockStagesOf64To1024(stages, blocked)) {
            radixColumns<V, 4, {.inverse = Inv, .inPlace = inPlace}>(
                block, block, std::integral_constant<std::int64_t, 16>{}, S / 64, stages[0].tw, 0, 16);
            radix4PairColumns<V, {.inverse = Inv}>(block, block, std::integral_constant<std::int64_t, 64>{}, S / 1024,
                                                   stages[1].tw, stages[2].tw);
            return;
        }
        if (blockStagesOf128To2048(stages, blocked)) {
            radixColumns<V, 8, {.inverse = Inv, .inPlace = inPlace}>(
                block, block, std::integral_constant<std::int64_t, 16>{}, S / 128, stages[0].tw, 0, 16);
            radix4PairColumns<V, {.inverse = Inv}>(block, block, std::integral_constant<std::int64_t, 128>{},
                                                   S / 2048, stages[1].tw, stages[2].tw);
            return;
        }
    }
    for (int i = 0; i < blocked; ++i) {
        const RadixStage& st = stages[i];
        const std::int64_t v = std::int64_t(1) << st.logv, h = v / st.radix;
        if (st.radix == 4)
            radixColumns<V, 4, {.inverse = Inv, .inPlace = inPlace}>(block, block, h, S / v, st.tw, 0, h);
        else
            radix8ColumnsInPlace<V, Inv, inPlace>(block, h, S / v, st.tw, 0, h);
    }
}

// The last stage of radixStages as its own kernel: none (radixColumns writes
// it), or a callable last(in, out, h, tw) that takes over a last stage of
// radix 4 (span 4h, one group: the whole array) without scale, e.g. joined to
// the pass that follows it; the caller makes sure the stage is such a one.
struct NoJoinedLast {};

// Runs the twiddle stages of a complex FFT of order c after a first pass of
// span 2^first, in place on split blocks; the last stage writes to `out`
// (interleaved when Interleave) and multiplies by `scale` when doScale, or is
// last's kernel (see NoJoinedLast).
// Stages whose span fits a cache block run block after block (each block
// through all of them), the others over the whole array; two consecutive
// radix-4 ones run in one sweep, column block by column block from complex
// order kPairFromOrder on (see pairsStages), and below it in registers where
// kRegisterPairs.
// blocksDone: the block-by-block stages have run (radixBlockStages), and
// the doneAfterBlocks stages after them.
template <class V, bool Inv, bool Interleave, class Schedule = SseSchedule, class Last = NoJoinedLast>
void radixStages(float* scratch, float* out, int c, int first, const float* layout, bool doScale,
                 float scale, bool span16Done = false, bool blocksDone = false, const Last& last = Last{},
                 int doneAfterBlocks = 0) {
    constexpr bool joinsLast = !std::is_same_v<Last, NoJoinedLast>;
    const std::int64_t M = std::int64_t(1) << c;
    RadixStage stages[16];
    const int count = radixStageList<V, Schedule>(c, first, layout, stages);
    // In place, the sixteen-lane stages share the load and store addresses
    // (GCC otherwise keeps two sets of row pointers and spills them); the
    // narrower ones measured no faster that way and keep theirs.
    constexpr bool inPlace = V::width == 16;
    // the last stage's options, scaled or not
    static constexpr StageOptions plain{.inverse = Inv, .interleave = Interleave};
    static constexpr StageOptions scaled{.inverse = Inv, .interleave = Interleave, .scale = true};
    // Positions from..to-1 of every group of stage st over `elements` values
    // from base; the last stage writes to the same positions of `dst`.
    auto columns = [&](const RadixStage& st, float* base, float* dst, std::int64_t elements, bool last,
                       std::int64_t from, std::int64_t to) {
        const std::int64_t v = std::int64_t(1) << st.logv;
        const std::int64_t h = v / st.radix, groups = elements / v;
        if (!last) {
            if (st.radix == 4)
                radixColumns<V, 4, {.inverse = Inv, .inPlace = inPlace}>(base, base, h, groups, st.tw, from, to);
            else
                radix8ColumnsInPlace<V, Inv, inPlace>(base, h, groups, st.tw, from, to);
        } else if (doScale) {
            if (st.radix == 4)
                radixColumns<V, 4, scaled>(base, dst, h, groups, st.tw, from, to, scale);
            else
                radixColumns<V, 8, scaled>(base, dst, h, groups, st.tw, from, to, scale);
        } else {
            if (st.radix == 4)
                radixColumns<V, 4, plain>(base, dst, h, groups, st.tw, from, to);
            else
                radixColumns<V, 8, plain>(base, dst, h, groups, st.tw, from, to);
        }
    };
    auto run = [&](const RadixStage& st, float* base, std::int64_t elements, bool last) {
        const std::int64_t h = (std::int64_t(1) << st.logv) / st.radix;
        const std::int64_t v = std::int64_t(1) << st.logv;
        if (columnBlocksAcrossGroups<V>(c) && !last && elements > v && h > kColumnBlock) {
            for (std::int64_t c0 = 0; c0 < h; c0 += kColumnBlock)
                for (std::int64_t g = 0; g < elements; g += v)
                    columns(st, base + 2 * g, out, v, false, c0, c0 + kColumnBlock);
            return;
        }
        columns(st, base, out, elements, last, 0, h);
    };
    // Two radix-4 stages of spans v and 4v over the whole array, column block
    // by column block: for every group of the second stage, positions
    // c0..c0+B-1 of its four sub-groups through the first stage, then the
    // positions these outputs feed in the second (one sweep of the array
    // instead of two).
    // The last stage of a pair over the whole array of complex order 16 (the
    // eight-lane real order-17 inverse) takes the twiddles of its second
    // half's columns from the first half's (radix4MirrorTwiddleColumns), as
    // the forward's joined last stage there does (FwdPostPassLast): the
    // pair's arrays and tables then fit the second-level cache with 192 KB
    // to spare.
    const bool mirrorLast = V::width == 8 && c == 16;
    auto mirrorColumns = [&](const RadixStage& st, const float* base, float* dst, std::int64_t from,
                             std::int64_t to) {
        if constexpr (V::width == 8) {
            const std::int64_t h = (std::int64_t(1) << st.logv) / 4;
            if (doScale)
                radix4MirrorTwiddleColumns<V, scaled>(base, dst, h, st.tw, from, to, scale);
            else
                radix4MirrorTwiddleColumns<V, plain>(base, dst, h, st.tw, from, to);
        }
    };
    auto runPair = [&](const RadixStage& a, const RadixStage& b, bool last) {
        const std::int64_t va = std::int64_t(1) << a.logv, ha = va / 4;
        const std::int64_t B = ha < kPairColumns ? ha : kPairColumns;
        for (std::int64_t g = 0; g < M; g += 4 * va) {
            float* base = scratch + 2 * g;
            float* dst = out + 2 * g;
            for (std::int64_t c0 = 0; c0 < ha; c0 += B) {
                for (int j = 0; j < 4; ++j) columns(a, base + 2 * j * va, nullptr, va, false, c0, c0 + B);
                for (int q = 0; q < 4; ++q) {
                    const std::int64_t from = c0 + q * ha;
                    if (mirrorLast && last && from >= 2 * ha)
                        mirrorColumns(b, base, dst, from, from + B);
                    else
                        columns(b, base, dst, 4 * va, last, from, from + B);
                }
            }
        }
    };
    const int blocked = blockedStageCount(c, stages, count);
    if (blocksDone) {
    } else if (blocked > 0) {
        const std::int64_t S = std::int64_t(1) << kStageBlockLog;
        for (std::int64_t b = 0; b < M; b += S) radixBlockStages<V, Inv, Schedule>(
            scratch + 2 * b, stages, blocked, span16Done);
    } else if constexpr (kRadix2Front<V, Schedule>) {
        if (!span16Done) radix2Span16<V, Inv>(scratch, M);
    }
    for (int i = blocked + doneAfterBlocks; i < count; ++i) {
        // A joined last stage runs alone (its first radix-4 partner then runs
        // in place by itself).
        const bool pair = i + 1 < count && stages[i].radix == 4 && stages[i + 1].radix == 4 &&
                          stages[i + 1].logv == stages[i].logv + 2 && !(joinsLast && i + 1 == count - 1);
        if (pair && pairsStages<V>(c)) {
            runPair(stages[i], stages[i + 1], i + 1 == count - 1);
            ++i;
        } else if (pair && kRegisterPairs<V>) {
            const std::int64_t ha = (std::int64_t(1) << stages[i].logv) / 4, groups = M / (16 * ha);
            const float *ta = stages[i].tw, *tb = stages[i + 1].tw;
            if (i + 1 < count - 1)
                radix4PairColumnsAt<V, {.inverse = Inv}>(scratch, scratch, ha, groups, ta, tb);
            else if (doScale)
                radix4PairColumnsAt<V, scaled>(scratch, out, ha, groups, ta, tb, scale);
            else
                radix4PairColumnsAt<V, plain>(scratch, out, ha, groups, ta, tb);
            ++i;
        } else {
            if constexpr (joinsLast) {
                if (i == count - 1) {
                    last(scratch, out, (std::int64_t(1) << stages[i].logv) / 4, stages[i].tw);
                    continue;
                }
            }
            run(stages[i], scratch, M, i == count - 1);
        }
    }
}

// The twiddle stages of complex order C after the wide schedule's first pass
// (span 16), known at compile time: radix, log2 span and offset in the
// layout of each, and how many of them run block by block (as radixStages
// lists them).
template <class V, int C>
struct StaticStageList {
    struct List {
        int count = 0, blocked = 0;
        int radix[16] = {}, logv[16] = {};
        std::int64_t offset[16] = {};
    };
    static constexpr List make() {
        List l{};
        std::int64_t offset = 0;
        const int first = WideSchedule::firstPass(C, V::width);
        WideSchedule::forEach(C, V::width, [&](int R, int logv) {
            const std::int64_t block = offset;
            offset += 2 * (R - 1) * ((std::int64_t(1) << logv) / R);
            if (logv > first) {
                l.radix[l.count] = R;
                l.logv[l.count] = logv;
                l.offset[l.count] = block;
                ++l.count;
            }
        });
        if (C > kStageBlockLog)
            while (l.blocked < l.count && l.logv[l.blocked] <= kStageBlockLog) ++l.blocked;
        return l;
    }
    static constexpr List list = make();
};

// Whether the first two stages of StaticStageList<V, C> after the gather
// (radixStagesStaticAfterGather) run in one sweep too, group by group of the
// second one's span right after the span-16 stage of the group.  Eight lanes
// at complex order 14 (spans 64 and 256, then kStaticPairAt's pair of spans
// 1024 and 4096).
// Measured (bench_ab): bench/results/radix_stages.md, kStaticFrontPair.
template <class V, int C>
inline constexpr bool kStaticFrontPair = V::width == 8 && C == 14;

// The stage of StaticStageList<V, C> that runs in one sweep with the next
// (radix4PairColumns), or -1.  Eight lanes at complex order 12 (the real
// order-13 transforms): the block-by-block radix-4 stages of spans 256 and
// 1024, in place in each 16 KB block.  Sixteen values do not fit sixteen
// registers and the pair spills about a third of them, but it still saves a
// load and a store of most values.  At complex order 13 (real order 14, after
// the plain eight-point gather) the blocked stages of spans 512 and 2048 pair
// the same way.  At complex order 14 (real order 15) the last stage of the
// blocks, span 1024, pairs with the whole-array stage of span 4096 after it,
// group by group of 4096 values (32 KB, two blocks;
// radixStagesStaticAfterGather).  The inverse of complex order 12 pairs its
// spans 64 and 256 instead, see kStaticPairLastAt.
// Measured (bench_ab): bench/results/radix_stages.md, kStaticPairAt.
template <class V, int C, bool Inv = false>
inline constexpr int kStaticPairAt = (V::width == 8 && C == 12 && Inv)                     ? 0
                                     : (V::width == 8 && (C == 12 || C == 13 || C == 15)) ? 1
                                     : (V::width == 8 && C == 14)                         ? 2
                                                                                          : -1;

// The stage of StaticStageList<V, C> that runs in one sweep with the last
// one (radix4PairColumns writing the last stage's outputs to out,
// interleaved when Interleave, scaled when doScale), or -1; only where no
// kernel is joined to the last stage (the inverse and the complex kernel).
// Eight lanes at complex order 11 (the real order-12 transforms): the stages
// of spans 512 and 2048 over the whole 16 KB array.  A scale that is a power
// of two goes into the pair's first stage (ScaleFirst).  The inverse of
// complex order 12 (real order 13) runs its four radix-4 stages as two pairs.
// Stages in such a last pair run after the blocks, never in them
// (radixStagesStatic).
// Measured (bench_ab): bench/results/radix_stages.md, kStaticPairLastAt.
template <class V, int C, bool Inv = false>
inline constexpr int kStaticPairLastAt = (V::width == 8 && C == 11)          ? 1
                                         : (V::width == 8 && C == 12 && Inv) ? 2
                                                                             : -1;

// Stages I .. End-1 of the list of complex order O.order over `elements`
// values from base, as radixStages runs them (the last one of the list to
// out, interleaved when O.interleave, scaled when doScale).  O.pairLanes: the
// blocks in pairLane order (pairLaneBlocks), for the interleaving stores and
// last's kernel.  O.prefetchLines, next: a pair of stages in blocks
// (kStaticPairAt) fetches the lines from next on as it goes
// (radix4PairColumns).
template <class V, StageRunOptions O, int I, int End, class Last = NoJoinedLast>
FPS_INLINE void staticStages(float* base, float* out, std::int64_t elements, const float* layout, bool doScale,
                             float scale, const Last& last = Last{}, const float* next = nullptr) {
    constexpr bool Inv = O.inverse, Interleave = O.interleave, PairLanes = O.pairLanes;
    constexpr int C = O.order;
    if constexpr (I < End) {
        constexpr auto& l = StaticStageList<V, C>::list;
        constexpr int R = l.radix[I];
        constexpr std::int64_t v = std::int64_t(1) << l.logv[I], h = v / R;
        constexpr bool inPlace = V::width == 16;
        const std::int64_t groups = elements / v;
        const float* tw = layout + l.offset[I];
        // The span as a constant: a column's rows are one pointer plus constant offsets.
        using Span = std::integral_constant<std::int64_t, h>;
        constexpr Span span{};
        // blocks in pairLane order stored interleaved (storeComplexFrom)
        constexpr bool pairStores = PairLanes && Interleave;
        constexpr bool pair = (I == kStaticPairAt<V, C, Inv> || (I == 0 && kStaticFrontPair<V, C>)) &&
                              I + 1 < End && I + 2 < l.count;
        constexpr bool pairLast = I == kStaticPairLastAt<V, C, Inv> && I + 2 == End && End == l.count &&
                                  std::is_same_v<Last, NoJoinedLast>;
        if constexpr (pair || pairLast) {
            static_assert(R == 4 && l.radix[I + 1] == 4 && l.logv[I + 1] == l.logv[I] + 2, "two radix-4 stages");
            const float* twB = layout + l.offset[I + 1];
            const std::int64_t pairGroups = elements / (16 * h);
            if constexpr (pair)
                radix4PairColumns<V, {.inverse = Inv, .prefetchLines = O.prefetchLines}>(
                    base, base, span, pairGroups, tw, twB, 1.0f, next);
            else if (doScale && powerOfTwoScale(scale))
                radix4PairColumns<V, {.inverse = Inv, .interleave = Interleave, .scale = true, .pairLanes = pairStores,
                                      .scaleFirst = true}>(base, out, span, pairGroups, tw, twB, scale);
            else if (doScale)
                radix4PairColumns<V, {.inverse = Inv, .interleave = Interleave, .scale = true,
                                      .pairLanes = pairStores}>(base, out, span, pairGroups, tw, twB, scale);
            else
                radix4PairColumns<V, {.inverse = Inv, .interleave = Interleave, .pairLanes = pairStores}>(
                    base, out, span, pairGroups, tw, twB);
        } else if constexpr (I + 1 < l.count)
            radixColumns<V, R, {.inverse = Inv, .inPlace = inPlace}>(base, base, span, groups, tw, 0, h);
        else if constexpr (!std::is_same_v<Last, NoJoinedLast>) {
            static_assert(R == 4, "a joined last stage is a radix-4 one");
            last.template operator()<PairLanes>(base, out, span, tw);
        } else if (doScale)
            radixColumns<V, R, {.inverse = Inv, .interleave = Interleave, .scale = true, .pairLanes = pairStores}>(
                base, out, span, groups, tw, 0, h, scale);
        else
            radixColumns<V, R, {.inverse = Inv, .interleave = Interleave, .pairLanes = pairStores}>(
                base, out, span, groups, tw, 0, h);
        staticStages<V, O, I + (pair || pairLast ? 2 : 1), End>(base, out, elements, layout, doScale, scale, last,
                                                                next);
    }
}

// O at complex order c, for the runs of the static stage lists.
constexpr StageRunOptions atOrder(StageRunOptions o, int c) {
    o.order = c;
    return o;
}

// radixStages after the wide first pass with the span-16 stage done
// (orders up to kSpan16FoldMaxOrder), its stage list fixed at compile time:
// the same stages in the same order, without building the list, choosing
// each stage's kernel or checking for pairs at run time, which costs a good
// part of a small order's time.  Eight lanes (the pairs of whole-array
// stages start above these orders; kStaticPairAt pairs block stages,
// kStaticPairLastAt the last two).  Options: inverse, order, interleave (as
// for radixStages), pairLanes, prefetchLines (the pair of stages in each
// block fetches lines of the block after it, of `after` after the last
// block unless null, as it goes).
template <class V, StageRunOptions O, class Last = NoJoinedLast>
void radixStagesStatic(float* scratch, float* out, const float* layout, bool doScale, float scale,
                       const Last& last = Last{}, const float* after = nullptr) {
    constexpr bool Inv = O.inverse;
    constexpr int C = O.order;
    static_assert(!kRegisterPairs<V> && C < kPairFromOrder, "no paired stages");
    constexpr auto& l = StaticStageList<V, C>::list;
    constexpr std::int64_t M = std::int64_t(1) << C;
    constexpr int lastPair = std::is_same_v<Last, NoJoinedLast> ? kStaticPairLastAt<V, C, Inv> : -1;
    constexpr int blocked = lastPair >= 0 ? std::min(l.blocked, lastPair) : l.blocked;
    if constexpr (blocked > 0) {
        constexpr std::int64_t S = std::int64_t(1) << kStageBlockLog;
        for (std::int64_t b = 0; b < M; b += S)
            staticStages<V, {.inverse = Inv, .order = C, .interleave = true, .prefetchLines = O.prefetchLines}, 0,
                         blocked>(scratch + 2 * b, nullptr, S, layout, false, scale, NoJoinedLast{},
                                  b + S < M ? scratch + 2 * (b + S) : after);
    }
    staticStages<V, {.inverse = Inv, .order = C, .interleave = O.interleave, .pairLanes = O.pairLanes}, blocked,
                 l.count>(scratch, out, M, layout, doScale, scale, last);
}

// radixStages after a first pass that did the span-16 stage, through
// radixStagesStatic where it covers the order; the last stage interleaves
// when O.interleave, or is last's kernel (see NoJoinedLast; from the static
// lists at complex orders 11 and 12, whose last stages are radix-4 ones).
// O.pairLanes: the blocks in pairLane order (pairLaneBlocks: complex orders 7
// to 12, the static lists).
template <class V, class Schedule, StageRunOptions O, class Last = NoJoinedLast>
FPS_INLINE void radixStagesAfterSpan16(float* scratch, float* out, int c, const float* layout, bool doScale,
                                       float scale, const Last& last = Last{}) {
    static constexpr StageRunOptions S{.inverse = O.inverse, .interleave = O.interleave, .pairLanes = O.pairLanes};
    if constexpr (!std::is_same_v<Last, NoJoinedLast>) {
        if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
            if (c == 11) {
                radixStagesStatic<V, atOrder(S, 11)>(scratch, out, layout, doScale, scale, last);
                return;
            }
            if (c == 12) {
                radixStagesStatic<V, atOrder(S, 12)>(scratch, out, layout, doScale, scale, last);
                return;
            }
        }
    } else if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
        static_assert(kSpan16FoldMaxOrder <= 12, "static stage lists for complex orders 7 to 12");
        switch (c) {
            case 7: radixStagesStatic<V, atOrder(S, 7)>(scratch, out, layout, doScale, scale); return;
            case 8: radixStagesStatic<V, atOrder(S, 8)>(scratch, out, layout, doScale, scale); return;
            case 9: radixStagesStatic<V, atOrder(S, 9)>(scratch, out, layout, doScale, scale); return;
            case 10: radixStagesStatic<V, atOrder(S, 10)>(scratch, out, layout, doScale, scale); return;
            case 11: radixStagesStatic<V, atOrder(S, 11)>(scratch, out, layout, doScale, scale); return;
            case 12: radixStagesStatic<V, atOrder(S, 12)>(scratch, out, layout, doScale, scale); return;
            default: break;
        }
    }
    radixStages<V, O.inverse, O.interleave, Schedule>(scratch, out, c, Schedule::firstPass(c, V::width), layout,
                                                      doScale, scale, true, false, last);
}

}  // namespace FPS_VARIANT
}  // namespace fps
