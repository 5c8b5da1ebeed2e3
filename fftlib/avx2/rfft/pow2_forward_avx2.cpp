// The AVX2 plan's forward transforms and their entries.
#include "avx2/rfft/pow2_rules_avx2.h"

namespace fps::avx2 {
FPS_DEFINE_WIDE_POW2_DIRECTION(Pow2Rules, false)
}  // namespace fps::avx2
