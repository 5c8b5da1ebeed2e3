// The APX variant's power-of-two plan: its forward transforms and their entries,
// in the APX encodings.  Without them it is the AVX-512 variant's
// (apx/rfft/pow2_reused_avx512.h).
#if FPS_APX_ENCODED
#include "apx/wide_traits.h"
#include "generic/pow2_plan_512.h"

namespace fps::apx {
FPS_DEFINE_WIDE_POW2_DIRECTION(Pow2Rules, false)
}  // namespace fps::apx
#else
#include "apx/rfft/pow2_reused_avx512.h"

namespace fps::apx {
FPS_REUSE_POW2_DIRECTION(avx512, false)
}  // namespace fps::apx
#endif
