// The power-of-two plan of a wide variant: the stages its Perm transforms run
// (runPerm, forward, inverse), by name, for tests and debugging.  describe
// asks the predicates those functions ask, in their order; out of place it
// takes a destination aligned to the vector width.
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
    const int k = m - 1;
    if (m <= Rules::codeletOrder) {
        out.push_back(k == 4                               ? "complex 16-point codelet (complexCodeletGrid, 4 lanes)"
                      : k == 5                             ? "complex 32-point codelet, packed (complexCodelet32Packed)"
                      : (k == 6 || Rules::codeletOrder < 8) ? "complex codelet (complexCodeletGrid, 8 x 8)"
                                                           : "complex codelet (complexCodeletGrid, 8 x 16)");
    } else if (m <= Rules::radixOrder) {
        if (radixOnLargeVec<Rules>(m))
            describeRadixKernel<LargeVec<Rules>, WideSchedule>(k, false, out);
        else
            describeRadixKernel<typename Rules::Vec, WideSchedule>(k, false, out);
    } else {
        describeRecursion<LargeVec<Rules>>(k, "", out);
    }
}

template <class Rules>
Pow2Stages describeForward(int m, bool scaled, bool inPlace) {
    using V = typename Rules::Vec;
    Pow2Stages out;
    const int k = m - 1;
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        if (span16Path<Rules>(m)) {
            out.push_back(std::string("span-16 first pass from the samples, the order a constant "
                                      "(forwardSpan16: firstPassSpan16Rows, 8 lanes") +
                          (pairLaneBlocks<V, WideSchedule>(k) ? ", blocks in pairLane order)" : ")"));
            out.push_back("stages " + radixStageNames<V, WideSchedule>(k) + " (radixStagesStatic)");
            out.push_back("post-pass on the split blocks (realFwdPostPassSplit)");
            return out;
        }
    }
    if (m <= Rules::headerOnlyOrder) {
        out.push_back("real codelet (realSmallForward)");
        return out;
    }
    if (realPassInRegisters<Rules>(m)) {
        out.push_back(m == 6 ? "real 64-point transform, post-pass in registers (realForward64Packed)"
                             : "real 128-point transform, post-pass in registers (realForward128Grid)");
        return out;
    }
    if constexpr (V::width == 8) {
        if (largeForward<Rules>(m)) {
            if (inPlace) out.push_back("copy of the samples to the work area");
            describeRecursion<LargeVec<Rules>>(k, ", post-pass joined to the last combining stage: FwdPostPassJoined",
                                               out);
            return out;
        }
    }
    if constexpr (V::width >= 8) {
        if (joinsPostPass<Rules>(m, scaled)) {
            describeRadixKernel<V, WideSchedule>(k, true, out);
            if (V::width == 8 && splitPostPassTwoLevel<Rules>(m)) out.back() += ", two-level tables";
            return out;
        }
        if (splitPostPass<Rules>(m) || splitPostPassTwoLevel<Rules>(m)) {
            describeRadixKernel<V, WideSchedule>(k, false, out);
            if (splitPostPassTwoLevel<Rules>(m))
                out.push_back("post-pass on the split blocks, two-level tables (realFwdPostPassSplitTwoLevel)");
            else if (kRadix2Front<V, WideSchedule> && pairLaneBlocks<V, WideSchedule>(k))
                out.push_back(fwdTangentOrder(V::width, m)
                                  ? "post-pass on the split blocks in pairLane order, tangent form (realFwdPostPassSplit)"
                                  : "post-pass on the split blocks in pairLane order (realFwdPostPassSplit)");
            else
                out.push_back("post-pass on the split blocks (realFwdPostPassSplit)");
            return out;
        }
    }
    if constexpr (V::width == 8) {
        if (joinsLargePostPass<Rules>(m)) {
            describeRecursion<LargeVec<Rules>>(k, ", post-pass joined to the last combining stage: FwdPostPassJoined",
                                               out);
            return out;
        }
    }
    describeComplexFft<Rules>(m, out);
    out.push_back(m >= Rules::twoLevelFrom ? "post-pass over bin pairs, two-level tables (realFwdPostPass)"
                                           : "post-pass over bin pairs (realFwdPostPass)");
    return out;
}

template <class Rules>
Pow2Stages describeInverse(int m, bool scaled, bool scaleIsPowerOfTwo, bool inPlace) {
    using V = typename Rules::Vec;
    Pow2Stages out;
    const int k = m - 1;
    const bool dstAligned = true;
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        if (span16Path<Rules>(m)) {
            // inverseSpan16 (scalesInFirstPass: a power-of-two scale in the first pass)
            const bool first = rowPrePass<Rules>(m) && m <= 11 && scaled && scaleIsPowerOfTwo;
            const std::string stages = "stages " + radixStageNames<V, WideSchedule>(k) + " (radixStagesStatic)";
            if (k == 7 && !inPlace && dstAligned) {
                out.push_back(std::string("pre-pass joined to the span-16 first pass (realInvPrePassFirstPass") +
                              (first ? ", scaled)" : ")"));
                out.push_back(stages);
                return out;
            }
            out.push_back("pre-pass into the first pass's rows (realInvPrePassRows)");
            out.push_back(std::string("span-16 first pass from the rows, the order a constant (firstPassSpan16Rows") +
                          (first ? ", scaled)" : ")"));
            out.push_back(stages);
            return out;
        }
    }
    if (m <= Rules::headerOnlyOrder) {
        out.push_back("real codelet (realSmallInverse)");
        return out;
    }
    if (realPassInRegisters<Rules>(m)) {
        out.push_back(m == 6 ? "real 64-point transform, pre-pass in registers (realInverse64Packed)"
                             : "real 128-point transform, pre-pass in registers (realInverse128Grid)");
        return out;
    }
    const std::string foldedStages = radixStageNames<V, WideSchedule>(k);
    if constexpr (kRadix2Front<LargeVec<Rules>, WideSchedule>) {
        if (foldsLargeInverse<Rules>(m, inPlace)) {
            describeRecursion<LargeVec<Rules>>(
                k, m >= Rules::twoLevelFrom ? ", pre-pass folded into its gather, two-level tables: realInverseFoldedLarge"
                                            : ", pre-pass folded into its gather: realInverseFoldedLarge",
                out);
            return out;
        }
        if (largeInverse<Rules>(m)) {
            if (inPlace) out.push_back("copy of the spectrum to the work area");
            describeRecursion<LargeVec<Rules>>(
                k, ", pre-pass folded into its gather, two-level tables: realInverseFoldedLarge", out);
            return out;
        }
    }
    if (foldsRadixInverse<Rules>(m, inPlace)) {
        const int width = radixOnLargeVec<Rules>(m) ? LargeVec<Rules>::width : V::width;
        std::string tables = m >= Rules::twoLevelFrom && m <= Rules::radixOrder ? ", two-level tables" : "";
        if (width == 8 && !radixOnLargeVec<Rules>(m) &&
            (foldedFineTable<Rules>(m) || foldedPrePassTable<Rules>(m)))
            tables += ", table laid out for it";
        out.push_back("radix kernel with the pre-pass folded into its first pass (realInverseFolded, " +
                      std::to_string(width) + " lanes" + tables + ")");
        out.push_back("stages " +
                      (radixOnLargeVec<Rules>(m) ? radixStageNames<LargeVec<Rules>, WideSchedule>(k) : foldedStages));
        return out;
    }
    if constexpr (V::width == 16) {
        if (splitPrePass<Rules>(m)) {
            out.push_back("pre-pass into split blocks (realInvPrePassSplit)");
            out.push_back("gather 16-point DFTs from the split blocks (cfftOrder6to17FromSplit)");
            out.push_back("stages " + foldedStages + " (radixStages)");
            return out;
        }
    }
    if constexpr (V::width == 8 && kRadix2Front<V, WideSchedule>) {
        if (rowPrePass<Rules>(m) && !span16Path<Rules>(m)) {
            if (prePassJoinsFirstPass(m, inPlace, dstAligned)) {
                const bool first = scaled && scaleIsPowerOfTwo;
                out.push_back(std::string("pre-pass joined to the span-16 first pass, tangent form "
                                          "(realInvPrePassFirstPass") +
                              (first ? ", scaled)" : ")"));
                out.push_back("stages " + foldedStages + " (radixStagesAfterSpan16, blocks in pairLane order)");
                return out;
            }
            out.push_back("pre-pass into the first pass's rows (realInvPrePassRowsAt)");
            out.push_back("span-16 first pass from the rows (cfftOrder6to17FromRows)");
            out.push_back("stages " + foldedStages + " (radixStagesAfterSpan16)");
            return out;
        }
    }
    if (V::width == 8 && foldedFineTable<Rules>(m))
        out.push_back("pre-pass over bin pairs, fine table laid out for the folded pass (realInvPrePass)");
    else
        out.push_back(m >= Rules::twoLevelFrom ? "pre-pass over bin pairs, two-level tables (realInvPrePass)"
                                               : "pre-pass over bin pairs (realInvPrePass)");
    describeComplexFft<Rules>(m, out);
    return out;
}

// The stages of the Perm transform of real order m with the scaling `flag`,
// one per line.
template <class Rules>
std::string describe(int m, int flag, bool inverse, bool inPlace) {
    if (m < 0 || m > Rules::highestOrder || !isScaleFlag(flag)) return {};
    const bool scaled = inverse ? (flag == FLAG_SCALE_INV || flag == FLAG_SCALE_SQRT)
                                : (flag == FLAG_SCALE_FWD || flag == FLAG_SCALE_SQRT);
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
