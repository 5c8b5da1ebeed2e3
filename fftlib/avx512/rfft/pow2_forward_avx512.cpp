// The AVX-512 variant's power-of-two plan: its forward transforms and their entries.
#include "avx512/wide_traits.h"
#include "generic/pow2_plan_512.h"

namespace fps::avx512 {
FPS_DEFINE_WIDE_POW2_DIRECTION(Pow2Rules, false)
}  // namespace fps::avx512
