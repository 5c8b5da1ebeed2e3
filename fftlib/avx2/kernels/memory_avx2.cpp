// Checked zero fill of the AVX2 variant.
#include <cstring>

#include "core/wide_plans.h"
#include "fps/fps.h"

namespace fps {
namespace avx2 {

int zeroBytesChecked(void* p, int bytes) {
    if (!p) return STATUS_NULL_POINTER;
    if (bytes < 1) return STATUS_BAD_LENGTH;
    std::memset(p, 0, static_cast<std::size_t>(bytes));
    return STATUS_OK;
}

}  // namespace avx2
}  // namespace fps
