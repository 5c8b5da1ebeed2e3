// The power-of-two plan of a wide variant: the stages its Perm transforms run
// (forward, inverse), by name, for tests and debugging.  describe lists the
// stages of the paths those transforms switch on (forwardPath, inversePath,
// and the choices within a path, pow2_wide_paths.h); out of place it takes a
// destination aligned to the vector width.
#pragma once
#include <string>

#include "generic/pow2_describe.h"
#include "generic/pow2_wide_entries.h"

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// The half-length complex FFT of complexFft.
template <class Rules>
void describeComplexFft(int m, Pow2Stages& out) {
    // A real transform of 2^m samples runs on a complex FFT of half that length, so the complex
    // order is one lower: m = 7 means 128 samples and k = 6, a 64-point complex FFT.
    const int k = m - 1;
    // The path comes from complexPath, the same function complexFft dispatches on, so the text
    // follows the transform. There is no default case: a new path without a case here would add no
    // stage at all, whereas complexFft would send it to its codelet branch.
    switch (complexPath<Rules>(m)) {
    // The codelet texts repeat the template arguments in complexCodelet, where vector width times
    // the second argument gives the points: 4 x 4 = 16, 8 x 8 = 64, 8 x 16 = 128. A change of grid
    // there has to be copied here by hand.
    case ComplexPath::Grid16:
        out.push_back("complex 16-point codelet (complexCodeletGrid, 4 lanes)");
        return;
    case ComplexPath::Packed32:
        out.push_back("complex 32-point codelet, packed (complexCodelet32Packed)");
        return;
    case ComplexPath::Grid64:
        out.push_back("complex codelet (complexCodeletGrid, 8 x 8)");
        return;
    case ComplexPath::Grid128:
        out.push_back("complex codelet (complexCodeletGrid, 8 x 16)");
        return;
    case ComplexPath::Radix:
        describeRadixKernel<typename Rules::Vec, WideSchedule>(k, false, out);
        return;
    // Same kernel and schedule as Radix, but described with the lanes of LargeVec, because
    // complexFft instantiates cfftOrder6to17 on that type here.
    case ComplexPath::RadixOnLargeVec:
        describeRadixKernel<LargeVec<Rules>, WideSchedule>(k, false, out);
        return;
    case ComplexPath::Recursion:
        // The suffix is empty because nothing is joined to this recursion; the real pass is a
        // separate stage that the caller lists before or after it.
        describeRecursion<LargeVec<Rules>>(k, "", out);
        return;
    }
}

// Switches on forwardPath with the same arguments as forward and lists each path's stages in the
// order they run. A change to the passes of a forward path needs the same change here, as the
// compiler does not tie the texts to the kernels. inPlace does not influence the path; it adds the
// copy that one path makes.
template <class Rules>
Pow2Stages describeForward(int m, bool scaled, bool inPlace) {
    using V = typename Rules::Vec;
    Pow2Stages out;
    const int k = m - 1;
    const char* const joinedLarge = ", post-pass joined to the last combining stage: FwdPostPassJoined";
    // The scaling is part of the choice, so one order may list different stages under different
    // flags: RadixJoinedLast, for example, is an unscaled path, since forwardJoinedLast passes no
    // scaling to the kernel.
    switch (forwardPath<Rules>(m, scaled)) {
    case ForwardPath::RealCodelet:
        out.push_back("real codelet (realSmallForward)");
        break;
    case ForwardPath::RealInRegisters64:
        out.push_back("real 64-point transform, post-pass in registers (realForward64Packed)");
        break;
    case ForwardPath::RealInRegisters128:
        out.push_back("real 128-point transform, post-pass in registers (realForward128Grid)");
        break;
    // Three entries for the three calls of forwardSpan16. The lane count is fixed text because
    // forwardSpan16Path compiles its body for eight-lane vectors alone, and pairLaneBlocks(k) is
    // the test that sets P there.
    case ForwardPath::Span16:
        out.push_back(std::string("span-16 first pass from the samples, the order a constant "
                                  "(forwardSpan16: firstPassSpan16Rows, 8 lanes") +
                      (pairLaneBlocks<V, WideSchedule>(k) ? ", blocks in pairLane order)" : ")"));
        out.push_back("stages " + radixStageNames<V, WideSchedule>(k) + " (radixStagesStatic)");
        out.push_back("post-pass on the split blocks (realFwdPostPassSplit)");
        break;
    case ForwardPath::RecursionBesideRadix:
        // Matches the memcpy in forwardBesideRadix, which runs when src == dst: the samples move
        // to the work area first and the recursion reads them from there.
        if (inPlace) out.push_back("copy of the samples to the work area");
        describeRecursion<LargeVec<Rules>>(k, joinedLarge, out);
        break;
    case ForwardPath::RadixJoinedLast:
        describeRadixKernel<V, WideSchedule>(k, true, out);
        // The suffix is appended to the entry that describeRadixKernel pushed last, so this line
        // has to follow that call directly; out.back() on an empty list would be undefined.
        if (splitPostPassTwoLevel<Rules>(m)) out.back() += ", two-level tables";
        break;
    case ForwardPath::RadixSplitPostPass:
        describeRadixKernel<V, WideSchedule>(k, false, out);
        // The same selector as in forwardPostPassSplit, so the order alone decides the form of the
        // post-pass, not the scaling or inPlace.
        switch (splitPostPassForm<Rules>(m)) {
        case SplitPostPass::TwoLevel:
            out.push_back("post-pass on the split blocks, two-level tables (realFwdPostPassSplitTwoLevel)");
            break;
        case SplitPostPass::PairLanesTangent:
            out.push_back("post-pass on the split blocks in pairLane order, tangent form (realFwdPostPassSplit)");
            break;
        case SplitPostPass::PairLanes:
            out.push_back("post-pass on the split blocks in pairLane order (realFwdPostPassSplit)");
            break;
        case SplitPostPass::Plain:
            out.push_back("post-pass on the split blocks (realFwdPostPassSplit)");
            break;
        }
        break;
    case ForwardPath::RecursionJoined:
        // No copy is listed even in place, as forward hands src and dst straight to forwardLarge
        // on this path.
        describeRecursion<LargeVec<Rules>>(k, joinedLarge, out);
        break;
    case ForwardPath::ComplexThenPostPass:
        describeComplexFft<Rules>(m, out);
        // forwardPostPass gives realFwdPostPass the same threshold, so the text changes at the
        // order where the table form does: at twoLevelFrom itself the tables are already
        // two-level.
        out.push_back(m >= Rules::twoLevelFrom ? "post-pass over bin pairs, two-level tables (realFwdPostPass)"
                                               : "post-pass over bin pairs (realFwdPostPass)");
        break;
    }
    return out;
}

// The counterpart of describeForward, with two more inputs to the choice. inPlace helps select the
// path itself here, and scaleIsPowerOfTwo, together with scaled and the path, decides whether the
// first pass is reported as applying the scale.
template <class Rules>
Pow2Stages describeInverse(int m, bool scaled, bool scaleIsPowerOfTwo, bool inPlace) {
    using V = typename Rules::Vec;
    Pow2Stages out;
    const int k = m - 1;
    // Both inversePath and prePassJoinsFirstPass take the alignment; one shared constant keeps the
    // two answers consistent with each other.
    const bool dstAligned = true;
    const InversePath path = inversePath<Rules>(m, inPlace, dstAligned);
    // Holds the closing parenthesis as well, so each text it is appended to must leave its own
    // parenthesis open: "(realInvPrePassFirstPass" becomes "(realInvPrePassFirstPass, scaled)" or
    // "(realInvPrePassFirstPass)".
    const char* const scaledFirst = scalesInFirstPass(path, scaled, scaleIsPowerOfTwo) ? ", scaled)" : ")";
    // Named for the lanes of Vec. The folded path on LargeVec must not use this string and builds
    // its own below.
    const std::string stages = radixStageNames<V, WideSchedule>(k);
    switch (path) {
    case InversePath::RealCodelet:
        out.push_back("real codelet (realSmallInverse)");
        break;
    case InversePath::RealInRegisters64:
        out.push_back("real 64-point transform, pre-pass in registers (realInverse64Packed)");
        break;
    case InversePath::RealInRegisters128:
        out.push_back("real 128-point transform, pre-pass in registers (realInverse128Grid)");
        break;
    case InversePath::Span16:
        // One path, two forms: joined, the pre-pass and the first pass are a single entry;
        // otherwise the pre-pass writes rows that the first pass then reads, and the scale is
        // reported on the first pass.
        if (prePassJoinsFirstPass(m, inPlace, dstAligned)) {
            out.push_back(std::string("pre-pass joined to the span-16 first pass (realInvPrePassFirstPass") +
                          scaledFirst);
        } else {
            out.push_back("pre-pass into the first pass's rows (realInvPrePassRows)");
            out.push_back(std::string("span-16 first pass from the rows, the order a constant (firstPassSpan16Rows") +
                          scaledFirst);
        }
        out.push_back("stages " + stages + " (radixStagesStatic)");
        break;
    case InversePath::RecursionFolded:
        describeRecursion<LargeVec<Rules>>(
            k, m >= Rules::twoLevelFrom ? ", pre-pass folded into its gather, two-level tables: realInverseFoldedLarge"
                                        : ", pre-pass folded into its gather: realInverseFoldedLarge",
            out);
        break;
    case InversePath::RecursionBesideRadix:
        if (inPlace) out.push_back("copy of the spectrum to the work area");
        describeRecursion<LargeVec<Rules>>(
            k, ", pre-pass folded into its gather, two-level tables: realInverseFoldedLarge", out);
        break;
    case InversePath::RadixFolded:
    // Both folded paths share this block and differ in the vector type, which has to be the same
    // in the table query, the lane count and the stage names.
    case InversePath::RadixFoldedOnLargeVec: {
        const bool onLarge = path == InversePath::RadixFoldedOnLargeVec;
        const FoldedTables tables =
            onLarge ? foldedTables<Rules, LargeVec<Rules>>(m) : foldedTables<Rules, V>(m);
        // The four table kinds are split into two independent properties, each with its own
        // suffix. TwoLevelLaidOut on eight lanes, for example, gives "(realInverseFolded, 8 lanes,
        // two-level tables, table laid out for it)".
        const bool twoLevel = tables == FoldedTables::TwoLevel || tables == FoldedTables::TwoLevelLaidOut;
        const bool laidOut = tables == FoldedTables::PlainLaidOut || tables == FoldedTables::TwoLevelLaidOut;
        out.push_back("radix kernel with the pre-pass folded into its first pass (realInverseFolded, " +
                      std::to_string(onLarge ? LargeVec<Rules>::width : V::width) + " lanes" +
                      (twoLevel ? ", two-level tables" : "") + (laidOut ? ", table laid out for it" : "") + ")");
        out.push_back("stages " + (onLarge ? radixStageNames<LargeVec<Rules>, WideSchedule>(k) : stages));
        break;
    }
    case InversePath::RadixFromSplit:
        out.push_back("pre-pass into split blocks (realInvPrePassSplit)");
        out.push_back("gather 16-point DFTs from the split blocks (cfftOrder6to17FromSplit)");
        out.push_back("stages " + stages + " (radixStages)");
        break;
    case InversePath::PrePassJoinsFirstPass:
        out.push_back(std::string("pre-pass joined to the span-16 first pass, tangent form (realInvPrePassFirstPass") +
                      scaledFirst);
        out.push_back("stages " + stages + " (radixStagesAfterSpan16, blocks in pairLane order)");
        break;
    case InversePath::RadixFromRows:
        out.push_back("pre-pass into the first pass's rows (realInvPrePassRowsAt)");
        out.push_back("span-16 first pass from the rows (cfftOrder6to17FromRows)");
        out.push_back("stages " + stages + " (radixStagesAfterSpan16)");
        break;
    case InversePath::PrePassThenComplex:
        // The fine-table test comes first, so an order at or above twoLevelFrom that has such a
        // table is reported by its layout and not as two-level.
        if (V::width == 8 && foldedFineTable<Rules>(m))
            out.push_back("pre-pass over bin pairs, fine table laid out for the folded pass (realInvPrePass)");
        else
            out.push_back(m >= Rules::twoLevelFrom ? "pre-pass over bin pairs, two-level tables (realInvPrePass)"
                                                   : "pre-pass over bin pairs (realInvPrePass)");
        // The mirror of ComplexThenPostPass: the real pass comes before the complex FFT here, and
        // after it in the forward.
        describeComplexFft<Rules>(m, out);
        break;
    }
    return out;
}

// The stages of the Perm transform of real order m with the scaling `flag`,
// one per line.
template <class Rules>
std::string describe(int m, int flag, bool inverse, bool inPlace) {
    // Refused arguments give an empty string, not a status. The check comes first because the path
    // functions below expect an order the plan can have.
    if (m < 0 || m > Rules::highestOrder || !isScaleFlag(flag)) return {};
    // The square-root flag scales both directions, the other two one each: with FLAG_SCALE_INV the
    // inverse is scaled and the forward is not.
    const bool scaled = inverse ? (flag == FLAG_SCALE_INV || flag == FLAG_SCALE_SQRT)
                                : (flag == FLAG_SCALE_FWD || flag == FLAG_SCALE_SQRT);
    // The square-root scale is 2^(-m/2), a power of two for even m alone: m = 6 gives 1/8, while m
    // = 7 gives 1/(8 * sqrt(2)). The full scale 2^-m is a power of two at every order.
    const bool powerOfTwo = flag != FLAG_SCALE_SQRT || m % 2 == 0;
    const Pow2Stages stages =
        inverse ? describeInverse<Rules>(m, scaled, powerOfTwo, inPlace) : describeForward<Rules>(m, scaled, inPlace);
    std::string s;
    for (const std::string& stage : stages) s += stage + '\n';
    return s;
}

}  // namespace widepow2
}  // namespace FPS_VARIANT
}  // namespace fps
