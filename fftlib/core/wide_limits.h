// The limits in which the wide variants' power-of-two plans differ.
#pragma once

namespace fps {

struct PlanLimitsAvx2 {
    static constexpr int highestPlanOrder = 29;  // highest order the plan builds
    static constexpr int workFreeOrder = 7;      // up to this order no work buffer is needed
    static constexpr int headerOnlyOrder = 4;    // up to this order the plan is its header alone
};

struct PlanLimitsAvx512 {
    static constexpr int highestPlanOrder = 27;
    static constexpr int workFreeOrder = 8;
    static constexpr int headerOnlyOrder = 5;
};

struct PlanLimitsApx {
    static constexpr int highestPlanOrder = 27;
    static constexpr int workFreeOrder = 8;
    static constexpr int headerOnlyOrder = 5;
};

}  // namespace fps
