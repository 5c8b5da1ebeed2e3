// The APX variant's power-of-two real-FFT plan: the AVX-512 plan's source in
// the APX encodings.
#include "apx/wide_traits.h"
#include "generic/pow2_plan_512.h"
