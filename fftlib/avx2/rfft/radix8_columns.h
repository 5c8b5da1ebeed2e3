// The radix-8 column stages of the AVX2 plan's fixed stage lists (spans 16
// and 128, complex orders 7 to 12) that are compiled in a translation unit of
// their own, radix8_columns.cpp, with GCC's scheduling before register
// allocation, aware of register pressure (fftlib/CMakeLists.txt).  On sixteen
// registers the column's sixteen values and its twiddles do not fit; that
// scheduling orders the loads, products and butterflies so that fewer values
// are spilled (stack references per stage loop: the plain stages 7-8 -> 3,
// the interleaving ones 10 -> 5, the scaled interleaving ones 14-15 -> 10).
// The same operations on the same values.  Set on the whole plan it measured
// slower at real orders 8, 9, 12 and 13, so only these stages take it; the
// interleaving stages of span 16 (the last stage of complex order 7) stay in
// the plan's translation unit, where they measured faster.
//
// FPS_AVX2_RADIX8_COLUMNS(X) calls X(Inv, Interleave, Scale, InPlace, h) for
// each; FPS_AVX2_RADIX8_COLUMN(...) names the instantiation, after `template`
// (radix8_columns.cpp) or `extern template` (pow2_plan_avx2.cpp).
#pragma once

#define FPS_AVX2_RADIX8_COLUMNS(X)       \
    X(false, false, false, false, 16)    \
    X(false, false, true, false, 16)     \
    X(true, false, false, false, 16)     \
    X(false, false, false, false, 128)   \
    X(false, false, true, false, 128)    \
    X(false, true, false, false, 128)    \
    X(false, true, true, false, 128)     \
    X(true, true, false, false, 128)     \
    X(true, true, true, false, 128)

#define FPS_AVX2_RADIX8_COLUMN(Inv, Interleave, Scale, InPlace, h)                                         \
    void radixColumns<VecF<8>, 8, Inv, Interleave, Scale, InPlace, std::integral_constant<std::int64_t, h>>( \
        const float*, float*, std::integral_constant<std::int64_t, h>, std::int64_t, const float*, std::int64_t, \
        std::int64_t, float);
