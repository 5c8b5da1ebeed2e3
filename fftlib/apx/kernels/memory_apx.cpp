// Checked zero fill of the APX variant.
#include "generic/zero_fill.h"
