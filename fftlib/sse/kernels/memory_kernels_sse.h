// The SSE variant's zero-fill and copy kernels and their argument-testing
// wrappers.  Declarations only: include from any translation unit.
#pragma once
#include <cstdint>

namespace fps {
namespace sse {

// Zeroes len bytes (len > 0); returns dst.  Requests above 512 KB that are at
// least the cache size use non-temporal stores.
void* zeroBytesAsm_sse(void* dst, std::int32_t len);

// Copies len bytes (len > 0, no overlap); returns dst.  Requests of 1 MB and
// more that are at least half the cache size use non-temporal stores.
void* copyBytesAsm_sse(const void* src, void* dst, std::uint32_t len);

// Wrappers: -8 for a null pointer, -6 for a count of 0 or less, else 0.
int zeroBytes_sse(void* p, int n);
int zeroFloats_sse(float* data, int n);
int copyBytes_sse(const void* src, void* dst, int n);

// Largest cache size in bytes from the processor's cache descriptors (leaf 2
// of the identification instruction, reference vendor only), or -1 when there
// is none.  Asked on every call that needs it.
int cacheSizeFromDescriptors_sse();

// Test seam: replace the cache-size source of the two kernels (null restores
// the processor query).
void setCacheSizeSourceForTesting(int (*source)());

}  // namespace sse
}  // namespace fps
