// The power-of-two real-FFT plan of a wide variant: size query, initialiser
// and the six compute entries (forward and inverse for the Perm, Packed and
// HalfSpectrum layouts), written once over the variant's rules:
//
//   Rules::Vec              the variant's widest vector type
//   Rules::headerOnlyOrder  up to this real order the plan is its header alone
//   Rules::codeletOrder     up to this order the half-length complex FFT is a
//                           straight-line codelet (no work buffer)
//   Rules::radixOrder       up to this order it is the radix kernel, above it
//                           the cache-blocked recursion
//   Rules::sizedRadixOrder  (optional, default radixOrder) up to this order
//                           the size query reports the radix kernel's tables
//                           and work area; between radixOrder and it the
//                           recursion runs in less than reported
//   Rules::twoLevelFrom     from this order on the real passes use two-level
//                           twiddle tables
//   Rules::sizedTwoLevelFrom (optional, default twoLevelFrom) from this order
//                           on the size query counts two-level real twiddle
//                           tables, below it plain ones (the plan may build
//                           the smaller two-level tables from a lower order
//                           than it reports them: it uses less memory then)
//   Rules::highestOrder     the highest order the plan builds
//   Rules::sineTable(m, p)  the variant's sine-table builder (orders 11 and up)
//   Rules::LargeVec         (optional, default Vec) the vector type of the
//                           cache-blocked recursion: its leaves, column passes,
//                           leaf layout and level twiddle groups
//   Rules::largeVecFromOrder (optional, default radixOrder + 1) from this real
//                           order on the radix kernel and its twiddle layout
//                           also run on LargeVec
//
// Plan: the 144-byte header at the plan memory's first 64-byte boundary, then
// the tables, each starting at the 64-byte boundary after the one before:
//   orders up to codeletOrder: forward and inverse real twiddles;
//   up to radixOrder: bit-reversal table, radix twiddle layout, real twiddles;
//   above: the recursion's index tables, leaf layout and level twiddles, then
//   the real twiddles.
// Included by one translation unit of the variant, inside no namespace; it
// defines that variant's entries declared in core/wide_plans.h.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/fft_rfft.h"
#include "generic/pow2_entries.h"
#include "generic/real_pass_in_registers.h"
#include "generic/real_prepass_folded.h"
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
// from order 14 on for eight lanes (at order 12 the pre-pass into the first
// pass's rows measured 0.93 of the folded inverse's time; at 13 1.02-1.07
// with the rows in dst, but 0.95-0.96 with the rows in the work area and
// the first pass into dst, see rowPrePass); order 13 for sixteen, whose
// sweep is cheaper (at order 12 the sweep into split blocks measured
// faster, and no gain was measured above 13).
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
// kernel from twoLevelFrom on.  Measured at order 19: the forward 0.98 of
// the interleaving stage and the bin-pair sweep's time.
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

// The forward's post-pass on the split blocks the radix kernel leaves (see
// splitPostPass and splitPostPassTwoLevel).
template <class Rules>
void forwardPostPassSplit(const Pow2RealPlan* plan, float* dst) {
    const int m = plan->order;
    const std::int64_t M = std::int64_t(1) << (m - 1);
    using V = typename Rules::Vec;
    if (splitPostPassTwoLevel<Rules>(m)) {
        realFwdPostPassSplitTwoLevel<V>(dst, M, plan->fwdRealTwiddles);
        return;
    }
    if constexpr (kRadix2Front<V, WideSchedule>) {
        if (pairLaneBlocks<V, WideSchedule>(m - 1)) {
            if (fwdTangentOrder(V::width, m))
                realFwdPostPassSplit<V, true, true>(dst, M, plan->fwdRealTwiddles);
            else
                realFwdPostPassSplit<V, true>(dst, M, plan->fwdRealTwiddles);
            return;
        }
    }
    realFwdPostPassSplit<V>(dst, M, plan->fwdRealTwiddles);
}

// Whether the forward of real order m (over splitPostPass) runs its last
// radix stage and the post-pass as one sweep (radix4LastFwdPostPassSplit):
// from order 13 on, where the last stage is a radix-4 one of its own (not
// the second of a register pair: breaking up the pair of order 12 cost more
// than the sweep saved), and without scale (the stage would apply it).
// Measured per transform: order 13 0.94-0.95, order 16 0.88-0.91; at order
// 10 no gain.  Eight lanes: orders 14 to 18, whose last stage is a radix-4
// one after the eight-point gather and the whole-array stages (none paired
// there): the forward 0.975 at order 14, 0.955 at 15 and 16, 0.93-0.98 at
// 17, 0.977-0.99 at 18 (over plain tables), though the sweep's carried
// blocks spill part of the sixteen registers; the orders from twoLevelFrom
// on (splitPostPassTwoLevel: 17 and 18 on AVX2), whose post-pass reads
// two-level tables: its last stage then runs alone, not as the second of a
// pair (the stage before it runs in place by itself), and the forward
// measured 0.98-0.99 at order 19 when that ran the radix kernel (the
// post-pass's own loads and stores of the array go); and orders 12 and 13,
// the last stage of the static stage lists after the span-16 first pass
// (eight lanes have no register pairs, so a last radix-4 stage stands alone
// at order 12 too): the forward 0.95-0.97 at both.
template <class Rules>
inline bool joinsPostPass(int m, bool scaled) {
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

// Calls run with the joined last stage and post-pass (see joinsPostPass) of
// the plan: over two-level tables where the post-pass reads them.
template <class Rules, class Run>
FPS_INLINE void withJoinedPostPass(const Pow2RealPlan* plan, Run&& run) {
    using V = typename Rules::Vec;
    if constexpr (V::width == 8)
        if (splitPostPassTwoLevel<Rules>(plan->order)) {
            run(FwdPostPassLast<V, true>{plan->fwdRealTwiddles});
            return;
        }
    run(FwdPostPassLast<V>{plan->fwdRealTwiddles});
}

// Whether the inverse of real order m runs the pre-pass into split blocks
// and the radix kernel's first pass from them (realInvPrePassSplit): the
// sixteen-lane radix kernel where the pre-pass is a sweep of its own.
template <class Rules>
constexpr bool splitPrePass(int m) {
    return Rules::Vec::width == 16 && splitPostPass<Rules>(m) && !foldsPrePass(Rules::Vec::width, m);
}

// Whether the inverse of real order m runs the pre-pass into the rows of
// the span-16 first pass (realInvPrePassRows) and the radix kernel's first
// pass from them, over a table laid out for the pre-pass's lanes
// (rowLaneTwiddles): the eight-lane radix kernel where the pre-pass is
// always a pass of its own (orders 8 to 13; the folded pre-pass reads the
// swapped pairs).  The pre-pass stores its rows as the first pass loads
// them, so neither takes pairs apart or joins them.  Out of place to an
// aligned destination the rows go to the work area and the first pass
// writes into dst, where the stages then run: the transform touches the
// work area only in its first two passes (at order 13, whose arrays no
// longer fit the first-level cache together, the inverse measured 0.95-0.96
// of its time with the rows in dst and the stages in the work area).
template <class Rules>
constexpr bool rowPrePass(int m) {
    return Rules::Vec::width == 8 && Rules::codeletOrder < m && m <= Rules::radixOrder &&
           !radixOnLargeVec<Rules>(m) && m < Rules::twoLevelFrom && !foldsPrePass(Rules::Vec::width, m) &&
           m - 1 <= kSpan16FoldMaxOrder;
}

// Whether the inverse of the plan applies its scale in the span-16 first
// pass after its pre-pass into rows (rowPrePass) instead of in the radix
// kernel's last stage: where that scale is a power of two (FLAG_SCALE_INV,
// and FLAG_SCALE_SQRT at even orders), at orders 8 to 11.  The pass's
// twiddles take the factor and its butterflies' sums take it in FMAs
// (firstPassSpan16Rows), so the last stage's two products per vector of
// outputs go; the outputs are the same, bit for bit, wherever nothing is
// subnormal.  In-process A/B (FLAG_SCALE_INV, p25): inverse order 8 0.96,
// 9 0.97-0.98, 10 0.98-1.0, 11 0.955-0.97; at order 12, whose pre-pass and
// first pass run in one loop (realInvPrePassFirstPass) short of registers,
// 1.006-1.013, at 13 1.00.
template <class Rules>
inline bool scalesInFirstPass(const Pow2RealPlan* plan) {
    std::uint32_t bits;
    std::memcpy(&bits, &plan->scale, sizeof bits);
    return rowPrePass<Rules>(plan->order) && plan->order <= 11 && plan->scaleInv != 0 && (bits & 0x7fffffu) == 0;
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
// entries are laid out for it as foldedPrePassTwiddles lays out a plain
// table of 1024 entries: the orders of splitPostPassTwoLevel.  A row below
// M/2 then loads its fine twiddles as two vectors, where the swapped pairs
// took four loads, two blends and two shuffles; a row from M/2 on takes them
// with one blend and one permute per part.  In place the bin-pair sweep
// reads them so too, with one blend and one permute per part
// (twoLevelTwiddle<V, true>; the folded gather through the work area
// measured 1.05-1.09 of the sweep's time in place).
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

// The half-length complex codelets: 16 points (scaled on the outputs), 32, 64
// and 128 points (scaled on the inputs).  The 32-point one is the four-lane
// grid with each vector's real and imaginary parts packed into one eight-lane
// vector (the same values, half the instructions).
template <class Rules, bool Inv>
FPS_INLINE void complexCodelet(int k, const float* src, float* dst, bool scaled, float scale) {
    using V4 = VecF<4>;
    using V8 = VecF<8>;
    if (k == 4) {
        if (scaled)
            complexCodeletGrid<V4, 4, Inv, CodeletScale::Outputs>(src, dst, scale);
        else
            complexCodeletGrid<V4, 4, Inv, CodeletScale::None>(src, dst, scale);
    } else if (k == 5) {
        if (scaled)
            complexCodelet32Packed<V8, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodelet32Packed<V8, Inv, CodeletScale::None>(src, dst, scale);
    } else if (k == 6 || Rules::codeletOrder < 8) {
        if (scaled)
            complexCodeletGrid<V8, 8, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodeletGrid<V8, 8, Inv, CodeletScale::None>(src, dst, scale);
    } else {
        if (scaled)
            complexCodeletGrid<V8, 16, Inv, CodeletScale::Inputs>(src, dst, scale);
        else
            complexCodeletGrid<V8, 16, Inv, CodeletScale::None>(src, dst, scale);
    }
}

// The unscaled or scaled half-length complex FFT of the plan's order, src to
// dst (src == dst allowed); work is the aligned work area (null when the plan
// records none).
template <class Rules, bool Inv>
void complexFft(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const int k = m - 1;
    if (m <= Rules::codeletOrder) {
        complexCodelet<Rules, Inv>(k, src, dst, scaled, plan->scale);
    } else if (m <= Rules::radixOrder) {
        if (radixOnLargeVec<Rules>(m))
            cfftOrder6to17<LargeVec<Rules>, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable,
                                                               work, scaled, plan->scale);
        else
            cfftOrder6to17<V, Inv, WideSchedule>(src, dst, k, plan->radixTwiddles, plan->bitrevTable, work, scaled,
                                                 plan->scale);
    } else {
        const LargeTables tables{plan->radixTwiddles, plan->levelTwiddles, plan->workBytes};
        cfftLarge<LargeVec<Rules>, Inv, WideLargeShape>(tables, src, dst, k, work, scaled, plan->scale);
    }
}

// The cache-blocked complex FFT of a large plan alone: 2^k interleaved points
// (k = the plan's order - 1) from src to dst (src == dst allowed), scaled by
// the direction's flag; work as for the compute entries.
template <class Rules, bool Inv>
void largeComplexFft(const Pow2RealPlan* plan, const float* src, float* dst, int k, unsigned char* work) {
    const LargeTables tables{plan->radixTwiddles, plan->levelTwiddles, plan->workBytes};
    const bool scaled = (Inv ? plan->scaleInv : plan->scaleFwd) != 0;
    cfftLarge<LargeVec<Rules>, Inv, WideLargeShape>(tables, src, dst, k, reinterpret_cast<float*>(alignUp64(work)),
                                                    scaled, plan->scale);
}

// The unscaled radix kernel for n = 2^k complex points (codeletOrder < k + 1
// <= sizedRadixOrder: the orders the plan runs it at, and those above where
// the size query still reports its tables; nothing for any other n): src to
// dst (src == dst allowed) over a radix twiddle layout and bit-reversal table
// built for k; work holds 8n bytes.
template <class Rules, bool Inv>
void radixComplexFft(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,
                     float* work) {
    if (n <= 0 || (n & (n - 1)) != 0) return;
    const int k = __builtin_ctz(static_cast<unsigned>(n)), m = k + 1;
    if (m <= Rules::codeletOrder || m > sizedRadixOrder<Rules>()) return;
    if (radixOnLargeVec<Rules>(m))
        cfftOrder6to17<LargeVec<Rules>, Inv, WideSchedule>(src, dst, k, layout, bitrev, work);
    else
        cfftOrder6to17<typename Rules::Vec, Inv, WideSchedule>(src, dst, k, layout, bitrev, work);
}

// The forward's real post-pass on the half-length complex FFT in dst.
template <class Rules>
void forwardPostPass(const Pow2RealPlan* plan, float* dst) {
    const int m = plan->order;
    const float a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    realFwdPostPass<typename Rules::Vec>(dst, std::int64_t(1) << (m - 1), m, plan->fwdRealTwiddles,
                                         Rules::twoLevelFrom);
}

// The recursion's tables for the forward of a plan: a radix kernel's plan
// that runs it (largeForward) holds the leaves' layout at levelTwiddles[1].
template <class Rules>
LargeTables forwardLargeTables(const Pow2RealPlan* plan) {
    const float* const leaves = largeForward<Rules>(plan->order) ? plan->levelTwiddles[1] : plan->radixTwiddles;
    return {leaves, plan->levelTwiddles, plan->workBytes};
}

// The forward of a plan that runs the cache-blocked recursion with the
// post-pass joined to its last combining stage (joinsLargePostPass;
// FwdPostPassJoined): the array makes no trip through memory for the
// post-pass alone.
template <class Rules>
void forwardLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    const LargeTables tables = forwardLargeTables<Rules>(plan);
    const FwdPostPassJoined<LargeVec<Rules>, true> joined{std::int64_t(1) << (plan->order - 1),
                                                          plan->fwdRealTwiddles};
    cfftLarge<LargeVec<Rules>, false, WideLargeShape>(tables, src, dst, plan->order - 1, work, scaled, plan->scale,
                                                      joined);
}

// Whether real order m runs its real pass in registers around its complex
// codelet (real_pass_in_registers.h): orders 6 and 7, whose codelets (the
// packed 32-point one, the 64-point grid) run on eight-lane vectors on every
// wide plan.
template <class Rules>
constexpr bool realPassInRegisters(int m) {
    return (m == 6 || m == 7) && Rules::headerOnlyOrder < m && m <= Rules::codeletOrder;
}

template <class Rules>
void forward(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    const int m = plan->order;
    const bool scaled = plan->scaleFwd != 0;
    if (m <= Rules::headerOnlyOrder) {
        realSmallForward(m, src, dst, plan->scale, scaled);
        return;
    }
    if (realPassInRegisters<Rules>(m)) {
        const float* tw = plan->fwdRealTwiddles;
        if (m == 6) {
            if (scaled)
                realForward64Packed<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realForward64Packed<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        } else {
            if (scaled)
                realForward128Grid<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realForward128Grid<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        }
        return;
    }
    if constexpr (Rules::Vec::width == 8) {
        if (largeForward<Rules>(m)) {
            // In place through a copy in the work area, as the inverse (the
            // gather reads all of it before the matrices take its start).
            if (src == dst) {
                std::memcpy(work, src, sizeof(float) * (std::size_t(1) << m));
                src = work;
            }
            forwardLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (Rules::Vec::width >= 8) {
        if (joinsPostPass<Rules>(m, scaled)) {
            withJoinedPostPass<Rules>(plan, [&](const auto& last) {
                cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(
                    src, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, false, plan->scale, last);
            });
            return;
        }
        if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) {
            cfftOrder6to17<typename Rules::Vec, false, WideSchedule, false>(
                src, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
            forwardPostPassSplit<Rules>(plan, dst);
            return;
        }
    }
    if constexpr (Rules::Vec::width == 8) {
        if (joinsLargePostPass<Rules>(m)) {
            forwardLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    complexFft<Rules, false>(plan, src, dst, work, scaled);
    forwardPostPass<Rules>(plan, dst);
}

// The forward of an input of which only the first `count` samples
// (0 <= count <= N) are read, the rest taken as zero: the values of forward on
// the zero-padded input, up to the sign of an exact zero.  The radix kernels
// read the samples where they are and skip the zero upper half where count is
// at most N/2; the other plans transform the zero-padded input in dst, in
// place.  src == dst allowed (then dst's samples from count on need not be
// zero).
template <class Rules>
void forwardZeroTail(const Pow2RealPlan* plan, const float* src, std::int64_t count, float* dst, float* work) {
    const int m = plan->order;
    const std::int64_t n = std::int64_t(1) << m;
    if (count >= n) {
        forward<Rules>(plan, src, dst, work);
        return;
    }
    if (count > 0 && m > Rules::codeletOrder && m <= Rules::radixOrder && !largeForward<Rules>(m)) {
        const bool scaled = plan->scaleFwd != 0;
        if constexpr (Rules::Vec::width >= 8) {
            if (joinsPostPass<Rules>(m, scaled)) {
                withJoinedPostPass<Rules>(plan, [&](const auto& last) {
                    cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule, false>(
                        src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, false, plan->scale,
                        last);
                });
                return;
            }
            if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) {
                cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule, false>(
                    src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
                forwardPostPassSplit<Rules>(plan, dst);
                return;
            }
        }
        if (radixOnLargeVec<Rules>(m))
            cfftOrder6to17ZeroTail<LargeVec<Rules>, false, WideSchedule>(
                src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
        else
            cfftOrder6to17ZeroTail<typename Rules::Vec, false, WideSchedule>(
                src, count, dst, m - 1, plan->radixTwiddles, plan->bitrevTable, work, scaled, plan->scale);
        forwardPostPass<Rules>(plan, dst);
        return;
    }
    // Out of place the recursion's gather reads the samples where they are
    // (count N/2: 0.78-0.80 of the time of the zero-padded copy and the
    // in-place transform at order 19, 0.79-0.82 at order 20).
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        const bool large = largeForward<Rules>(m);
        // In place, where the forward runs the recursion in place through a
        // copy in the work area (largeForward), through a copy of the
        // samples alone.
        if (count > 0 && src == dst && large) {
            std::memcpy(work, src, sizeof(float) * static_cast<std::size_t>(count));
            src = work;
        }
        if (count > 0 && src != dst && (m > Rules::radixOrder || large)) {
            const LargeTables tables = forwardLargeTables<Rules>(plan);
            const bool scaled = plan->scaleFwd != 0;
            if (Rules::Vec::width == 8 && (joinsLargePostPass<Rules>(m) || large)) {
                const FwdPostPassJoined<LargeVec<Rules>, true> joined{std::int64_t(1) << (m - 1),
                                                                      plan->fwdRealTwiddles};
                cfftLargeZeroTail<LargeVec<Rules>, false, WideLargeShape>(tables, src, count, dst, m - 1, work,
                                                                          scaled, plan->scale, joined);
                return;
            }
            cfftLargeZeroTail<LargeVec<Rules>, false, WideLargeShape>(tables, src, count, dst, m - 1, work, scaled,
                                                                      plan->scale);
            forwardPostPass<Rules>(plan, dst);
            return;
        }
    }
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    forward<Rules>(plan, dst, dst, work);
}

// The inverse with the pre-pass folded into the first pass of the radix
// kernel of K, over the plan's plain or two-level real twiddles.
template <class Rules, class K>
void inverseFolded(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    if constexpr (Rules::twoLevelFrom <= Rules::radixOrder) {
        if (plan->order >= Rules::twoLevelFrom) {
            if constexpr (K::width == 8 && std::is_same_v<K, typename Rules::Vec>) {
                if (foldedFineTable<Rules>(plan->order)) {
                    realInverseFolded<K, true, true>(plan, src, dst, work, scaled);
                    return;
                }
            }
            realInverseFolded<K, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (K::width == 8 && std::is_same_v<K, typename Rules::Vec>) {
        if (foldedPrePassTable<Rules>(plan->order)) {
            realInverseFolded<K, false, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    realInverseFolded<K>(plan, src, dst, work, scaled);
}

// The same for the cache-blocked recursion (eight lanes).
template <class Rules>
void inverseFoldedLarge(const Pow2RealPlan* plan, const float* src, float* dst, float* work, bool scaled) {
    if constexpr (Rules::twoLevelFrom <= Rules::highestOrder) {
        if (plan->order >= Rules::twoLevelFrom) {
            realInverseFoldedLarge<LargeVec<Rules>, true>(plan, src, dst, work, scaled);
            return;
        }
    }
    realInverseFoldedLarge<LargeVec<Rules>>(plan, src, dst, work, scaled);
}

// Whether real order m runs the eight-lane radix kernel's span-16 path and
// nothing else: the span-16 first pass and the static stage list, the split
// post-pass after them, the inverse from the pre-pass into rows; up to
// kSpan16PathMaxOrder (from order 12 on the forward joins its last stage to
// the post-pass, see joinsPostPass).  The AVX2 orders 8 to 11.  runPerm
// takes those orders to forwardSpan16 and inverseSpan16 (below), one entry
// per order, in place of forward and inverse: no dispatch over every order's
// paths and no frame for them, and the order a constant in the first passes,
// which forward and inverse reach through a dispatch on the order at run
// time.  (forward still runs them for the zero-tail forward's full frames.)
inline constexpr int kSpan16PathMaxOrder = 11;
template <class Rules>
constexpr bool span16Path(int m) {
    return Rules::Vec::width == 8 && splitPostPass<Rules>(m) && rowPrePass<Rules>(m) && m <= kSpan16PathMaxOrder;
}

template <class Rules>
void inverse(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    const int m = plan->order;
    const bool scaled = plan->scaleInv != 0;
    if (m <= Rules::headerOnlyOrder) {
        realSmallInverse(m, src, dst, plan->scale, scaled);
        return;
    }
    if (realPassInRegisters<Rules>(m)) {
        const float* tw = plan->invRealTwiddles;
        if (m == 6) {
            if (scaled)
                realInverse64Packed<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realInverse64Packed<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        } else {
            if (scaled)
                realInverse128Grid<VecF<8>, CodeletScale::Inputs>(src, dst, tw, plan->scale);
            else
                realInverse128Grid<VecF<8>, CodeletScale::None>(src, dst, tw, plan->scale);
        }
        return;
    }
    // Out of place, the radix kernels take the pre-pass into their first
    // pass (see foldsPrePass): the spectrum is read once and the kernel works
    // in dst.  In place, the first pass works in the work area either way,
    // and the sweep measured faster; but where the table is laid out for the
    // folded pass (sixteen lanes), that pass runs in place too.
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (src != dst && m > Rules::radixOrder && m <= kLargeFoldMaxOrder) {
            inverseFoldedLarge<Rules>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (largeInverse<Rules>(m)) {
            // In place the spectrum goes to the work area first (which the
            // radix kernel's size leaves room for; the gather reads all of it
            // before the recursion's matrices take the area's start): pair
            // in place 0.95 of the sweep and the tiled bit reversal.
            if (src == dst) {
                std::memcpy(work, src, sizeof(float) * (std::size_t(1) << m));
                src = work;
            }
            realInverseFoldedLarge<LargeVec<Rules>, true>(plan, src, dst, work, scaled, plan->levelTwiddles[1]);
            return;
        }
    }
    if ((src != dst || foldedPrePassTable<Rules>(m)) && m <= Rules::radixOrder) {
        if (radixOnLargeVec<Rules>(m)) {
            if (foldsPrePass(LargeVec<Rules>::width, m)) {
                inverseFolded<Rules, LargeVec<Rules>>(plan, src, dst, work, scaled);
                return;
            }
        } else if (foldsPrePass(V::width, m)) {
            inverseFolded<Rules, V>(plan, src, dst, work, scaled);
            return;
        }
    }
    if constexpr (V::width == 16) {
        if (splitPrePass<Rules>(m)) {
            realInvPrePassSplit<V>(src, dst, std::int64_t(1) << (m - 1), plan->invRealTwiddles);
            cfftOrder6to17FromSplit<V, true, WideSchedule>(dst, dst, m - 1, plan->radixTwiddles, plan->bitrevTable,
                                                           work, scaled, plan->scale);
            return;
        }
    }
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        if (rowPrePass<Rules>(m) && !span16Path<Rules>(m)) {
            // Orders 12 and 13 (runPerm takes the lower ones to inverseSpan16).
            // Out of place to an aligned destination the pre-pass and the
            // first pass run in one loop, the rows in a small buffer in the
            // first-level cache (realInvPrePassFirstPass): a row array in the
            // work area made a round trip through the second-level cache, and
            // at order 13 a step's sixteen half-line loads from it fell into
            // the same two first-level cache sets.  Otherwise the rows go to
            // dst, with the order as a constant (realInvPrePassRowsAt).
            const float* tw = plan->invRealTwiddles;
            const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
            if (src != dst && dstAligned && (m == 12 || m == 13)) {
                // A scale that is a power of two (FLAG_SCALE_INV) is applied
                // in the first pass (Scaled, as scalesInFirstPass does below
                // order 12), which spares the last stage its products: with
                // the tangent pre-pass (rowLaneTangent) the inverse measured
                // 0.963-0.974 at order 12 and 0.980-0.991 at 13, the scale
                // alone (invPreTw) 0.996-1.005.
                const bool first = scaled && powerOfTwoScale(plan->scale);
                if (m == 13) {
                    if (first)
                        realInvPrePassFirstPass<V, true, 12, true>(src, dst, tw, plan->scale);
                    else
                        realInvPrePassFirstPass<V, true, 12>(src, dst, tw);
                } else {
                    if (first)
                        realInvPrePassFirstPass<V, true, 11, true>(src, dst, tw, plan->scale);
                    else
                        realInvPrePassFirstPass<V, true, 11>(src, dst, tw);
                }
                // complex orders 11 and 12: blocks in pairLane order
                radixStagesAfterSpan16<V, true, WideSchedule, true, NoJoinedLast, true>(
                    dst, dst, m - 1, plan->radixTwiddles, scaled && !first, plan->scale);
                return;
            }
            realInvPrePassRowsAt<V>(src, dst, m - 1, tw);
            cfftOrder6to17FromRows<V, true, WideSchedule, SplitRowPairs>(dst, dst, m - 1, plan->radixTwiddles, work,
                                                                         scaled, plan->scale);
            return;
        }
    }
    const float a = src[0], b = src[1];
    const std::int64_t M = std::int64_t(1) << (m - 1);
    if constexpr (V::width == 8) {
        if (foldedFineTable<Rules>(m))
            realInvPrePass<V, true>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
        else
            realInvPrePass<V>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
    } else {
        realInvPrePass<V>(src, dst, M, m, plan->invRealTwiddles, Rules::twoLevelFrom);
    }
    dst[0] = a + b;
    dst[1] = a - b;
    complexFft<Rules, true>(plan, dst, dst, work, scaled);
}

// forward of span16Path's order C + 1: the same passes on the same values.
template <class Rules, int C>
[[gnu::noinline]] void forwardSpan16(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    constexpr std::int64_t M = std::int64_t(1) << C;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    float* const scratch = (src != dst && dstAligned) ? dst : work;
    constexpr bool P = pairLaneBlocks<V, WideSchedule>(C);
    using R = GroupRows<V, std::integral_constant<std::int64_t, M / 16>>;
    firstPassSpan16Rows<V, false, R, 8, std::integral_constant<int, C>, false, false, P>(
        R{src, {}}, scratch, std::integral_constant<int, C>{});
    radixStagesStatic<V, false, C, false, NoJoinedLast, P>(scratch, dst, plan->radixTwiddles, plan->scaleFwd != 0,
                                                           plan->scale);
    realFwdPostPassSplit<V, P>(dst, M, plan->fwdRealTwiddles);
}

// inverse of span16Path's order C + 1: the same passes on the same values
// (at order 8 out of place to an aligned destination the pre-pass and the
// first pass in one loop, elsewhere the rows in the work area or in dst).
template <class Rules, int C, bool S>
FPS_INLINE void inverseSpan16Passes(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    using V = typename Rules::Vec;
    constexpr std::int64_t M = std::int64_t(1) << C;
    const bool scaled = plan->scaleInv != 0;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst) & (4 * V::width - 1)) == 0;
    constexpr bool P = pairLaneBlocks<V, WideSchedule>(C);
    if constexpr (C == 7) {
        if (src != dst && dstAligned) {
            realInvPrePassFirstPass<V, true, C, S>(src, dst, plan->invRealTwiddles, plan->scale);
            radixStagesStatic<V, true, C, true, NoJoinedLast, P>(dst, dst, plan->radixTwiddles, scaled && !S,
                                                                 plan->scale);
            return;
        }
    }
    float* const rows = (src != dst && dstAligned) ? work : dst;
    realInvPrePassRows<V>(src, rows, std::integral_constant<std::int64_t, M>{}, plan->invRealTwiddles);
    float* const scratch = (rows != dst && dstAligned) ? dst : work;
    using R = SplitRowPairs<V, std::integral_constant<std::int64_t, M / 16>>;
    firstPassSpan16Rows<V, true, R, 8, std::integral_constant<int, C>, false, S, P>(
        R{rows, {}}, scratch, std::integral_constant<int, C>{}, plan->scale);
    radixStagesStatic<V, true, C, true, NoJoinedLast, P>(scratch, dst, plan->radixTwiddles, scaled && !S,
                                                         plan->scale);
}
template <class Rules, int C>
[[gnu::noinline]] void inverseSpan16(const Pow2RealPlan* plan, const float* src, float* dst, float* work) {
    if (scalesInFirstPass<Rules>(plan))
        inverseSpan16Passes<Rules, C, true>(plan, src, dst, work);
    else
        inverseSpan16Passes<Rules, C, false>(plan, src, dst, work);
}

// The Perm transform of a plan whose checks passed.
template <class Rules, bool Inverse>
void runPerm(const Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    if constexpr (Rules::Vec::width == 8 && kRadix2Front<typename Rules::Vec, WideSchedule>) {
        if (span16Path<Rules>(plan->order)) {
            withConstantOrder<Rules::codeletOrder, kSpan16PathMaxOrder - 1>(plan->order - 1, [&](auto order) {
                if constexpr (!std::is_same_v<decltype(order), int>) {
                    if constexpr (Inverse)
                        inverseSpan16<Rules, order.value>(plan, src, dst, area);
                    else
                        forwardSpan16<Rules, order.value>(plan, src, dst, area);
                }
            });
            return;
        }
    }
    if constexpr (Inverse)
        inverse<Rules>(plan, src, dst, area);
    else
        forward<Rules>(plan, src, dst, area);
}

// The checked entry of forwardZeroTail: the Perm entries' checks, then a
// count outside 0..N is refused.
template <class Rules>
int fwdPermZeroTail(const float* src, int count, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    const int status = pow2entries::check(src, dst, plan, work, Rules::codeletOrder);
    if (status != STATUS_OK) return status;
    if (count < 0 || count > (1 << plan->order)) return STATUS_BAD_LENGTH;
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    forwardZeroTail<Rules>(plan, src, count, dst, area);
    return STATUS_OK;
}

template <class Rules>
int getSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    if (order == 30 || order > Rules::highestOrder) return STATUS_BAD_ORDER;
    sizes<Rules>(order, specBytes, initBytes, workBytes);
    return STATUS_OK;
}

// Builds the plan.  A plan whose initialisation fails carries kind 0, so no
// compute entry accepts it, even where the memory held a valid plan before.
template <class Rules>
int init(Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory, unsigned char* initBuffer) {
    if (!out) return STATUS_NULL_POINTER;
    if (static_cast<unsigned>(order) > unsigned(Rules::highestOrder)) return STATUS_BAD_ORDER;
    if (!planMemory) return STATUS_NULL_POINTER;
    auto* plan = reinterpret_cast<Pow2RealPlan*>(alignUp64(planMemory));
    zeroBytesChecked(plan, POW2_PLAN_HEADER_BYTES);
    plan->order = order;
    plan->hint = hint;
    if (!pow2SetScaling(plan, order, flag)) return STATUS_BAD_FLAG;
    if (order >= kSineFromOrder && !initBuffer) return STATUS_NULL_POINTER;
    if (order <= Rules::headerOnlyOrder)
        plan->workBytes = 0;
    else
        buildTables<Rules>(plan, initBuffer);
    plan->kind = KIND_POW2_PLAN;
    *out = plan;
    return STATUS_OK;
}

}  // namespace widepow2

// The variant's size query, initialiser and six entries, over its rules.
#define FPS_DEFINE_WIDE_POW2_ENTRIES(Rules)                                                                  \
    int pow2GetSize(int order, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {         \
        return widepow2::getSize<Rules>(order, flag, hint, specBytes, initBytes, workBytes);                 \
    }                                                                                                        \
    int pow2Init(::fps::Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory,        \
                 unsigned char* initBuffer) {                                                                \
        return widepow2::init<Rules>(out, order, flag, hint, planMemory, initBuffer);                        \
    }                                                                                                        \
    template <bool Inverse>                                                                                  \
    void runWidePerm(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {   \
        widepow2::runPerm<Rules, Inverse>(plan, src, dst, work);                                             \
    }                                                                                                        \
    void cfftFwdRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, false>(src, dst, n, layout, bitrev, work);                          \
    }                                                                                                        \
    void cfftInvRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, true>(src, dst, n, layout, bitrev, work);                           \
    }                                                                                                        \
    void cfftFwdLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, false>(plan, src, dst, k, work);                                    \
    }                                                                                                        \
    void cfftInvLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, true>(plan, src, dst, k, work);                                     \
    }                                                                                                        \
    int pow2FwdPermZeroTail(const float* src, int count, float* dst, const ::fps::Pow2RealPlan* plan,         \
                            unsigned char* work) {                                                           \
        return widepow2::fwdPermZeroTail<Rules>(src, count, dst, plan, work);                                \
    }                                                                                                        \
    FPS_DEFINE_POW2_ENTRIES(runWidePerm, Rules::codeletOrder)

}  // namespace FPS_VARIANT
}  // namespace fps
