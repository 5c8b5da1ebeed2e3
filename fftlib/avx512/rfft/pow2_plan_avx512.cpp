// The AVX-512 variant's power-of-two real-FFT plan.
#include "avx512/wide_traits.h"
#include "generic/pow2_plan_512.h"
