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

// Method B runs its fast path up to 2^19, A and C theirs to 10000; the table
// method for larger arguments carries its errors with fused steps.
FPS_DEFINE_TRIG_IMPLS_FUSED_TABLE(avx2, 16, 32)

