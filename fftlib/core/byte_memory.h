// Byte copy, zero fill and value fills of the wide variants (one set per
// variant namespace, written once in generic/byte_memory.h).  Lengths and
// counts of at least 1 for the unchecked routines; the checked ones return
// STATUS_NULL_POINTER or STATUS_BAD_LENGTH before touching memory.
#pragma once
#include <cstdint>

namespace fps {

#define FPS_DECLARE_BYTE_MEMORY(v)                                                     \
    namespace v {                                                                      \
    int zeroBytesChecked(void* dst, int len);                                          \
    void* zeroBytes(void* dst, int len);                                               \
    void* zeroBytesSmall(void* dst, int len);                                          \
    void zeroBytesLarge(void* dst, int len);                                           \
    int zeroFloatsChecked(float* dst, int count);                                      \
    int copyBytesChecked(const void* src, void* dst, int len);                         \
    void* byteCopyStreaming(const void* src, void* dst, std::int64_t len);             \
    void* copyBytesSmall(const void* src, void* dst, std::int64_t len);                \
    void copyBytesLarge(const void* src, void* dst, std::int64_t len);                 \
    void copyBytesNonTemporal(const void* src, void* dst, std::int64_t len);           \
    void copyBytesBackward(const void* src, void* dst, std::int64_t len);              \
    void* fillInt32(std::uint32_t value, void* dst, int count);                        \
    void* fillInt16(std::uint16_t value, void* dst, int count);                        \
    }

FPS_DECLARE_BYTE_MEMORY(avx2)
FPS_DECLARE_BYTE_MEMORY(avx512)
FPS_DECLARE_BYTE_MEMORY(apx)
#undef FPS_DECLARE_BYTE_MEMORY

// The names some variants give the same routines.
namespace avx2 {
void copyBytesString(const void* src, void* dst, std::int64_t len);  // copyBytesLarge
}
namespace apx {
void copyBlocksNonTemporal(const void* src, void* dst, std::int64_t len);  // copyBytesNonTemporal
void copyBlocksBackward(const void* src, void* dst, std::int64_t len);     // copyBytesBackward
void* fill32BitValues(std::uint32_t value, void* dst, int count);          // fillInt32
void* fill16BitValues(std::uint16_t value, void* dst, int count);          // fillInt16
}  // namespace apx

}  // namespace fps
