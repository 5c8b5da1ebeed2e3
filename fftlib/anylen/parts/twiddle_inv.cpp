// The twiddle passes of the inverse factor plans inside the pass buffer (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
template struct TwiddlePasses<true, VecT, SinkSplit>;
}  // namespace fps::FPS_VARIANT::anylen
