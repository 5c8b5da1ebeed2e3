// Timing helpers shared by the benchmarks.
#pragma once

#include <chrono>
#include <cstddef>

namespace bench {

using Clock = std::chrono::steady_clock;

// Number of calls of body() that take at least `minSeconds`.
template <class F>
std::size_t calibrate(F&& body, double minSeconds = 0.02) {
    std::size_t reps = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < reps; ++i) body();
        if (std::chrono::duration<double>(Clock::now() - t0).count() >= minSeconds) return reps;
        reps *= 2;
    }
}

}  // namespace bench
