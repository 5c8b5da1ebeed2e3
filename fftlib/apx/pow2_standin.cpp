// Stand-in power-of-two plan of the apx variant, until its own plan is built.
#include "apx/wide_traits.h"
#include "generic/pow2_standin.h"
