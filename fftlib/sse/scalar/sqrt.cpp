// Scalar square root entries of this variant.
#include <immintrin.h>

#include <cstdint>

#include "core/scalar_sqrt.h"

namespace fps::FPS_VARIANT {
#include "generic/scalar_sqrt.h"
}  // namespace fps::FPS_VARIANT

extern "C" {
double sqrtDoubleAsm_sse(double x) { return fps::FPS_VARIANT::sqrtDoubleChecked(x); }
double sqrtDouble_sse(double x) { return sqrtDoubleAsm_sse(x); }
float sqrtFloatAsm_sse(float x) { return fps::FPS_VARIANT::sqrtFloatChecked(x); }
}
