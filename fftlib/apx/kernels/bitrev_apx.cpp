// Bit-reversal permutations of the APX variant.
#include "generic/bitrev_kernels.h"
