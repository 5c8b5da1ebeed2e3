// Checked zero fill of the AVX2 variant.
#include "generic/zero_fill.h"
