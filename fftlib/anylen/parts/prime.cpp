// The prime-factor passes of a radix chosen at run time and the permuting passes (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
FPS_ANYLEN_PRIME_PASS(template, false, OddRadix)
FPS_ANYLEN_PRIME_PASS(template, true, OddRadix)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, template, false)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, template, true)
}  // namespace fps::FPS_VARIANT::anylen
