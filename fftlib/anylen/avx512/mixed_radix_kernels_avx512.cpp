// The mixed-radix pass kernels of the avx512 variant, one function per kernel,
// over sixteen-lane vectors.
#if defined(__GNUC__) && !defined(__clang__)
// GCC's 512-bit intrinsic headers start some results from an undefined vector.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "generic/vecf_avx512.h"

namespace fps::avx512 {
using VecT = VecF<16>;
}

#include "anylen/anylen_pass_kernel_entries.h"
