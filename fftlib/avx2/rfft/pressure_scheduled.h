// Kernels of the AVX2 plan that are compiled in a translation unit of their
// own, pressure_scheduled.cpp, with GCC's scheduling before register
// allocation, aware of register pressure (fftlib/CMakeLists.txt).  On sixteen
// registers their values and twiddles do not fit; that scheduling orders the
// loads, products and butterflies so that fewer values are spilled.  The same
// operations on the same values.  Set on the whole plan it measured slower at
// real orders 8, 9, 12 and 13, so only these kernels take it.
//
// The radix-8 column stages of the fixed stage lists, spans 16 and 128
// (complex orders 7 to 12).  Stack references per stage loop: the plain
// stages 7-8 -> 3, the interleaving ones 10 -> 5, the scaled interleaving
// ones 14-15 -> 10.  The interleaving stages of span 16 (the last stage of
// complex order 7) stay in the plan's translation unit, where they measured
// faster.  The interleaving ones (complex order 10's last stage) take their
// blocks in pairLane order (pairLaneBlocks).  FPS_AVX2_RADIX8_COLUMNS(X) calls
// X(Inv, Interleave, Scale, InPlace, h) for each; FPS_AVX2_RADIX8_COLUMN(...)
// names the instantiation.
//
// The span-16 first passes of complex order 10 (real order 11; blocks in
// pairLane order), forward from the input and inverse from the pre-pass's
// rows: FPS_AVX2_FIRST_PASSES(X)
// calls X(Inv, Rows, Scaled) for each (the inverse's unscaled, and scaled by
// a power of two), FPS_AVX2_FIRST_PASS(...) names it.  (At other orders the
// pass measured slower so scheduled.)
//
// The names follow `template` (pressure_scheduled.cpp) or `extern template`
// (the plan's units, through pow2_rules_avx2.h).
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

#define FPS_AVX2_RADIX8_COLUMN(Inv, Interleave, Scale, InPlace, h)                                              \
    void radixColumns<VecF<8>, 8,                                                                                 \
                      StageOptions{.inverse = Inv, .interleave = Interleave, .scale = Scale, .inPlace = InPlace, \
                                   .pairLanes = Interleave},                                                      \
                      std::integral_constant<std::int64_t, h>>(const float*, float*,                              \
                                                               std::integral_constant<std::int64_t, h>,           \
                                                               std::int64_t, const float*, std::int64_t,          \
                                                               std::int64_t, float);

#define FPS_AVX2_FIRST_PASSES(X)   \
    X(false, GroupRows, false)     \
    X(true, SplitRowPairs, false)  \
    X(true, SplitRowPairs, true)

#define FPS_AVX2_FIRST_PASS(Inv, Rows, Scaled)                                                                   \
    void firstPassSpan16Rows<VecF<8>, Span16PassOptions{.inverse = Inv, .scaled = Scaled, .pairLanes = true},     \
                             Rows<VecF<8>, std::integral_constant<std::int64_t, 64>>,                             \
                             std::integral_constant<int, 10>>(                                                     \
        const Rows<VecF<8>, std::integral_constant<std::int64_t, 64>>&, float*, std::integral_constant<int, 10>,  \
        float);
