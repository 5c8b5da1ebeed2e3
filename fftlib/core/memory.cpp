// The library's aligned allocator, its free function, the version record and
// the empty error callback of the vector sine and cosine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "fps/fps.h"

namespace fps {

namespace {
constexpr std::uintptr_t kAlign = 64;
constexpr int kOverhead = 72;  // room for the alignment and the stored region start
constexpr unsigned kMaxRequest = 0x7FFFFFB7u;

// The heap the allocator draws from; replaceable by tests.
void* (*heapAlloc)(std::size_t) = std::malloc;
}  // namespace

void* coreMalloc(int size) {
    // One unsigned comparison rejects 0, negative sizes and sizes above the limit.
    if (static_cast<unsigned>(size) - 1u > kMaxRequest - 1u) return nullptr;
    auto* region = static_cast<unsigned char*>(heapAlloc(static_cast<std::size_t>(size) + kOverhead));
    if (!region) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t result = (start + kOverhead - 1) & ~(kAlign - 1);
    std::memcpy(reinterpret_cast<void*>(result - sizeof(void*)), &region, sizeof(void*));
    return reinterpret_cast<void*>(result);
}

void setHeapAllocForTesting(void* (*alloc)(std::size_t)) { heapAlloc = alloc ? alloc : std::malloc; }

void trigErrorHook(int, int, const float*, const float*, float*, float*, int*) {}

}  // namespace fps

extern "C" {

void coreFree(void* ptr) {
    if (!ptr) return;
    void* region;
    std::memcpy(&region, static_cast<unsigned char*>(ptr) - sizeof(void*), sizeof(void*));
    std::free(region);
}

const LibraryVersion* coreVersionRecord(void) {
    static const LibraryVersion record = {
        2026, 0, 0, static_cast<int>(0xA7AD6EBCu), {'c', 'o', 'r', 'e', 0, 0, 0, 0},
        "fpsCore", "2026.0.0 (r0xa7ad6ebc)", "Mar 27 2026"};
    return &record;
}

}  // extern "C"
