// The AVX2 variant's transform descriptor, real 1-D commit and FFT bodies.
#include "avx2/wide_traits.h"
#include "generic/descriptor_layer.h"
#include "generic/real1d_routing.h"
