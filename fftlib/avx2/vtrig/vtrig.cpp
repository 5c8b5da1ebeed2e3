// Vector sine and cosine of this variant: the generic implementations
// instantiated with this instruction set's lanes.
#include <immintrin.h>

#include <cstdint>

#include "core/vtrig.h"
#include "fps/fps.h"
#include "generic/vecf_avx2.h"

namespace fps::FPS_VARIANT {
#include "generic/vtrig_lanes.h"
#include "generic/vtrig.h"
}  // namespace fps::FPS_VARIANT

// Method B runs its fast path up to 2^19 (0x49000000).
FPS_DEFINE_TRIG_IMPLS_LIMIT_B(avx2, 16, 32, 0x49000000u)

