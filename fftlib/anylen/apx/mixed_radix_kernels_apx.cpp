// The mixed-radix pass kernels of the apx variant, one function per kernel,
// over sixteen-lane vectors, in APX encodings where the compiler has them.
#if defined(__GNUC__) && !defined(__clang__)
// GCC's 512-bit intrinsic headers start some results from an undefined vector.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "generic/vecf_avx512.h"

namespace fps::apx {
using VecT = VecF<16>;
}

#include "anylen/anylen_pass_kernel_entries.h"
