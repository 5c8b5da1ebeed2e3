// The AVX-512 variant's power-of-two plan: its inverse transforms and their entries.
#include "avx512/wide_traits.h"
#include "generic/pow2_plan_512.h"

namespace fps::avx512 {
FPS_DEFINE_WIDE_POW2_DIRECTION(Pow2Rules, true)
}  // namespace fps::avx512
