// Vector sine and cosine of this variant: the generic implementations
// instantiated with this instruction set's lanes.
#include <immintrin.h>

#include <cstdint>

#include "core/vtrig.h"
#include "fps/fps.h"
#include "generic/vecf_sse.h"

namespace fps::FPS_VARIANT {
#include "generic/vtrig_lanes.h"
#include "generic/vtrig.h"
}  // namespace fps::FPS_VARIANT

FPS_DEFINE_TRIG_IMPLS(sse, 16, 16)

extern "C" {
int trigSpecialValue_sse(float x, float* result) { return fps::sse::trigSpecialValue(x, result); }
int trigSpecialValueCos_sse(float x, float* result) { return fps::sse::trigSpecialValue(x, result); }
}
