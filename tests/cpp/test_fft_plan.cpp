#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/fft_plan.h"

using namespace lurvanto;
using namespace lurvanto::rezazeri;

namespace {

TEST(FFTPlanFpsTemplate, ImplementationNames) {
    EXPECT_EQ(FFTPlanFloat::implementation_name(), "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 32b)");
    EXPECT_EQ(FFTPlanDouble::implementation_name(), "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 64b)");
    EXPECT_EQ(fft_forward_plans_double.plan_count(), 0u);
    EXPECT_THROW(fft_forward_plans_double.get_or_create(64), std::runtime_error);
    EXPECT_EQ(fft_forward_plans_double.plan_count(), 0u);
}

TEST(FFTPlanManager, RefusesSizesThatAreNotPowersOfTwo) {
    FloatPlanManager local(true);
    for (int n : {0, 1, 3, 6, 1000, -4, 0x7FFFFFFF}) {
        EXPECT_THROW(local.get_or_create(n), std::invalid_argument) << n;
    }
    EXPECT_EQ(local.plan_count(), 0u);
}

TEST(PermLayout, PackAndUnpackAreInverse) {
    const int n = 16;
    float perm[n], again[n];
    for (int i = 0; i < n; ++i) perm[i] = float(i + 1);
    std::complex<float> bins[n / 2 + 1];
    perm_to_bins(perm, bins, n);
    EXPECT_EQ(bins[0], std::complex<float>(1, 0));
    EXPECT_EQ(bins[n / 2], std::complex<float>(2, 0));
    EXPECT_EQ(bins[1], std::complex<float>(3, 4));
    EXPECT_EQ(bins[7], std::complex<float>(15, 16));
    bins_to_perm(bins, again, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(again[i], perm[i]);
}

}  // namespace
