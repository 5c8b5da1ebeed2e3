/*
 * Computes a full window in place and keeps its right half.
 */
#include "engine/engine_math.h"

#include <cstring>

#include "engine/windows.h"

namespace lurvanto {

void blackman_right_half(AlignedFloatVector& out, int half) {
    const int full = 2 * half + 1;
    out.resize(full);
    blackman_window(out.data, full, false);
    // For half = 2, values 2..4 move to 0..2; the ranges overlap, hence memmove.
    std::memmove(out.data, out.data + half, static_cast<std::size_t>(half + 1) * sizeof(float));
    out.length = half + 1;
}

}  // namespace lurvanto
