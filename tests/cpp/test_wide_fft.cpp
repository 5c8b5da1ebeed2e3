// The wide variants' FFT bodies: size query, initialiser, specification
// layout and transforms, for every wide variant this processor can run.
#include "wide_fft_cases.h"

namespace widetest {

INSTANTIATE_TEST_SUITE_P(Wide, WideFft, ::testing::ValuesIn(wideVariants()), variantName);

}  // namespace widetest
