// Vector sine and cosine of this variant: the generic implementations
// instantiated with this instruction set's lanes.
#include <immintrin.h>

#include <cstdint>

#include "core/vtrig.h"
#include "fps/fps.h"

namespace fps::FPS_VARIANT {
#include "generic/vtrig_lanes.h"
#include "generic/vtrig.h"
}  // namespace fps::FPS_VARIANT

FPS_DEFINE_TRIG_IMPLS(avx2, 16, 32)

