// Stand-in power-of-two plan of the avx512 variant, until its own plan is built.
#include "avx512/wide_traits.h"
#include "generic/pow2_standin.h"
