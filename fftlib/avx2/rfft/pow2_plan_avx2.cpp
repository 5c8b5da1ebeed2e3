// The AVX2 plan's size query and initialiser.
#include "avx2/rfft/pow2_rules_avx2.h"

namespace fps::avx2 {
FPS_DEFINE_WIDE_POW2_SETUP(Pow2Rules)
}  // namespace fps::avx2
