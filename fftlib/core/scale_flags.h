// The check of a caller's scaling flag, shared by the size queries and
// initialisers of every variant.
#pragma once
#include "fps/fps.h"

namespace fps {

// True for exactly one of the four scaling flags.  Internal linkage, so that
// each variant's translation unit keeps a copy compiled with its own flags.
static constexpr bool isScaleFlag(int flag) {
    return flag == FLAG_SCALE_FWD || flag == FLAG_SCALE_INV || flag == FLAG_SCALE_SQRT || flag == FLAG_NO_SCALE;
}

}  // namespace fps
