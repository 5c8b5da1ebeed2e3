// Scalar square root entries of this variant.
#include <immintrin.h>

#include <cstdint>

#include "core/scalar_sqrt.h"

namespace fps::FPS_VARIANT {
#include "generic/scalar_sqrt.h"
}  // namespace fps::FPS_VARIANT

extern "C" {
double sqrtDoubleAsm_avx512(double x) { return fps::FPS_VARIANT::sqrtDoubleChecked(x); }
double sqrtDouble_avx512(double x) { return sqrtDoubleAsm_avx512(x); }
float sqrtFloatAsm_avx512(float x) { return fps::FPS_VARIANT::sqrtFloatChecked(x); }
}
