// Scalar square roots, built once per variant so that each stays within its
// own instruction encoding.  Included inside namespace fps::FPS_VARIANT.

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
