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

// The AVX-512 implementations mask the x87 exceptions through their own routine.
#define FPS_VTRIG_X87_MASK ::x87MaskExceptions_avx512
namespace fps::FPS_VARIANT {
#include "generic/vtrig_lanes.h"
#include "generic/vtrig.h"
static_assert(TrigF::W == 16, "the 512-bit variants compute with sixteen lanes");
}  // namespace fps::FPS_VARIANT

// Fused arithmetic: A and B run their fast paths up to 2^19, C up to 10000.
FPS_DEFINE_TRIG_IMPLS_FUSED(avx512, 32, 32)

extern "C" int x87MaskExceptions_avx512(unsigned short* saved) {
    return fps::avx512::maskX87ExceptionsInline(saved);
}
