// The AVX2 plan's radix-8 column stages listed in radix8_columns.h, compiled
// with the scheduling that file describes; the plan's translation unit
// declares them extern.
#include "avx2/rfft/radix8_columns.h"

#include <cstdint>
#include <type_traits>

#include "generic/vecf_avx2.h"
#include "generic/fft_complex.h"

namespace fps {
namespace avx2 {

#define FPS_INSTANTIATE_RADIX8_COLUMN(...) template FPS_AVX2_RADIX8_COLUMN(__VA_ARGS__)
FPS_AVX2_RADIX8_COLUMNS(FPS_INSTANTIATE_RADIX8_COLUMN)
#undef FPS_INSTANTIATE_RADIX8_COLUMN

}  // namespace avx2
}  // namespace fps
