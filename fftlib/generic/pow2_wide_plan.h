// The power-of-two plan of a wide variant: the order predicates over the
// variant's rules (listed in pow2_wide.h) from which pow2_wide_paths.h
// chooses each transform's path and buildTables lays out the tables, the
// sizes the size query reports, and the tables the initialiser builds.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/pow2_entries.h"
#include "generic/rfft_forward_post.h"
#include "generic/rfft_setup.h"
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// The vector type of a variant's cache-blocked recursion.
template <class Rules>
struct LargeVecOf {
    using type = typename Rules::Vec;
};
template <class Rules>
    requires requires { typename Rules::LargeVec; }
struct LargeVecOf<Rules> {
    using type = typename Rules::LargeVec;
};
template <class Rules>
using LargeVec = typename LargeVecOf<Rules>::type;

// Whether the radix kernel of real order m runs on LargeVec.
template <class Rules>
constexpr bool radixOnLargeVec(int m) {
    if constexpr (requires { Rules::largeVecFromOrder; })
        return m >= Rules::largeVecFromOrder;
    else
        return false;
}

// The order from which the size query counts two-level real twiddle tables.
template <class Rules>
constexpr int sizedTwoLevelFrom() {
    if constexpr (requires { Rules::sizedTwoLevelFrom; })
        return Rules::sizedTwoLevelFrom;
    else
        return Rules::twoLevelFrom;
}

using pow2entries::kHeaderOnlyBytes;
constexpr int kLargeMinWorkBytes = 0x10000;
constexpr int kSineFromOrder = 11;  // below, the library's 1024-point table serves
// Whether the inverse of real order m, out of place, runs the pre-pass folded
// into the first pass of the radix kernel of `width` lanes.  The folded loads
// cost more shuffles and arithmetic than the sweep (every point loads its
// mirror and its twiddle, and the step's mirror half is dropped), which pays
// only where the sweep's extra array no longer fits the first-level cache:
// from order 14 on for eight lanes; order 13 for sixteen, whose sweep is
// cheaper (at order 12 the sweep into split blocks measured faster, and no
// gain was measured above 13).
// Measured (bench_ab): bench/results/wide_plan.md, foldsPrePass.
constexpr bool foldsPrePass(int width, int m) { return width == 8 ? m >= 14 : width == 16 && m == 13; }
// Above the radix kernel, the eight-lane recursion's inverse, out of place,
// runs the pre-pass on the loads of the span-16 first pass over the whole
// array (which also does the bit reversal) up to this order: that spares the
// sweep and the tiled bit reversal, two passes over the array in and out.
// Higher up, its 32 read streams (a row's two halves and their mirrors)
// measured slower than the passes it replaces.
constexpr int kLargeFoldMaxOrder = 21;

// The order up to which the size query reports the radix kernel's tables.
template <class Rules>
constexpr int sizedRadixOrder() {
    if constexpr (requires { Rules::sizedRadixOrder; })
        return Rules::sizedRadixOrder;
    else
        return Rules::radixOrder;
}

// Byte counts of the half-length complex FFT of order k: its tables in the
// plan, its init needs and its work area.
template <class Rules>
void cfftGetSizes(int k, std::int64_t& spec, std::int64_t& init, std::int64_t& work) {
    if (k > sizedRadixOrder<Rules>() - 1) {
        cfftLargeGetSizesRec<WideLargeShape>(k, spec, init, work);
        spec += (std::int64_t(1) << (k - 10)) + 4160;  // the index tables
        if (work < kLargeMinWorkBytes) work = kLargeMinWorkBytes;
        return;
    }
    const std::int64_t n = std::int64_t(1) << k;
    spec = round64(8 * n + 8) + round64(4 * (n / 4) + 4);
    init = 0;
    work = round64(8 * n);
}

template <class Rules>
void sizes(int m, int* specBytes, int* initBytes, int* workBytes) {
    if (m <= Rules::headerOnlyOrder) {
        *specBytes = kHeaderOnlyBytes;
        *initBytes = 0;
        *workBytes = 0;
        return;
    }
    std::int64_t spec = 0, init = 0, work = 0;
    if (m > Rules::codeletOrder) cfftGetSizes<Rules>(m - 1, spec, init, work);
    // Two-level tables from an order where they are smaller than the plain
    // ones (2^(m+1) bytes against 2^(m-9) + 8192), so that a plan whose tables
    // switch below the reported order fits the reported size.
    static_assert(Rules::twoLevelFrom <= sizedTwoLevelFrom<Rules>() && Rules::twoLevelFrom >= 14);
    const std::int64_t realTwiddleBytes = m < sizedTwoLevelFrom<Rules>() ? (std::int64_t(1) << (m + 1))
                                                                           : (std::int64_t(1) << (m - 9)) + 8192;
    spec += 2 * round64(realTwiddleBytes) + 256;
    init = m < kSineFromOrder ? 0 : init + round64((std::int64_t(1) << m) + 4) + 64;
    if (work > 0) work += 64;
    *specBytes = static_cast<int>(spec);
    *initBytes = static_cast<int>(init);
    *workBytes = static_cast<int>(work);
}

// The complex part of a large plan: index tables at dst, then the recursion's
// leaf layout and level twiddles; the work size at least 64 KiB.
template <class Rules>
unsigned char* cfftPlanInit(Pow2RealPlan* plan, int k, const SineSource& sine, unsigned char* dst) {
    unsigned char* t = bitrevBlockTablesInit(k, reinterpret_cast<std::int32_t*>(dst));
    unsigned char* end = cfftLargePlanInit<WideLargeShape>(plan, k, LargeVec<Rules>::width, sine, 0, t);
    if (plan->workBytes < kLargeMinWorkBytes) plan->workBytes = kLargeMinWorkBytes;
    return end;
}

// Whether real order m runs the radix kernel without interleaving its last
// stage and the forward post-pass on the split blocks it leaves
// (realFwdPostPassSplit): the sixteen- and eight-lane radix kernels over
// plain real twiddles.  The split pass reads the mirror bins in place, so
// the kernel's last-stage interleave and the pass's pair splitting go.
template <class Rules>
constexpr bool splitPostPass(int m) {
    return (Rules::Vec::width == 16 || Rules::Vec::width == 8) && Rules::codeletOrder < m && m <= Rules::radixOrder &&
           !radixOnLargeVec<Rules>(m) && m < Rules::twoLevelFrom;
}

// Whether real order m runs the eight-lane radix kernel without the last
// stage's interleave and the post-pass on its split blocks over two-level
// tables (realFwdPostPassSplitTwoLevel): the orders of the eight-lane radix
// kernel from twoLevelFrom on.
// Measured (bench_ab): bench/results/wide_plan.md, splitPostPassTwoLevel.
template <class Rules>
constexpr bool splitPostPassTwoLevel(int m) {
    return Rules::Vec::width == 8 && Rules::codeletOrder < m && m <= Rules::radixOrder &&
           !radixOnLargeVec<Rules>(m) && m >= Rules::twoLevelFrom;
}

// Whether the forward of real order m runs the post-pass joined to the last
// combining stage of the cache-blocked recursion (FwdPostPassJoined): the
// eight-lane plans' recursion orders over two-level tables, whose forward
// table is then laid out for the split pass (splitDescendingFineTwiddles).
// Up to the orders whose top level splits into at most 32 rows (real order
// 23): its two matrices and the kept blocks (2 x 32 x 64 complex values and
// 3 KB) fit the smallest work area, 64 KB.
template <class Rules>
constexpr bool joinsLargePostPass(int m) {
    return Rules::Vec::width == 8 && kRadix2Front<LargeVec<Rules>, WideSchedule> && m > Rules::radixOrder &&
           m >= Rules::twoLevelFrom && WideLargeShape::split(m - 1) <= 5;
}

// Whether the forward of real order m (over splitPostPass) runs its last
// radix stage and the post-pass as one sweep (radix4LastFwdPostPassSplit):
// from order 13 on, where the last stage is a radix-4 one of its own (not
// the second of a register pair: breaking up the pair of order 12 cost more
// than the sweep saved), and without scale (the stage would apply it).
// Eight lanes: orders 14 to 18, whose last stage is a radix-4 one after the
// eight-point gather and the whole-array stages (none paired there); the
// orders from twoLevelFrom on, whose post-pass reads two-level tables; and
// orders 12 and 13, the last stage of the static stage lists after the
// span-16 first pass (eight lanes have no register pairs).
// Measured (bench_ab): bench/results/wide_plan.md, joinsPostPass.
template <class Rules>
constexpr bool joinsPostPass(int m, bool scaled) {
    constexpr int W = Rules::Vec::width;
    if constexpr (W == 8)
        return !scaled && ((splitPostPass<Rules>(m) && m >= 12 && m <= 18) || splitPostPassTwoLevel<Rules>(m));
    if (W != 16 || !splitPostPass<Rules>(m) || scaled || m < 13) return false;
    int count = 0, last = 0, before = 0;
    WideSchedule::forEach(m - 1, W, [&](int R, int) {
        before = last;
        last = R;
        ++count;
    });
    return last == 4 && !(before == 4 && count > 2);
}

// Whether the inverse of real order m runs the pre-pass into split blocks
// and the radix kernel's first pass from them (realInvPrePassSplit): the
// sixteen-lane radix kernel where the pre-pass is a sweep of its own.
template <class Rules>
constexpr bool splitPrePass(int m) {
    return Rules::Vec::width == 16 && splitPostPass<Rules>(m) && !foldsPrePass(Rules::Vec::width, m);
}

// Whether the inverse of real order m runs the pre-pass into the rows of the
// span-16 first pass (realInvPrePassRows) and the radix kernel's first pass
// from them, over a table laid out for the pre-pass's lanes (rowLaneTwiddles):
// the eight-lane radix kernel where the pre-pass is always a pass of its own
// (orders 8 to 13; the folded pre-pass reads the swapped pairs).  The pre-pass
// stores its rows as the first pass loads them, so neither takes pairs apart
// or joins them.  Out of place to an aligned destination the rows go to the
// work area and the first pass writes into dst, where the stages then run: the
// transform touches the work area only in its first two passes.
// Measured (bench_ab): bench/results/wide_plan.md, rowPrePass.
template <class Rules>
constexpr bool rowPrePass(int m) {
    return Rules::Vec::width == 8 && Rules::codeletOrder < m && m <= Rules::radixOrder &&
           !radixOnLargeVec<Rules>(m) && m < Rules::twoLevelFrom && !foldsPrePass(Rules::Vec::width, m) &&
           m - 1 <= kSpan16FoldMaxOrder;
}

// Whether the inverse of real order m runs the pre-pass folded into the
// radix kernel's first pass, in place too, over the table laid out for it
// (foldedPrePassTwiddles): the sixteen-lane kernel where it folds, and the
// eight-lane one where it folds into the plain eight-point gather (rows of
// eight consecutive points: orders 14 to 16; the span-16 pass of order 13
// reads the swapped pairs).  A row below M/2 then loads its twiddles as two
// vectors, where the swapped pairs took four loads, two blends and a pair
// split.
template <class Rules>
constexpr bool foldedPrePassTable(int m) {
    constexpr int W = Rules::Vec::width;
    if constexpr (W == 8)
        return splitPostPass<Rules>(m) && foldsPrePass(W, m) && m - 1 > kSpan16FoldMaxOrder &&
               m - 1 < kGatherInBlocksFromOrder;
    return W == 16 && splitPostPass<Rules>(m) && foldsPrePass(W, m);
}

// Whether the inverse of real order m, out of place, runs the pre-pass folded
// into the eight-lane blocked gather over two-level tables whose 1024 fine
// entries are laid out for it as foldedPrePassTwiddles lays out a plain table
// of 1024 entries: the orders of splitPostPassTwoLevel.  A row below M/2 then
// loads its fine twiddles as two vectors, where the swapped pairs took four
// loads, two blends and two shuffles; a row from M/2 on takes them with one
// blend and one permute per part.  In place the bin-pair sweep reads them so
// too, with one blend and one permute per part.
// Measured (bench_ab): bench/results/wide_plan.md, largeInverse.
template <class Rules>
constexpr bool largeInverse(int m);

template <class Rules>
constexpr bool foldedFineTable(int m) {
    return splitPostPassTwoLevel<Rules>(m) && foldsPrePass(Rules::Vec::width, m) && !largeInverse<Rules>(m);
}

// Whether the plan of real order m, which runs the radix kernel, also holds
// the recursion's tables for its out-of-place inverse (Rules::largeInverseOrder,
// optional; eight-lane recursions over two-level real twiddles): the leaves'
// layout at levelTwiddles[1], the level twiddles at levelTwiddles[0].  The
// inverse's real twiddles then stay in swapped pairs (the recursion's gather
// reads them so; the in-place inverse's sweep too).
template <class Rules>
constexpr bool largeInverse(int m) {
    if constexpr (requires { Rules::largeInverseOrder; })
        return m == Rules::largeInverseOrder && Rules::codeletOrder < m && m <= Rules::radixOrder &&
               m >= Rules::twoLevelFrom && kRadix2Front<LargeVec<Rules>, WideSchedule>;
    else
        return false;
}

// Whether the forward of real order m runs the recursion too, with the
// post-pass joined to its last combining stage (FwdPostPassJoined), over the
// tables the plan holds for the inverse (largeInverse; Rules::largeForwardOrder,
// optional).
template <class Rules>
constexpr bool largeForward(int m) {
    if constexpr (requires { Rules::largeForwardOrder; })
        return m == Rules::largeForwardOrder && largeInverse<Rules>(m);
    else
        return false;
}

// Whether the inverse of real order m runs the recursion with the pre-pass
// folded into its span-16 gather (realInverseFoldedLarge): out of place,
// above the radix kernel's orders up to kLargeFoldMaxOrder (eight-lane
// recursions only; the caller asks kRadix2Front of LargeVec).
template <class Rules>
constexpr bool foldsLargeInverse(int m, bool inPlace) {
    return !inPlace && m > Rules::radixOrder && m <= kLargeFoldMaxOrder;
}

// Whether the inverse of real order m runs the radix kernel with the pre-pass
// folded into its first pass (inverseFolded): where foldsPrePass holds for the
// kernel's width, out of place, or in place too where the table is laid out
// for the folded pass (foldedPrePassTable).
template <class Rules>
constexpr bool foldsRadixInverse(int m, bool inPlace) {
    if (!((!inPlace || foldedPrePassTable<Rules>(m)) && m <= Rules::radixOrder)) return false;
    return foldsPrePass(radixOnLargeVec<Rules>(m) ? LargeVec<Rules>::width : Rules::Vec::width, m);
}

// Tables of a plan whose header is written; initBuffer is not null from
// kSineFromOrder on.
template <class Rules>
void buildTables(Pow2RealPlan* plan, unsigned char* initBuffer) {
    const int m = plan->order;
    const int k = m - 1;
    unsigned char* headerEnd = reinterpret_cast<unsigned char*>(plan) + POW2_PLAN_HEADER_BYTES;
    SineSource sine{::fps::quarterSineTable, 10};
    if (m >= kSineFromOrder) {
        float* table = reinterpret_cast<float*>(alignUp64(initBuffer));
        Rules::sineTable(m, table);
        sine = SineSource{table, m};
    }
    unsigned char* end;
    if (m <= Rules::codeletOrder) {
        plan->workBytes = 0;
        end = alignUp64(headerEnd);
    } else {
        plan->bitrevTable = reinterpret_cast<const std::int32_t*>(headerEnd);
        if (m > Rules::radixOrder) {
            end = cfftPlanInit<Rules>(plan, k, sine, headerEnd);
        } else {
            unsigned char* p = bitrevTableInit(k, reinterpret_cast<std::int32_t*>(headerEnd));
            plan->radixTwiddles = reinterpret_cast<const float*>(p);
            const int groupWidth = radixOnLargeVec<Rules>(m) ? LargeVec<Rules>::width : Rules::Vec::width;
            end = wideRadixTwiddleLayout(k, groupWidth, sine, p);
            if (!radixOnLargeVec<Rules>(m) && pairLaneBlocks<typename Rules::Vec, WideSchedule>(k))
                pairLaneTwiddleLayout<typename Rules::Vec>(reinterpret_cast<float*>(p), k);
            if (largeInverse<Rules>(m)) {
                end = cfftLargePlanInit<WideLargeShape>(plan, k, LargeVec<Rules>::width, sine, 0, end);
                plan->levelTwiddles[1] = plan->radixTwiddles;  // the leaves' layout
                plan->radixTwiddles = reinterpret_cast<const float*>(p);
            }
            plan->workBytes = static_cast<std::int32_t>(round64(std::int64_t(8) << k));
        }
    }
    float* const fwd = reinterpret_cast<float*>(end);
    plan->fwdRealTwiddles = fwd;
    end = realTwiddleInit(m, true, sine, end, Rules::twoLevelFrom);
    if (fwdTangentOrder(Rules::Vec::width, m)) fwdTangentTwiddles(fwd, m, sine);
    float* const inv = reinterpret_cast<float*>(end);
    plan->invRealTwiddles = inv;
    realTwiddleInit(m, false, sine, end, Rules::twoLevelFrom);
    // The split passes read their twiddles in their own order.
    if (splitPostPass<Rules>(m)) {
        splitDescendingTwiddles<Rules::Vec::width>(fwd, m);
        // the post-pass's front bins in the lanes of the mirrors' pairLane order
        if (pairLaneBlocks<typename Rules::Vec, WideSchedule>(k))
            toPairLanes<typename Rules::Vec>(fwd, std::int64_t(1) << k);
    }
    if (splitPostPassTwoLevel<Rules>(m) || joinsLargePostPass<Rules>(m))
        splitDescendingFineTwiddles<Rules::Vec::width>(fwd);
    if (splitPrePass<Rules>(m)) splitDescendingTwiddles<Rules::Vec::width>(inv, m);
    if constexpr (Rules::Vec::width == 8)
        if (rowPrePass<Rules>(m)) rowLaneTwiddles<typename Rules::Vec>(inv, m);
    if (foldedPrePassTable<Rules>(m)) foldedPrePassTwiddles<typename Rules::Vec>(inv, m);
    if (foldedFineTable<Rules>(m)) foldedPrePassTwiddles<typename Rules::Vec>(inv, 12);  // the 1024 fine entries
}

}  // namespace widepow2

}  // namespace FPS_VARIANT
}  // namespace fps
