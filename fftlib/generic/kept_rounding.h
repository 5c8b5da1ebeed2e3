// keepRounded(x): the value x, rounded to its type, opaque to the optimiser.
//
// The library compiles with -ffp-contract=off so that a multiplication and an
// addition written apart are rounded apart, whatever the compiler and its
// options.  GCC's vectorizers still join scalar code that adds and subtracts
// products in alternating lanes (the a*b - c*d, a*d + b*c of a complex product,
// a butterfly x +- y*c) into fused multiply-add-subtract instructions where the
// processor has FMA, and only at -O2 and above: such code would give other
// results at other optimisation levels, and other results in a scalar tail
// than in the vector body beside it.  Scalar code of that form passes its
// products through keepRounded: the empty asm statement takes the rounded
// product in a register and hands it back as an unknown value, so no later
// operation can fuse with the multiplication.  It emits no instruction; the
// compiler only loses the freedom to vectorize through it.
//
// The vector types pass through unchanged (their operations are intrinsics,
// never joined into other instructions), and so does everything in variants
// without FMA instructions, where nothing can fuse.
#pragma once

#include <type_traits>

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {

// Whether T is a plain scalar (the codelets are written over scalars and
// vector types alike); code over vector types needs no keepRounded.
template <class T>
inline constexpr bool kScalar = std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
inline __attribute__((always_inline)) T keepRounded(T x) {
#if defined(__FMA__)
    if constexpr (kScalar<T>) asm("" : "+v"(x));
#endif
    return x;
}

// keepRounded for every element of an array, which stays in memory: the
// products that fill it may still be computed as vectors.
template <class T, int N>
inline __attribute__((always_inline)) void keepRoundedArray([[maybe_unused]] T (&x)[N]) {
#if defined(__FMA__)
    if constexpr (kScalar<T>) asm("" : "+m"(x));
#endif
}

}  // namespace FPS_VARIANT
}  // namespace fps
