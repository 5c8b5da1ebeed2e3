// Byte copy, zero fill and value fills of the APX variant.
#include "generic/byte_memory.h"

// The APX set's own names for the block copies and the value fills.
namespace fps::apx {
void copyBlocksNonTemporal(const void* src, void* dst, std::int64_t len) { copyBytesNonTemporal(src, dst, len); }
void copyBlocksBackward(const void* src, void* dst, std::int64_t len) { copyBytesBackward(src, dst, len); }
void* fill32BitValues(std::uint32_t value, void* dst, int count) { return fillInt32(value, dst, count); }
void* fill16BitValues(std::uint16_t value, void* dst, int count) { return fillInt16(value, dst, count); }
}  // namespace fps::apx
