// The per-bin loops for the baseline x86-64 instruction set (SSE2).
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

#include "engine/bin_loops.h"

namespace lurvanto::bin_loops_baseline {
#define BIN_LOOPS_WIDE_LANES 4
#include "engine/kernels/bin_loops_body.h"
#undef BIN_LOOPS_WIDE_LANES
const BinLoops& table() { return BIN_LOOPS; }
}  // namespace lurvanto::bin_loops_baseline
