// The per-bin loops for AVX-512 (compiled with the AVX-512 F, DQ, BW and VL flags only;
// see engine/CMakeLists.txt): the plain loops run sixteen lanes at a time.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <immintrin.h>

#include "engine/bin_loops.h"

#ifndef __AVX512F__
#error "bin_loops_avx512.cpp must be compiled with AVX-512 enabled"
#endif

namespace lurvanto::bin_loops_avx512 {
#define BIN_LOOPS_WIDE_LANES 16
#include "engine/kernels/bin_loops_body.h"
#undef BIN_LOOPS_WIDE_LANES
const BinLoops& table() { return BIN_LOOPS; }
}  // namespace lurvanto::bin_loops_avx512
