// The APX variant's power-of-two plan: its inverse transforms and their entries,
// in the APX encodings.
#include "apx/wide_traits.h"
#include "generic/pow2_plan_512.h"

namespace fps::apx {
FPS_DEFINE_WIDE_POW2_DIRECTION(Pow2Rules, true)
}  // namespace fps::apx
