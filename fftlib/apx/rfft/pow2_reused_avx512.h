// The APX variant's power-of-two plan where the compiler has no APX
// encodings: the AVX-512 variant's, which the same source, flags and rules
// would build again instruction for instruction (generic/pow2_entries_reused.h).
#pragma once
#include "core/wide_limits.h"
#include "generic/pow2_entries_reused.h"

static_assert(fps::PlanLimitsApx::highestPlanOrder == fps::PlanLimitsAvx512::highestPlanOrder &&
                  fps::PlanLimitsApx::workFreeOrder == fps::PlanLimitsAvx512::workFreeOrder &&
                  fps::PlanLimitsApx::headerOnlyOrder == fps::PlanLimitsAvx512::headerOnlyOrder,
              "the APX plan's rules are the AVX-512 plan's");
