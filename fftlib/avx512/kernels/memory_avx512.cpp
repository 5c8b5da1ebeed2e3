// Checked zero fill of the AVX-512 variant.
#include "generic/zero_fill.h"
