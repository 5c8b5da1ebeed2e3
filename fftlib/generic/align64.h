// Rounding sizes and addresses up to the 64-byte boundaries that plans,
// tables and work areas start on.  Opens fps::FPS_VARIANT, so each variant
// keeps its own copy compiled with its own flags.
#pragma once
#include <cstdint>

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

// n rounded up to a multiple of 64, in n's own type.
template <class T>
constexpr T round64(T n) {
    return (n + 63) & ~T(63);
}

// p rounded up to the next 64-byte boundary.
inline unsigned char* alignUp64(void* p) {
    auto* bytes = static_cast<unsigned char*>(p);
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    return bytes + (round64(address) - address);
}

}  // namespace FPS_VARIANT
}  // namespace fps
