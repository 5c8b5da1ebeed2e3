// The prime-factor passes, plain and permuting (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PASS, template, false)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PASS, template, true)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, template, false)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, template, true)
}  // namespace fps::FPS_VARIANT::anylen
