// What makes the APX variant's descriptor layer and power-of-two plan
// observably different from the other wide variants.
#pragma once
#include "core/descriptor.h"
#include "core/wide_limits.h"

namespace fps::apx {

struct WideTraits : PlanLimitsApx {
    static constexpr int variantIndex = 3;
    // Operations that create installs in the descriptor and the service table.
    static constexpr DescDescriptorOp installedRelease = &fps::apx::descRelease;
    static constexpr DescServiceOp defaultServiceQuery = &fps::apx::serviceQueryDefault;
};

}  // namespace fps::apx
