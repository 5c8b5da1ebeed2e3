// The three wide variants (AVX2, AVX-512, APX) as a table for tests of the
// descriptor layer and of their FFT bodies.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "core/bodies.h"
#include "core/descriptor.h"
#include "core/dispatch.h"
#include "core/test_seam.h"
#include "core/wide_plans.h"

namespace widetest {

struct WideVariant {
    const char* name;
    int index;             // dispatch variant index
    int highestPlanOrder;  // the power-of-two plan's limit
    int workFreeOrder;     // orders up to this need no work buffer in the plan
    int headerOnlyOrder;   // orders up to this have a 208-byte plan
    fps::GetSizeFn getSize;
    fps::InitFn init;
    fps::TransformFn fwd;
    fps::TransformFn inv;
    const fps::DescAccessorTable* accessors;
    fps::DescServiceTable* services;
    fps::DescDescriptorOp installedRelease;
    fps::DescDescriptorOp destroy;
    const fps::DescCommitProvider* const* registry;
    int (*createReal)(fps::DftDescriptor**, std::int64_t, fps::DescCreateContext*);
    int (*commit)(fps::DftDescriptor*);
    int (*toEngineStatus)(int);
    int (*scaleFlagFromScales)(const fps::DftDescriptor*, int*);
    fps::DescComputeOp computeFwd;
    fps::DescComputeOp computeBwd;
    int (*pow2GetSize)(int, int, int, int*, int*, int*);
    fps::ComputeEntries<fps::Pow2ComputeFn> pow2;
};

#define WIDETEST_VARIANT(v, idx, hi, wf, ho, release)                                                 \
    WideVariant {                                                                                  \
        #v, idx, hi, wf, ho, fpsFFTGetSize_R_32f_##v, fpsFFTInit_R_32f_##v, fpsFFTFwd_RToPerm_32f_##v, \
            fpsFFTInv_PermToR_32f_##v, &fps::v::descAccessorTable, &fps::v::descServiceTable,       \
            &fps::release::descRelease, &fps::v::descDestroy, fps::v::descCommitRegistry,           \
            &fps::v::descCreateReal, &fps::v::descCommit, &fps::v::toEngineStatus,                  \
            &fps::v::scaleFlagFromScales, &fps::v::descComputeFwd, &fps::v::descComputeBwd,         \
            &fps::v::pow2GetSize,                                                                   \
            {&fps::v::pow2FwdHalfSpectrum, &fps::v::pow2InvHalfSpectrum, &fps::v::pow2FwdPacked,    \
             &fps::v::pow2InvPacked, &fps::v::pow2FwdPerm, &fps::v::pow2InvPerm},                   \
    }

inline const std::vector<WideVariant>& wideVariants() {
    static const std::vector<WideVariant> all = {
        WIDETEST_VARIANT(avx2, 1, 29, 7, 4, avx2),
        WIDETEST_VARIANT(avx512, 2, 27, 8, 5, avx2),
        WIDETEST_VARIANT(apx, 3, 27, 8, 5, apx),
    };
    return all;
}
#undef WIDETEST_VARIANT

inline void PrintTo(const WideVariant& v, std::ostream* os) { *os << v.name; }

inline std::string variantName(const ::testing::TestParamInfo<WideVariant>& info) {
    return info.param.name;
}

// Skips the test when this processor cannot run the variant's code.
#define WIDETEST_REQUIRE_RUNS_HERE(variant)                                          \
    do {                                                                              \
        if (!fps::testing::variantRunsHere((variant).index))                          \
            GTEST_SKIP() << (variant).name << " code cannot run on this processor";   \
    } while (0)

}  // namespace widetest
