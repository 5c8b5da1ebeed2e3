// Scalar square root entries of this variant.
#include "generic/scalar_sqrt.h"
