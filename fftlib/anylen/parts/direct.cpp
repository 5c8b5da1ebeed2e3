// The direct DFTs of the lengths the factor plans do not split (anylen_parts.h).
#include FPS_ANYLEN_VARIANT_HEADER
#include "anylen/anylen_parts.h"

namespace fps::FPS_VARIANT::anylen {
template struct DirectDft<false>;
template struct DirectDft<true>;
}  // namespace fps::FPS_VARIANT::anylen
