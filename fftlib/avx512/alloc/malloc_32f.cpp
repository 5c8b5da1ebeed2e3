// The float allocator of this variant.
#include "core/bodies.h"
#include "core/memory.h"

namespace fps::FPS_VARIANT {
#include "generic/malloc_32f.h"
}  // namespace fps::FPS_VARIANT

extern "C" float* fpsMalloc_32f_avx512(int count) { return fps::FPS_VARIANT::mallocFloats(count); }
