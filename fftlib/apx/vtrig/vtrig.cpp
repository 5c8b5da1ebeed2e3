// Vector sine and cosine of this variant: the generic implementations
// instantiated with this instruction set's lanes.
// GCC 12 reports its own AVX-512 intrinsics' undefined-register placeholders
// as uninitialised; the warning is about the compiler's header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "generic/avx512_intrinsics.h"

#include <cstdint>

#include "core/vtrig.h"
#include "fps/fps.h"
#include "generic/vecf_avx512.h"

namespace fps::FPS_VARIANT {
#include "generic/vtrig_lanes.h"
#include "generic/vtrig.h"
static_assert(TrigF::W == 16, "the 512-bit variants compute with sixteen lanes");
}  // namespace fps::FPS_VARIANT

// The AVX-512 arithmetic and limits: every APX implementation gives its
// AVX-512 namesake's bits.
FPS_DEFINE_TRIG_IMPLS_FUSED(apx, 32, 32)

