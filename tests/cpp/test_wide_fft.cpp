// The wide variants' FFT bodies: size query, initialiser, specification
// layout and transforms, for every wide variant this processor can run, and
// the public functions on this processor's own variant and on each wide
// variant forced.
#include "core/dispatch.h"
#include "core/test_seam.h"
#include "wide_fft_cases.h"

namespace widetest {

INSTANTIATE_TEST_SUITE_P(Wide, WideFft, ::testing::ValuesIn(wideVariants()), variantName);

namespace {

const FftFunctions kPublic{fpsFFTGetSize_R_32f, fpsFFTInit_R_32f, fpsFFTFwd_RToPerm_32f, fpsFFTInv_PermToR_32f};

class WidePublic : public ::testing::Test {
protected:
    void SetUp() override { fps::testing::resetDispatch(); }
    void TearDown() override { fps::testing::resetDispatch(); }
};

// On a processor with AVX2 or better the public functions take a wide
// variant's bodies, and give correct transforms for every flag.
TEST_F(WidePublic, TransformsOnThisProcessorsVariant) {
    dispatchInit();
    const int chosen = fps::cpuVariantIndex.load();
    if (fps::testing::variantRunsHere(1)) {
        EXPECT_GE(chosen, 1);
    }
    for (int order = 0; order <= 22; ++order)
        for (int flag : kFlags) checkTransforms(kPublic, order, flag);
    if (!largeFftTestsEnabled()) return;
    const int highest = chosen >= 2 ? 27 : 29;
    for (int order = 23; order <= 27 && order <= highest; ++order) checkLargeOrder(kPublic, order);
}

TEST_F(WidePublic, TransformsOnEachWideVariantForced) {
    for (const WideVariant& v : wideVariants()) {
        if (!fps::testing::variantRunsHere(v.index)) continue;
        SCOPED_TRACE(v.name);
        fps::testing::forceVariant(v.index);
        for (int order = 0; order <= 22; ++order)
            for (int flag : kFlags) checkTransforms(kPublic, order, flag);
        // The boundary where the variants differ, through the public entry.
        Sizes s;
        EXPECT_EQ(fpsFFTGetSize_R_32f(28, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &s.spec, &s.init, &s.work),
                  v.highestPlanOrder < 28 ? STATUS_ENGINE_FAILURE : STATUS_OK);
    }
}

}  // namespace
}  // namespace widetest
