// Scalar square roots, built once per variant so that each stays within its
// own instruction encoding.  Included by each variant's scalar translation
// unit; it opens fps::FPS_VARIANT and defines that variant's extern "C"
// entries (sqrtDoubleAsm_<variant>, sqrtDouble_<variant>,
// sqrtFloatAsm_<variant>).
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "core/scalar_sqrt.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

// name_<variant>, e.g. sqrtDouble_avx2.
#define FPS_SQRT_CAT2(a, b) a##_##b
#define FPS_SQRT_CAT(a, b) FPS_SQRT_CAT2(a, b)

namespace fps {
namespace FPS_VARIANT {

inline double sqrtDoubleChecked(double x) {
    const auto b = __builtin_bit_cast(std::uint64_t, x);
    if (b <= 0x7FF0000000000000ull) return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x)));
    if (b == 0x8000000000000000ull) return x;                          // -0 keeps its sign
    if ((b & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull) return x + x;  // quiets a NaN
    double zero = 0.0;
    __asm__("" : "+x"(zero));  // computed at run time so that invalid is raised
    return zero * __builtin_inf();
}

inline float sqrtFloatChecked(float x) {
    const auto b = __builtin_bit_cast(std::uint32_t, x);
    if (b <= 0x7F800000u) return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
    if (b == 0x80000000u) return x;
    if ((b & 0x7FFFFFFFu) > 0x7F800000u) return x + x;
    float zero = 0.0f;
    __asm__("" : "+x"(zero));
    return zero * __builtin_inff();
}

}  // namespace FPS_VARIANT
}  // namespace fps

extern "C" {
double FPS_SQRT_CAT(sqrtDoubleAsm, FPS_VARIANT)(double x) { return fps::FPS_VARIANT::sqrtDoubleChecked(x); }
double FPS_SQRT_CAT(sqrtDouble, FPS_VARIANT)(double x) { return FPS_SQRT_CAT(sqrtDoubleAsm, FPS_VARIANT)(x); }
float FPS_SQRT_CAT(sqrtFloatAsm, FPS_VARIANT)(float x) { return fps::FPS_VARIANT::sqrtFloatChecked(x); }
}
