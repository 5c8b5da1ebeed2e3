// The first passes of the inverse factor plans (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
template struct FirstPasses<true, VecT, LoadComplex>;
}  // namespace fps::FPS_VARIANT::anylen
