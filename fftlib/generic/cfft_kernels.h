// Complex FFT kernels: whole radix kernels.  The orders at which the gather
// works in blocks or joins the span-16 stage, the gather plus the stages, and
// the entries: cfftRadixKernel, the zero-tail first pass, cfftRecursionKernel
// (the large recursion's leaves).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_span16_pass.h"
#include "generic/cfft_stage_runs.h"

namespace fps {
namespace FPS_VARIANT {

// From this complex order on, the eight-lane radix kernel runs the stages
// of each block of 2^kStageBlockLog values as soon as its first pass has
// filled it (firstPassGatherInBlocks), instead of a gather over the whole
// array and a sweep of the blocks after it: the blocks no longer make a
// round trip through the outer caches between the two.  Below, the array
// stays in the second-level cache and the plain gather, whose reads are
// sequential, measured as fast.
inline constexpr int kGatherInBlocksFromOrder = 16;

// From this complex order on, the blocked gather's steps do the span-16 stage
// (gatherRowsStepSpan16) instead of a sweep of each block before its other
// stages.  Rows with mirrors (the folded inverse, which loads twice the lines
// per row) from complex order 17 on.
// Measured (bench_ab): bench/results/radix_stages.md, kGatherSpan16FromOrder.
inline constexpr int kGatherSpan16FromOrder = 17;
inline constexpr int kGatherSpan16PlainFromOrder = 13;

// At this complex order the blocked gather over rows with mirrors (the folded
// inverse) fills blocks of twice 2^kStageBlockLog values (32 KB, which the
// first-level cache holds) and runs the next stage, the radix-4 one of span
// 2^(kStageBlockLog + 1), on each block after the blocked stages of its two
// halves: one pass over the whole array less.
// Measured (bench_ab): bench/results/radix_stages.md,
// kGatherJoinsNextStageOrder.
inline constexpr int kGatherJoinsNextStageOrder = 16;

// The complex order at which firstPassGatherBlockStages runs the forward's
// blocked gather (plain rows, the span-16 stage joined) with the length M a
// constant (the AVX2 real order-17 forward): the row stride M/8 and the
// eight segments' offsets rev(j) M/64 are then constant displacements from
// one row pointer and one segment pointer, where with M at run time each
// step formed them from registers.  The same steps on the same values.
// Measured (callgrind): bench/results/radix_stages.md, kGatherConstantOrder.
inline constexpr int kGatherConstantOrder = 16;

// The eight-point gather pass of the eight-lane radix kernel of order c and
// the block-by-block stages after it, block by block (radixStages then runs
// the rest with blocksDone, from the stage after those); returns how many
// stages after the block-by-block ones it ran (see
// kGatherJoinsNextStageOrder).
template <class V, bool Inv, class Schedule, class Rows>
int firstPassGatherBlockStages(const Rows& rows, float* scratch, int c, const float* layout,
                               const std::int32_t* bitrev) {
    static_assert(kRadix2Front<V, Schedule>, "the eight-point gather and the span-16 stage");
    RadixStage stages[16];
    const int count = radixStageList<V, Schedule>(c, Schedule::firstPass(c, V::width), layout, stages);
    const int blocked = blockedStageCount(c, stages, count);
    const bool joinsNext = kMirrorRows<Rows> && c == kGatherJoinsNextStageOrder && blocked < count - 1 &&
                           stages[blocked].radix == 4 && stages[blocked].logv == kStageBlockLog + 1;
    const int blockLog = joinsNext ? kStageBlockLog + 1 : kStageBlockLog;
    // the stages of block b (of 2^blockLog values); Span16: the gather did
    // the span-16 stage
    const bool pairsJoined = joinsNext && blockStagesOf64To1024(stages, blocked);
    const auto blockStages = [&]<bool Span16>(std::int64_t b, std::bool_constant<Span16>) {
        float* const block = scratch + (b << (blockLog + 1));
        if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
            // spans 64 and 256 in each half, then 1024 and 4096 over the
            // block, each two in one sweep in registers
            if (pairsJoined) {
                const std::int64_t S = std::int64_t(1) << kStageBlockLog;
                for (int half = 0; half < 2; ++half) {
                    float* const hb = block + (std::int64_t(half) << (kStageBlockLog + 1));
                    if constexpr (!Span16) radix2Span16<V, Inv>(hb, S);
                    radix4PairColumns<V, {.inverse = Inv}>(hb, hb, std::integral_constant<std::int64_t, 16>{},
                                                           S / 256, stages[0].tw, stages[1].tw);
                }
                radix4PairColumns<V, {.inverse = Inv}>(block, block, std::integral_constant<std::int64_t, 256>{}, 1,
                                                       stages[2].tw, stages[3].tw);
                return;
            }
        }
        for (int half = 0; half < (joinsNext ? 2 : 1); ++half)
            radixBlockStages<V, Inv, Schedule>(block + (std::int64_t(half) << (kStageBlockLog + 1)), stages, blocked,
                                               Span16);
        if (joinsNext) {
            // as radixStages runs the stage over the whole array
            const std::int64_t h = std::int64_t(1) << (kStageBlockLog - 1);
            radixColumns<V, 4, {.inverse = Inv, .inPlace = V::width == 16}>(block, block, h, 1, stages[blocked].tw, 0,
                                                                            h);
        }
    };
    const auto gather = [&]<bool Span16>(std::bool_constant<Span16> span16) {
        // The forward's plain rows: the length a constant at
        // kGatherConstantOrder.
        if constexpr (Span16 && !kMirrorRows<Rows> && !Inv) {
            if (c == kGatherConstantOrder) {
                firstPassGatherInBlocks<V, 8, Inv, Span16>(
                    rows, scratch, std::integral_constant<std::int64_t, (std::int64_t(1) << kGatherConstantOrder)>{},
                    bitrev, blockLog, [&](std::int64_t b) { blockStages(b, span16); });
                return;
            }
        }
        firstPassGatherInBlocks<V, 8, Inv, Span16>(rows, scratch, std::int64_t(1) << c, bitrev, blockLog,
                                                   [&](std::int64_t b) { blockStages(b, span16); });
    };
    if constexpr (kSharedMirrors<Rows>) {
        if (c < kGatherSpan16FromOrder) {
            // Rows that share their mirrors (the folded inverse over tables in
            // blocks): the gather over the whole array, each bin pair's
            // pre-pass step once, then the blocks' stages.  The steps of group
            // t need the mirrors of group groups - 1 - t, and a group's blocks
            // fill only when its last step has run, so the groups gave the
            // blocks' stages nothing the second-level cache does not (the AVX2
            // inverse of real order 17: two groups of 256 KB).
            // Measured (bench_ab): bench/results/radix_stages.md,
            // firstPassGatherBlockStages.
            gatherRowsSharedMirrors<V, Inv>(rows, scratch, std::int64_t(1) << c, bitrev);
            for (std::int64_t b = 0; b < (std::int64_t(1) << (c - blockLog)); ++b) blockStages(b, std::false_type{});
            return joinsNext ? 1 : 0;
        }
    }
    if (c >= (kMirrorRows<Rows> ? kGatherSpan16FromOrder : kGatherSpan16PlainFromOrder))
        gather(std::true_type{});
    else
        gather(std::false_type{});
    return joinsNext ? 1 : 0;
}

// radixStages after the eight-point gather of the eight-lane kernel at
// complex orders 13 to 15 (the span-16 stage not done), its stage list fixed
// at compile time as in radixStagesStatic: block by block the span-16 stage
// (group by group with the first stage) and the stages that fit a block, then
// the whole-array ones (none paired at these orders; the one before the last
// group by group after its blocks), the last one last's kernel where one is
// joined (see NoJoinedLast).  The same stages in the same order as radixStages, each
// span a constant, so a column's rows are one pointer plus constant offsets.
// Options: inverse, order, interleave, span16Done.
template <class V, StageRunOptions O, class Last>
void radixStagesStaticAfterGather(float* scratch, float* out, const float* layout, bool doScale, float scale,
                                  const Last& last) {
    constexpr bool Inv = O.inverse, Span16Done = O.span16Done;
    constexpr int C = O.order;
    // the runs of stages within blocks, and the run that ends with the last stage
    static constexpr StageRunOptions inner{.inverse = Inv, .order = C, .interleave = true};
    static constexpr StageRunOptions lastRun{.inverse = Inv, .order = C, .interleave = O.interleave};
    static_assert(kRadix2Front<V, WideSchedule> && C > kStageBlockLog && C < kPairFromOrder,
                  "eight lanes, blocked stages, no paired ones");
    constexpr auto& l = StaticStageList<V, C>::list;
    constexpr std::int64_t M = std::int64_t(1) << C, S = std::int64_t(1) << kStageBlockLog;
    // Span16Done: the gather did the span-16 stage (gatherRowsStepSpan16).
    // Otherwise the span-16 sweep runs group by group of the first blocked stage (of
    // the second where kStaticFrontPair), each group's stage (or pair) right
    // after it: the sweep's reads of the block from the
    // second-level cache (where the gather left it) then overlap with that
    // stage's arithmetic instead of running as a pass of their own.  Every
    // value goes through the same operations in the same order.
    static_assert(l.blocked > 0, "a stage that fits a block");
    constexpr int front = kStaticFrontPair<V, C> ? 2 : 1;
    constexpr std::int64_t K = std::int64_t(1) << l.logv[front - 1];
    constexpr bool groupPair = kStaticPairAt<V, C, Inv> == l.blocked - 1 && l.blocked + 1 < l.count;
    constexpr int inBlocks = groupPair ? l.blocked - 1 : l.blocked;
    const auto blocks = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t b = from; b < to; b += S) {
            if constexpr (Span16Done) {
                // one call over the block, whose groups it runs in the same
                // order (the calls per group cost ~30 instructions each)
                staticStages<V, inner, 0, front>(scratch + 2 * b, nullptr, S, layout, false, scale);
            } else {
                for (std::int64_t k = b; k < b + S; k += K) {
                    radix2Span16<V, Inv>(scratch + 2 * k, K);
                    staticStages<V, inner, 0, front>(scratch + 2 * k, nullptr, K, layout, false, scale);
                }
            }
            staticStages<V, inner, front, inBlocks>(scratch + 2 * b, nullptr, S, layout, false, scale);
        }
    };
    static_assert(std::is_same_v<Last, NoJoinedLast> || l.count - 1 >= l.blocked,
                  "a joined last stage is a whole-array one");
    // A whole-array stage before the last one (4@12 at complex order 14, 4@13
    // at 15) runs group by group right after the blocks of its group: a
    // group (two or four blocks) is then partly still in the first-level
    // cache, where a sweep over the whole array after all blocks reads it
    // from the second-level one.  Where kStaticPairAt names the blocks' last
    // stage (groupPair), that stage runs with it, group by group, in one
    // sweep in registers.  The same operations on every value.
    if constexpr (l.blocked + 1 < l.count) {
        constexpr std::int64_t G = std::int64_t(1) << l.logv[l.blocked];
        for (std::int64_t g = 0; g < M; g += G) {
            blocks(g, g + G);
            staticStages<V, inner, inBlocks, l.blocked + 1>(scratch + 2 * g, nullptr, G, layout, false, scale);
        }
        staticStages<V, lastRun, l.blocked + 1, l.count>(scratch, out, M, layout, doScale, scale, last);
    } else {
        blocks(0, M);
        staticStages<V, lastRun, l.blocked, l.count>(scratch, out, M, layout, doScale, scale, last);
    }
}

// radixStages after the wide schedule's first pass without the span-16 stage
// (with it where Span16Done), through radixStagesStaticAfterGather at the
// orders of the plain eight-point gather (complex 13 to 15).  Options:
// inverse, interleave, span16Done.
// Measured (bench_ab): bench/results/radix_stages.md, radixStagesAfterGather.
template <class V, class Schedule, StageRunOptions O, class Last = NoJoinedLast>
FPS_INLINE void radixStagesAfterGather(float* scratch, float* out, int c, const float* layout, bool doScale,
                                       float scale, const Last& last = Last{}) {
    if constexpr (kRadix2Front<V, Schedule>) {
        static_assert(kSpan16FoldMaxOrder == 12 && kGatherInBlocksFromOrder == 16, "the plain gather's orders");
        static constexpr StageRunOptions S{.inverse = O.inverse, .interleave = O.interleave,
                                           .span16Done = O.span16Done};
        switch (c) {
            case 13:
                radixStagesStaticAfterGather<V, atOrder(S, 13)>(scratch, out, layout, doScale, scale, last);
                return;
            case 14:
                radixStagesStaticAfterGather<V, atOrder(S, 14)>(scratch, out, layout, doScale, scale, last);
                return;
            case 15:
                radixStagesStaticAfterGather<V, atOrder(S, 15)>(scratch, out, layout, doScale, scale, last);
                return;
            default: break;
        }
    }
    radixStages<V, O.inverse, O.interleave, Schedule>(scratch, out, c, Schedule::firstPass(c, V::width), layout,
                                                      doScale, scale, O.span16Done, false, last);
}

// Whether the vector kernels of width V::width cover complex order c: the
// first pass needs at least W sub-sequences.
template <class V>
inline bool vectorKernelCovers(int c) {
    if (c < 4) return false;
    const int first = firstPassLog(c, V::width);
    return first < c && (std::int64_t(1) << (c - first)) >= V::width;
}

// Complex DFT of 2^c interleaved values, natural order in and out (orders
// 4..17 and wherever vectorKernelCovers), multiplied by `scale` when doScale.
// src == dst allowed.  The scratch is dst when it differs from src and is
// vector-aligned, else work (8 * 2^c bytes, vector-aligned).  Interleave
// false: the output stays in split blocks of W values (for a pass that reads
// them so).
template <class V, bool Inv, class Schedule = SseSchedule, bool Interleave = true, class Last = NoJoinedLast>
void cfftOrder6to17(const float* src, float* dst, int c, const float* layout, const std::int32_t* bitrev,
                float* work, bool doScale = false, float scale = 1.0f, const Last& last = Last{}) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = Schedule::firstPass(c, W);
    if constexpr (kRadix2Front<V, Schedule>) {
        // The folded pass reads sixteen rows M/16 apart: from order 13 on
        // they fall into the same first-level cache sets, and the 8-point
        // pass (eight rows) plus the blocked span-16 sweep is faster.
        // The span-16 path takes a joined last stage at complex orders 11
        // and 12 (radixStagesAfterSpan16), the blocked gather from complex
        // order 16 on (radixStages runs it); at complex orders 13 to 15 the
        // plain gather and radixStagesAfterGather below run.
        if (pairLaneBlocks<V, Schedule>(c)) {
            firstPassGatherSpan16<V, Inv, true>(src, scratch, c);
            radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = Interleave, .pairLanes = true}>(
                scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            firstPassGatherSpan16<V, Inv>(src, scratch, c);
            radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = Interleave}>(
                scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c >= kGatherInBlocksFromOrder) {
            const int done = firstPassGatherBlockStages<V, Inv, Schedule>(PairRows<V>{src}, scratch, c, layout, bitrev);
            radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, first, layout, doScale, scale, false, true,
                                                      last, done);
            return;
        }
        // Below, from kGatherSpan16PlainFromOrder on, the gather's steps do
        // the span-16 stage as the blocked gather's do (its steps over one
        // block of the whole array, no stages per block), and the stages
        // after it skip the span-16 sweep.
        if (c >= kGatherSpan16PlainFromOrder) {
            firstPassGatherInBlocks<V, 8, Inv, true>(PairRows<V>{src}, scratch, M, bitrev, c - 3,
                                                     [](std::int64_t) {});
            radixStagesAfterGather<V, Schedule, {.inverse = Inv, .interleave = Interleave, .span16Done = true}>(
                scratch, dst, c, layout, doScale, scale, last);
            return;
        }
    }
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassGather<V, 4, Inv>(src, scratch, M, bitrev); break;
        case 3: firstPassGather<V, 8, Inv>(src, scratch, M, bitrev); break;
        case 4: firstPassGather<V, 16, Inv>(src, scratch, M, bitrev); break;
        default: firstPassGather<V, 32, Inv>(src, scratch, M, bitrev); break;
    }
    if constexpr (kRadix2Front<V, Schedule>)
        radixStagesAfterGather<V, Schedule, {.inverse = Inv, .interleave = Interleave}>(
            scratch, dst, c, layout, doScale, scale, last);
    else
        radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, first, layout, doScale, scale, false, false, last);
}

// cfftOrder6to17 of the sixteen-lane kernel from an input in split blocks of
// W values (the first pass reads a row as one block, in natural lane order);
// src == dst allowed.
template <class V, bool Inv, class Schedule>
void cfftOrder6to17FromSplit(const float* src, float* dst, int c, const float* layout, const std::int32_t* bitrev,
                             float* work, bool doScale = false, float scale = 1.0f) {
    constexpr int W = V::width;
    static_assert(W == 16 && !kRadix2Front<V, Schedule>, "the sixteen-point first pass");
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    const int first = Schedule::firstPass(c, W);
    firstPassGatherRows<V, 16, Inv>(SplitRows<V>{src}, scratch, M, bitrev);
    radixStages<V, Inv, true, Schedule>(scratch, dst, c, first, layout, doScale, scale);
}

// cfftOrder6to17 of the eight-lane kernel (complex orders up to
// kSpan16FoldMaxOrder) from an input laid out in the rows of its span-16
// first pass (SplitRowPairs); src == dst allowed.
template <class V, bool Inv, class Schedule, template <class, class> class Rows = SplitRowPairs>
void cfftOrder6to17FromRows(const float* src, float* dst, int c, const float* layout, float* work,
                            bool doScale = false, float scale = 1.0f) {
    static_assert(kRadix2Front<V, Schedule>, "the eight-lane span-16 first pass");
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    if (pairLaneBlocks<V, Schedule>(c)) {
        firstPassSpan16Over<V, Inv, Rows, true>(src, scratch, c);
        radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = true, .pairLanes = true}>(
            scratch, dst, c, layout, doScale, scale);
        return;
    }
    firstPassSpan16Over<V, Inv, Rows>(src, scratch, c);
    radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = true}>(scratch, dst, c, layout, doScale, scale);
}

// The first pass of cfftOrder6to17 over an input of which only the first
// `count` floats exist (the rest are zero and never read).  UpperZero (count
// at most 2^c, half the values): the sub-sequences' upper halves are zero, and
// their rows are neither loaded nor added.
template <class V, bool Inv, class Schedule, bool UpperZero>
void firstPassZeroTail(const float* src, std::int64_t count, float* scratch, int c, const std::int32_t* bitrev) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const PrefixChunks<W> in(src, count);
    if constexpr (kRadix2Front<V, Schedule>) {
        // The span-16 pass's eight rows are 2^c / 4 floats apart: with the
        // upper half zero, it loads the rows up to the one of the last sample.
        const auto withLiveRows = [&](auto pass) {
            if constexpr (UpperZero) {
                const std::int64_t rows = (count + M / 4 - 1) / (M / 4);
                if (rows <= 1) return pass(std::integral_constant<int, 1>{});
                if (rows == 2) return pass(std::integral_constant<int, 2>{});
                if (rows == 3) return pass(std::integral_constant<int, 3>{});
                return pass(std::integral_constant<int, 4>{});
            } else {
                return pass(std::integral_constant<int, 8>{});
            }
        };
        if (pairLaneBlocks<V, Schedule>(c)) {
            withLiveRows([&](auto live) {
                // the rotations as the full input's pass computes them
                if (c == kSpan16FoldedRotationsOrder)
                    firstPassSpan16Rows<V, {.inverse = Inv, .live = live, .pairLanes = true, .folded = true}>(
                        PrefixGroupRows<V>{in, M / 16}, scratch, c);
                else
                    firstPassSpan16Rows<V, {.inverse = Inv, .live = live, .pairLanes = true}>(
                        PrefixGroupRows<V>{in, M / 16}, scratch, c);
            });
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            withLiveRows([&](auto live) {
                firstPassSpan16Rows<V, {.inverse = Inv, .live = live}>(PrefixGroupRows<V>{in, M / 16}, scratch, c);
            });
            return;
        }
    }
    const PrefixPairRows<V> rows{in};
    if constexpr (kRadix2Front<V, Schedule>) {
        // the span-16 stage in the gather's steps, as cfftOrder6to17 runs it
        if (c >= kGatherSpan16PlainFromOrder && c < kGatherInBlocksFromOrder) {
            firstPassGatherInBlocks<V, 8, Inv, true, UpperZero ? 4 : 8>(rows, scratch, M, bitrev, c - 3,
                                                                      [](std::int64_t) {});
            return;
        }
    }
    const int first = Schedule::firstPass(c, W);
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassGatherRows<V, 4, Inv, PrefixPairRows<V>, UpperZero ? 2 : 4>(rows, scratch, M, bitrev); break;
        case 3: firstPassGatherRows<V, 8, Inv, PrefixPairRows<V>, UpperZero ? 4 : 8>(rows, scratch, M, bitrev); break;
        case 4:
            firstPassGatherRows<V, 16, Inv, PrefixPairRows<V>, UpperZero ? 8 : 16>(rows, scratch, M, bitrev);
            break;
        default:
            firstPassGatherRows<V, 32, Inv, PrefixPairRows<V>, UpperZero ? 16 : 32>(rows, scratch, M, bitrev);
            break;
    }
}

// cfftOrder6to17 of 2^c interleaved values of which only the first `count`
// floats (0 < count <= 2^(c+1)) are read; the rest are taken as zero.  The
// values are those of cfftOrder6to17 on the zero-padded input, up to the sign
// of an exact zero.  src == dst allowed (the rest of dst need not be zero).
// Interleave as for cfftOrder6to17.
template <class V, bool Inv, class Schedule = SseSchedule, bool Interleave = true, class Last = NoJoinedLast>
void cfftOrder6to17ZeroTail(const float* src, std::int64_t count, float* dst, int c, const float* layout,
                            const std::int32_t* bitrev, float* work, bool doScale = false, float scale = 1.0f,
                            const Last& last = Last{}) {
    constexpr int W = V::width;
    const std::int64_t M = std::int64_t(1) << c;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * W - 1)) == 0;
    float* scratch = (src != dst && dstAligned) ? dst : work;
    if (count <= M)
        firstPassZeroTail<V, Inv, Schedule, true>(src, count, scratch, c, bitrev);
    else
        firstPassZeroTail<V, Inv, Schedule, false>(src, count, scratch, c, bitrev);
    if constexpr (kRadix2Front<V, Schedule>) {
        if (pairLaneBlocks<V, Schedule>(c)) {
            radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = Interleave, .pairLanes = true}>(
                scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c <= kSpan16FoldMaxOrder) {
            radixStagesAfterSpan16<V, Schedule, {.inverse = Inv, .interleave = Interleave}>(
                scratch, dst, c, layout, doScale, scale, last);
            return;
        }
        if (c >= kGatherSpan16PlainFromOrder && c < kGatherInBlocksFromOrder)
            radixStagesAfterGather<V, Schedule, {.inverse = Inv, .interleave = Interleave, .span16Done = true}>(
                scratch, dst, c, layout, doScale, scale, last);
        else
            radixStagesAfterGather<V, Schedule, {.inverse = Inv, .interleave = Interleave}>(
                scratch, dst, c, layout, doScale, scale, last);
        return;
    }
    radixStages<V, Inv, Interleave, Schedule>(scratch, dst, c, Schedule::firstPass(c, W), layout, doScale, scale,
                                              false, false, last);
}

// Leaf of the large transforms: in-place DFT of 2^b values already in
// bit-reversed order, multiplied by `scale` when doScale; the result stays in
// split blocks.  The stages after the first pass go through the static stage
// lists where they cover the order.
// Measured (bench_ab): bench/results/radix_stages.md, cfftRecursionKernel.
template <class V, bool Inv, class Schedule = SseSchedule>
void cfftRecursionKernel(float* data, int b, const float* layout, bool doScale = false, float scale = 1.0f) {
    constexpr int W = V::width;
    const std::int64_t B = std::int64_t(1) << b;
    const int first = Schedule::firstPass(b, W);
    switch (kRadix2Front<V, Schedule> ? first - 1 : first) {
        case 2: firstPassPermuted<V, 4, Inv>(data, B); break;
        case 3: firstPassPermuted<V, 8, Inv>(data, B); break;
        case 4: firstPassPermuted<V, 16, Inv>(data, B); break;
        default: firstPassPermuted<V, 32, Inv>(data, B); break;
    }
    radixStagesAfterGather<V, Schedule, {.inverse = Inv}>(data, data, b, layout, doScale, scale);
}

}  // namespace FPS_VARIANT
}  // namespace fps
