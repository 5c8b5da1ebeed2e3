// The byte allocator body shared by every variant.
#include "core/bodies.h"
#include "core/memory.h"

extern "C" unsigned char* fpsAllocBytes_common(int bytes) {
    if (bytes <= 0) return nullptr;
    return static_cast<unsigned char*>(fps::coreMalloc(bytes));
}
