// The last twiddle passes of the factor plans, out to interleaved values (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
template struct TwiddlePasses<false, VecT, SinkComplex>;
template struct TwiddlePasses<true, VecT, SinkComplex>;
}  // namespace fps::FPS_VARIANT::anylen
