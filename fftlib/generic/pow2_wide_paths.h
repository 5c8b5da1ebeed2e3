// The power-of-two plan of a wide variant: which path each transform takes,
// chosen in one place.  forwardPath and inversePath are functions of the
// variant's rules, the order, the direction's scaling and the placement;
// the transforms (forward, forwardZeroTail, inverse) switch on their value,
// and describe (pow2_wide_describe.h) lists the stages of the same value, so
// the map of the paths and the code that runs them cannot differ.  The
// order predicates they ask, and the thresholds behind them, are in
// pow2_wide_plan.h and the variants' rules.
#pragma once
#include <cstdint>
#include <type_traits>

#include "generic/pow2_wide_plan.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// Whether real order m runs its real pass in registers around its complex
// codelet (real_pass_in_registers.h): orders 6 and 7, whose codelets (the
// packed 32-point one, the 64-point grid) run on eight-lane vectors on every
// wide plan.
template <class Rules>
constexpr bool realPassInRegisters(int m) {
    return (m == 6 || m == 7) && Rules::headerOnlyOrder < m && m <= Rules::codeletOrder;
}

// Whether real order m runs the eight-lane radix kernel's span-16 path and
// nothing else: the span-16 first pass and the static stage list, the split
// post-pass after them, the inverse from the pre-pass into rows; up to
// kSpan16PathMaxOrder (from order 12 on the forward joins its last stage to
// the post-pass, see joinsPostPass).  The AVX2 orders 8 to 11.  The
// transforms take those orders to forwardSpan16 and inverseSpan16, one entry
// per order: the order a constant in the first passes, where the general
// kernel reaches them through a dispatch on the order at run time.
inline constexpr int kSpan16PathMaxOrder = 11;
template <class Rules>
constexpr bool span16Path(int m) {
    return Rules::Vec::width == 8 && splitPostPass<Rules>(m) && rowPrePass<Rules>(m) && m <= kSpan16PathMaxOrder;
}

// Among the rowPrePass orders, whether the inverse runs the pre-pass and the
// span-16 first pass as one loop, the rows in a small buffer in the
// first-level cache (realInvPrePassFirstPass): out of place to an aligned
// destination (the pass writes its blocks there), at order 8 (span16Path)
// and at orders 12 and 13 (complex orders 11 and 12).  Elsewhere the rows
// go to the work area or to dst.
constexpr bool prePassJoinsFirstPass(int m, bool inPlace, bool dstAligned) {
    return !inPlace && dstAligned && (m == 8 || m > kSpan16PathMaxOrder);
}

// The half-length complex FFT a plan of real order m runs (complexFft).
enum class ComplexPath : std::uint8_t {
    Grid16,          // 16 points: the four-lane grid, scaled on its outputs
    Packed32,        // 32 points: the four-lane grid packed into eight-lane vectors
    Grid64,          // 64 points: the eight-lane 8 x 8 grid, scaled on its inputs
    Grid128,         // 128 points: the eight-lane 8 x 16 grid, scaled on its inputs
    Radix,           // the radix kernel on Vec over its twiddle layout
    RadixOnLargeVec, // the radix kernel on LargeVec (radixOnLargeVec), over that grouping's layout
    Recursion,       // the cache-blocked recursion on LargeVec (above radixOrder)
};

template <class Rules>
constexpr ComplexPath complexPath(int m) {
    const int k = m - 1;
    if (m <= Rules::codeletOrder) {
        if (k == 4) return ComplexPath::Grid16;
        if (k == 5) return ComplexPath::Packed32;
        return k == 6 || Rules::codeletOrder < 8 ? ComplexPath::Grid64 : ComplexPath::Grid128;
    }
    if (m <= Rules::radixOrder) return radixOnLargeVec<Rules>(m) ? ComplexPath::RadixOnLargeVec : ComplexPath::Radix;
    return ComplexPath::Recursion;
}

// The forward of real order m.
enum class ForwardPath : std::uint8_t {
    RealCodelet,          // the whole transform one real codelet (orders up to headerOnlyOrder)
    RealInRegisters64,    // 64 points: the post-pass in registers around the packed 32-point codelet
    RealInRegisters128,   // 128 points: the post-pass in registers around the 64-point grid
    Span16,               // span-16 first pass with the order a constant, static stages, split post-pass
    RecursionBesideRadix, // the recursion over tables held beside the radix kernel's, post-pass joined
    RadixJoinedLast,      // the radix kernel, its last stage and the post-pass one sweep (joinsPostPass)
    RadixSplitPostPass,   // the radix kernel leaving split blocks, the post-pass on them (splitPostPassForm)
    RecursionJoined,      // the recursion, the post-pass joined to its last combining stage
    ComplexThenPostPass,  // the complex FFT of complexPath, then the post-pass over bin pairs
};

// scaled: the plan scales the forward (the joined last stage would apply it).
template <class Rules>
constexpr ForwardPath forwardPath(int m, bool scaled) {
    static_assert(Rules::Vec::width >= 8, "the wide plans run on eight or sixteen lanes");
    if (m <= Rules::headerOnlyOrder) return ForwardPath::RealCodelet;
    if (realPassInRegisters<Rules>(m)) return m == 6 ? ForwardPath::RealInRegisters64 : ForwardPath::RealInRegisters128;
    if (span16Path<Rules>(m)) return ForwardPath::Span16;
    if (Rules::Vec::width == 8 && largeForward<Rules>(m)) return ForwardPath::RecursionBesideRadix;
    if (joinsPostPass<Rules>(m, scaled)) return ForwardPath::RadixJoinedLast;
    if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) return ForwardPath::RadixSplitPostPass;
    if (joinsLargePostPass<Rules>(m)) return ForwardPath::RecursionJoined;
    return ForwardPath::ComplexThenPostPass;
}

// The post-pass on the split blocks of RadixSplitPostPass
// (forwardPostPassSplit).
enum class SplitPostPass : std::uint8_t {
    Plain,             // blocks in natural order (realFwdPostPassSplit)
    PairLanes,         // blocks in pairLane order (realFwdPostPassSplit)
    PairLanesTangent,  // the same over twiddles in tangent form (fwdTangentOrder)
    TwoLevel,          // over two-level tables (realFwdPostPassSplitTwoLevel)
};

template <class Rules>
constexpr SplitPostPass splitPostPassForm(int m) {
    using V = typename Rules::Vec;
    if (splitPostPassTwoLevel<Rules>(m)) return SplitPostPass::TwoLevel;
    if constexpr (kRadix2Front<V, WideSchedule>)
        if (pairLaneBlocks<V, WideSchedule>(m - 1))
            return fwdTangentOrder(V::width, m) ? SplitPostPass::PairLanesTangent : SplitPostPass::PairLanes;
    return SplitPostPass::Plain;
}

// The inverse of real order m.
enum class InversePath : std::uint8_t {
    RealCodelet,           // the whole transform one real codelet (orders up to headerOnlyOrder)
    RealInRegisters64,     // 64 points: the pre-pass in registers around the packed 32-point codelet
    RealInRegisters128,    // 128 points: the pre-pass in registers around the 64-point grid
    Span16,                // pre-pass into rows (or joined, prePassJoinsFirstPass), span-16 first pass, static stages
    RecursionFolded,       // the recursion, the pre-pass folded into its span-16 gather (foldsLargeInverse)
    RecursionBesideRadix,  // the same over tables held beside the radix kernel's (largeInverse)
    RadixFolded,           // the radix kernel on Vec, the pre-pass folded into its first pass (foldsRadixInverse)
    RadixFoldedOnLargeVec, // the same on LargeVec (radixOnLargeVec)
    RadixFromSplit,        // pre-pass into split blocks, the radix kernel's first pass from them (splitPrePass)
    PrePassJoinsFirstPass, // pre-pass and span-16 first pass in one loop, then the radix stages (rowPrePass)
    RadixFromRows,         // pre-pass into rows, the radix kernel's span-16 first pass from them (rowPrePass)
    PrePassThenComplex,    // the pre-pass over bin pairs, then the complex FFT of complexPath
};

// dstAligned: dst is aligned to four vectors' width (the joined pre-pass
// writes its blocks there).
template <class Rules>
constexpr InversePath inversePath(int m, bool inPlace, bool dstAligned) {
    using V = typename Rules::Vec;
    if (m <= Rules::headerOnlyOrder) return InversePath::RealCodelet;
    if (realPassInRegisters<Rules>(m)) return m == 6 ? InversePath::RealInRegisters64 : InversePath::RealInRegisters128;
    if (span16Path<Rules>(m)) return InversePath::Span16;
    // Out of place, the kernels take the pre-pass into their first pass (see
    // foldsPrePass): the spectrum is read once and the kernel works in dst.
    // In place, the first pass works in the work area either way, and the
    // sweep measured faster; but where the table is laid out for the folded
    // pass, that pass runs in place too.
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (foldsLargeInverse<Rules>(m, inPlace)) return InversePath::RecursionFolded;
        if (largeInverse<Rules>(m)) return InversePath::RecursionBesideRadix;
    }
    if (foldsRadixInverse<Rules>(m, inPlace))
        return radixOnLargeVec<Rules>(m) ? InversePath::RadixFoldedOnLargeVec : InversePath::RadixFolded;
    if (V::width == 16 && splitPrePass<Rules>(m)) return InversePath::RadixFromSplit;
    if (V::width == 8 && rowPrePass<Rules>(m))
        return prePassJoinsFirstPass(m, inPlace, dstAligned) ? InversePath::PrePassJoinsFirstPass
                                                             : InversePath::RadixFromRows;
    return InversePath::PrePassThenComplex;
}

// The real twiddles the folded inverse of the radix kernel on K reads
// (inverseFolded): plain or two-level, laid out for the folded pass
// (foldedPrePassTable, foldedFineTable; the eight-lane kernel on Vec) or in
// swapped pairs.
enum class FoldedTables : std::uint8_t {
    Plain,            // plain table in swapped pairs (sixteen lanes: laid out for it)
    PlainLaidOut,     // plain table laid out for the folded pass
    TwoLevel,         // two-level tables in swapped pairs
    TwoLevelLaidOut,  // two-level tables, the fine entries laid out for the folded pass
};

template <class Rules, class K>
constexpr FoldedTables foldedTables(int m) {
    constexpr bool own = K::width == 8 && std::is_same_v<K, typename Rules::Vec>;
    if (Rules::twoLevelFrom <= Rules::radixOrder && m >= Rules::twoLevelFrom)
        return own && foldedFineTable<Rules>(m) ? FoldedTables::TwoLevelLaidOut : FoldedTables::TwoLevel;
    return own && foldedPrePassTable<Rules>(m) ? FoldedTables::PlainLaidOut : FoldedTables::Plain;
}

// Whether the inverse of a plan on `path` applies its scale in the span-16
// first pass after the pre-pass into rows instead of in the radix kernel's
// last stage: where that scale is a power of two (FLAG_SCALE_INV, and
// FLAG_SCALE_SQRT at even orders).  The pass's twiddles take the factor and
// its butterflies' sums take it in FMAs (firstPassSpan16Rows), so the last
// stage's two products per vector of outputs go; the outputs are the same,
// bit for bit, wherever nothing is subnormal.
// Measured (bench_ab): bench/results/wide_plan.md, scalesInFirstPass.
constexpr bool scalesInFirstPass(InversePath path, bool scaled, bool powerOfTwo) {
    return scaled && powerOfTwo && (path == InversePath::Span16 || path == InversePath::PrePassJoinsFirstPass);
}

}  // namespace widepow2
}  // namespace FPS_VARIANT
}  // namespace fps
