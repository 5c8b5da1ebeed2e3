// Internal allocator of the library (see memory.cpp).
#pragma once
#include <cstddef>

namespace fps {

// 64-byte aligned block of `size` bytes (1 to 0x7FFFFFB7) from the process heap,
// with the heap region's start stored in the 8 bytes just below it; null on failure.
void* coreMalloc(int size);

// Test seam: replace the heap allocation function (null restores malloc).
void setHeapAllocForTesting(void* (*alloc)(std::size_t));

// Error callback of the vector sine and cosine: called once per infinite
// argument, does nothing.
void trigErrorHook(int status, int index, const float* src, const float* src2,
                   float* dst, float* dst2, int* errorWord);

}  // namespace fps
