// FPS_VEC_INLINE marks the operations of the vector types.  Optimised units
// inline them in any case.  The units that the sanitizer build compiles
// without optimisation for their compile time define FPS_INLINE_VECTOR_OPS:
// there, as calls, the operations passed every vector through the stack, and
// under AddressSanitizer through its fake stack and its memcpy, about a
// quarter of those units' test time.  Elsewhere at -O0 (the fuzz smoke run's
// whole library) inlining them doubled the largest units' compile time.
#pragma once

#ifdef FPS_INLINE_VECTOR_OPS
#define FPS_VEC_INLINE inline __attribute__((always_inline))
#else
#define FPS_VEC_INLINE inline
#endif
