// The AVX2 plan's kernels listed in pressure_scheduled.h, compiled with the
// scheduling that file describes; the plan's translation unit declares them
// extern.
#include "avx2/rfft/pressure_scheduled.h"

#include <cstdint>
#include <type_traits>

#include "generic/vecf_avx2.h"
#include "generic/fft_complex.h"

namespace fps {
namespace avx2 {

#define FPS_INSTANTIATE_RADIX8_COLUMN(...) template FPS_AVX2_RADIX8_COLUMN(__VA_ARGS__)
FPS_AVX2_RADIX8_COLUMNS(FPS_INSTANTIATE_RADIX8_COLUMN)
#undef FPS_INSTANTIATE_RADIX8_COLUMN
#define FPS_INSTANTIATE_FIRST_PASS(...) template FPS_AVX2_FIRST_PASS(__VA_ARGS__)
FPS_AVX2_FIRST_PASSES(FPS_INSTANTIATE_FIRST_PASS)
#undef FPS_INSTANTIATE_FIRST_PASS

}  // namespace avx2
}  // namespace fps
