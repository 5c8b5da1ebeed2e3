// The per-bin loops for AVX2 (compiled with -mavx2 only; see engine/CMakeLists.txt).
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <immintrin.h>

#include "engine/bin_loops.h"

#ifndef __AVX2__
#error "bin_loops_avx2.cpp must be compiled with AVX2 enabled"
#endif

namespace lurvanto::bin_loops_avx2 {
#define BIN_LOOPS_WIDE_LANES 8
#include "engine/kernels/bin_loops_body.h"
#undef BIN_LOOPS_WIDE_LANES
const BinLoops& table() { return BIN_LOOPS; }
}  // namespace lurvanto::bin_loops_avx2
