// Byte copy, zero fill and value fills of the AVX2 variant.
#include "generic/byte_memory.h"

namespace fps::avx2 {
void copyBytesString(const void* src, void* dst, std::int64_t len) { copyBytesLarge(src, dst, len); }
}  // namespace fps::avx2
