// What makes the AVX2 variant's descriptor layer and power-of-two plan
// observably different from the other wide variants.
#pragma once
#include "core/descriptor.h"

namespace fps::avx2 {

struct WideTraits {
    static constexpr int variantIndex = 1;
    // Highest order the power-of-two plan builds.
    static constexpr int highestPlanOrder = 29;
    // Up to this order the plan records no work size and needs no work buffer.
    static constexpr int workFreeOrder = 7;
    // Up to this order the plan is its header alone (208 bytes reported).
    static constexpr int headerOnlyOrder = 4;
    // Operations that create installs in the descriptor and the service table.
    static constexpr DescDescriptorOp installedRelease = &fps::avx2::descRelease;
    static constexpr DescServiceOp defaultServiceQuery = &fps::avx2::serviceQueryDefault;
};

}  // namespace fps::avx2
