// The stages a power-of-two transform runs, by name: the map of which path
// runs where, for tests and debugging (core/pow2_describe.h declares the
// entries).  Each function here asks the same predicates, in the same order,
// as the code whose choices it lists (cfftOrder6to17 for the radix kernel,
// pow2RealForward and pow2RealInverse for the SSE plan); the wide plans'
// listing switches on the paths their transforms switch on
// (pow2_wide_paths.h).  A change of a path's conditions is a change of its
// golden test (tests/cpp/test_pow2_describe.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/scale_flags.h"
#include "generic/cfft_kernels.h"
#include "generic/rfft_setup.h"

namespace fps {
namespace FPS_VARIANT {

using Pow2Stages = std::vector<std::string>;

// "radix-4 x64 radix-8 x512": the radix stages after the first pass, each
// with its span.
template <class V, class Schedule>
std::string radixStageNames(int c) {
    std::string s;
    const int first = Schedule::firstPass(c, V::width);
    Schedule::forEach(c, V::width, [&](int R, int logv) {
        if (logv <= first) return;
        if (!s.empty()) s += ' ';
        s += "radix-" + std::to_string(R) + " x" + std::to_string(std::int64_t(1) << logv);
    });
    return s;
}

// The stages of cfftOrder6to17 (V, Schedule) at complex order c, in its order
// of choices.  lastJoined: the last stage joined to the real post-pass
// (a Last other than NoJoinedLast).
template <class V, class Schedule>
void describeRadixKernel(int c, bool lastJoined, Pow2Stages& out) {
    const std::string w = std::to_string(V::width) + " lanes";
    const std::string stages = radixStageNames<V, Schedule>(c);
    const std::string last = lastJoined ? ", the last joined to the post-pass (FwdPostPassLast)" : "";
    if constexpr (kRadix2Front<V, Schedule>) {
        if (pairLaneBlocks<V, Schedule>(c) || c <= kSpan16FoldMaxOrder) {
            out.push_back("gather 8-point DFTs with the span-16 stage folded in (firstPassGatherSpan16, " + w +
                          (pairLaneBlocks<V, Schedule>(c) ? ", blocks in pairLane order)" : ")"));
            out.push_back("stages " + stages + last + " (radixStagesAfterSpan16)");
            return;
        }
        if (c >= kGatherInBlocksFromOrder) {
            out.push_back("gather 8-point DFTs block by block, each block's early stages at once "
                          "(firstPassGatherBlockStages, " + w + ")");
            out.push_back("stages " + stages + last + " (radixStages)");
            return;
        }
        if (c >= kGatherSpan16PlainFromOrder) {
            out.push_back("gather 8-point DFTs with the span-16 stage in its steps (firstPassGatherInBlocks, " + w +
                          ")");
            out.push_back("stages " + stages + last + " (radixStagesAfterGather)");
            return;
        }
    }
    const int first = Schedule::firstPass(c, V::width);
    const int L = 1 << (kRadix2Front<V, Schedule> ? first - 1 : first);
    out.push_back("gather " + std::to_string(L) + "-point DFTs (firstPassGather, " + w + ")");
    out.push_back("stages " + stages + last + (kRadix2Front<V, Schedule> ? " (radixStagesAfterGather)" : " (radixStages)"));
}

// The cache-blocked recursion of complex order c on V.
template <class V>
void describeRecursion(int c, const char* joined, Pow2Stages& out) {
    out.push_back("cache-blocked recursion of complex order " + std::to_string(c) + " (cfftLarge, " +
                  std::to_string(V::width) + " lanes" + joined + ")");
}

// The SSE plan (pow2RealForward, pow2RealInverse over V and VN).
template <class V, class VN>
Pow2Stages describeNarrowPlan(int m, bool inverse) {
    Pow2Stages out;
    if (m <= 4) {
        out.push_back("real codelet (realSmall" + std::string(inverse ? "Inverse" : "Forward") + ")");
        return out;
    }
    const int c = m - 1;
    const std::int64_t M = std::int64_t(1) << c;
    const std::string pass = inverse ? "pre-pass over bin pairs (realInvPrePass, " : "post-pass over bin pairs (realFwdPostPass, ";
    const std::string lanes = std::to_string((M / 2) % V::width == 0 ? V::width : VN::width) + " lanes)";
    if (inverse) out.push_back(pass + lanes);
    if (m <= 6)
        out.push_back("complex codelet of order " + std::to_string(c) + " (complexSmall)");
    else if (c <= 17) {
        if (vectorKernelCovers<V>(c))
            describeRadixKernel<V, SseSchedule>(c, false, out);
        else
            describeRadixKernel<VN, SseSchedule>(c, false, out);
    } else {
        describeRecursion<V>(c, "", out);
    }
    if (!inverse) out.push_back(pass + lanes);
    return out;
}

}  // namespace FPS_VARIANT
}  // namespace fps

#if defined(FPS_VARIANT_LANES) && FPS_VARIANT_LANES == 4
namespace fps {
namespace FPS_VARIANT {
// The SSE plan's entry (core/pow2_describe.h); emitted although nothing in
// the library calls it.
[[gnu::used]] inline std::string pow2Describe(int order, int flag, bool inverse, bool) {
    if (order < 0 || order > kPow2MaxOrder || !isScaleFlag(flag)) return {};
    std::string s;
    for (const std::string& stage : describeNarrowPlan<VecF<4>, VecF<4>>(order, inverse)) s += stage + '\n';
    return s;
}
}  // namespace FPS_VARIANT
}  // namespace fps
#endif
