// What makes the AVX-512 variant's descriptor layer and power-of-two plan
// observably different from the other wide variants.
#pragma once
#include "core/descriptor.h"
#include "core/wide_limits.h"

namespace fps::avx512 {

struct WideTraits : PlanLimitsAvx512 {
    static constexpr int variantIndex = 2;
    // Operations that create installs in the descriptor and the service table.
    static constexpr DescDescriptorOp installedRelease = &fps::avx2::descRelease;
    static constexpr DescServiceOp defaultServiceQuery = &fps::avx2::serviceQueryDefault;
};

}  // namespace fps::avx512
