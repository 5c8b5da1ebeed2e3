// Sample rings to and from vectors, for the engine tests.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Resets `ring` to exactly x.size() slots holding the samples of x.
inline void fill_ring(SignalRingBuffer& ring, const std::vector<float>& x) {
    ring.reset(static_cast<int>(x.size()));
    ring.push_block(x.data(), static_cast<int>(x.size()));
}

// The ring's samples, oldest first.
inline std::vector<float> ring_values(const SignalRingBuffer& ring) {
    std::vector<float> v(static_cast<std::size_t>(ring.count));
    for (int i = 0; i < ring.count; ++i) v[static_cast<std::size_t>(i)] = ring.at(i);
    return v;
}

}  // namespace lurvanto
