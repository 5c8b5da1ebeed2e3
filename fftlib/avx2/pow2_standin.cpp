// Stand-in power-of-two plan of the avx2 variant, until its own plan is built.
#include "avx2/wide_traits.h"
#include "generic/pow2_standin.h"
