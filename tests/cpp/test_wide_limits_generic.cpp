// The wide variants' FFT bodies with the AVX-512 and APX plan limits, built
// from the same generic sources for this test's own instruction set so that
// they run on any processor: the AVX-512 and APX builds themselves only run
// where the processor has AVX-512.
#define FPS_VARIANT limits512
#include "core/descriptor.h"
#include "core/vtrig.h"
#include "core/wide_limits.h"
#include "core/wide_plans.h"

namespace fps {
FPS_DECLARE_DESCRIPTOR_LAYER(limits512)
FPS_DECLARE_WIDE_PLANS(limits512)

namespace limits512 {
static_assert(PlanLimitsApx::highestPlanOrder == PlanLimitsAvx512::highestPlanOrder &&
              PlanLimitsApx::workFreeOrder == PlanLimitsAvx512::workFreeOrder &&
              PlanLimitsApx::headerOnlyOrder == PlanLimitsAvx512::headerOnlyOrder);
struct WideTraits : PlanLimitsAvx512 {
    static constexpr DescDescriptorOp installedRelease = &descRelease;
    static constexpr DescServiceOp defaultServiceQuery = &serviceQueryDefault;
};
}  // namespace limits512
}  // namespace fps

extern "C" double sqrtDouble_limits512(double x) { return __builtin_sqrt(x); }
// Its sine tables come from the SSE vector sine and cosine, which run anywhere.
extern "C" int vecSin_limits512(const float* src, float* dst, int len) { return vecSin_sse(src, dst, len); }
extern "C" int vecCos_limits512(const float* src, float* dst, int len) { return vecCos_sse(src, dst, len); }

// This test variant builds no any-length engine: its any-length entries refuse
// every length and plan (the power-of-two transforms tested here never reach
// them).
namespace fps::limits512 {
int anyLenGetSize(int, int, int, int*, int*, int*) { return STATUS_ENGINE_FAILURE; }
int anyLenInit(int, int, int, unsigned char*, unsigned char*) { return STATUS_ENGINE_FAILURE; }
int anyLenFwdPerm(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
int anyLenInvPerm(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
int anyLenFwdPacked(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
int anyLenInvPacked(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
int anyLenFwdHalfSpectrum(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
int anyLenInvHalfSpectrum(const float*, float*, const AnyLenRealPlan*, unsigned char*) { return STATUS_WRONG_KIND; }
}  // namespace fps::limits512
#include "sse_plan_with_wide_limits.h"
#include "generic/descriptor_layer.h"
#include "generic/real1d_routing.h"

#include "wide_fft_cases.h"

namespace widetest {

const WideVariant limits512 = {
    "limits512", 0, 27, 8, 5,
    fpsFFTGetSize_R_32f_limits512, fpsFFTInit_R_32f_limits512, fpsFFTFwd_RToPerm_32f_limits512,
    fpsFFTInv_PermToR_32f_limits512, &fps::limits512::descAccessorTable, &fps::limits512::descServiceTable,
    &fps::limits512::descRelease, &fps::limits512::descDestroy, fps::limits512::descCommitRegistry,
    &fps::limits512::descCreateReal, &fps::limits512::descCommit, &fps::limits512::toEngineStatus,
    &fps::limits512::scaleFlagFromScales, &fps::limits512::descComputeFwd, &fps::limits512::descComputeBwd,
    &fps::limits512::pow2GetSize,
    {&fps::limits512::pow2FwdHalfSpectrum, &fps::limits512::pow2InvHalfSpectrum, &fps::limits512::pow2FwdPacked,
     &fps::limits512::pow2InvPacked, &fps::limits512::pow2FwdPerm, &fps::limits512::pow2InvPerm},
};

INSTANTIATE_TEST_SUITE_P(Generic, WideFft, ::testing::Values(limits512), variantName);

}  // namespace widetest
