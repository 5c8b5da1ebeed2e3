// The first passes of the forward factor plans (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
template struct FirstPasses<false, VecT, LoadComplex>;
}  // namespace fps::FPS_VARIANT::anylen
