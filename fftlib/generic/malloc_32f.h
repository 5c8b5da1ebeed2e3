// The float allocator body, built once per variant that carries its own copy.
// Included inside namespace fps::FPS_VARIANT.

// A 64-byte aligned block of `count` floats (1 to 0x1FFFFFFF), or null.
inline float* mallocFloats(int count) {
    // One unsigned comparison refuses 0, negative counts and counts above the limit.
    if (static_cast<unsigned>(count) - 1u > 0x1FFFFFFEu) return nullptr;
    return static_cast<float*>(::fps::coreMalloc(count * 4));
}
