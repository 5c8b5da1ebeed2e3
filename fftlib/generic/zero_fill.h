// The checked zero fill alone, for instantiations of the generic plan code
// without a variant's vector memory routines (test builds for any
// processor): a status for a null pointer or a length below one byte,
// else the bytes zeroed.  A variant's own units take it with the rest of
// generic/byte_memory.h instead.  Included by one translation unit, inside no
// namespace.
#pragma once
#include <cstddef>
#include <cstring>

#include "core/wide_plans.h"
#include "fps/fps.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

int zeroBytesChecked(void* p, int bytes) {
    if (!p) return STATUS_NULL_POINTER;
    if (bytes < 1) return STATUS_BAD_LENGTH;
    std::memset(p, 0, static_cast<std::size_t>(bytes));
    return STATUS_OK;
}

}  // namespace FPS_VARIANT
}  // namespace fps
