// What makes the AVX2 variant's descriptor layer and power-of-two plan
// observably different from the other wide variants.
#pragma once
#include "core/descriptor.h"
#include "core/wide_limits.h"

namespace fps::avx2 {

struct WideTraits : PlanLimitsAvx2 {
    static constexpr int variantIndex = 1;
    // Operations that create installs in the descriptor and the service table.
    static constexpr DescDescriptorOp installedRelease = &fps::avx2::descRelease;
    static constexpr DescServiceOp defaultServiceQuery = &fps::avx2::serviceQueryDefault;
};

}  // namespace fps::avx2
