// Timing helpers shared by the benchmarks.
#pragma once

#include <chrono>
#include <cstddef>

namespace bench {

using Clock = std::chrono::steady_clock;

// Number of calls of body() that take at least `minSeconds`. The first call is
// made untimed: it pays for the first touch of pages no call has written yet
// and for cold caches (a real pair of order 14-16 on freshly allocated outputs:
// 70-500 us, now and then 1.6-4.3 ms on this virtual machine). Each count is
// then timed three times and the fastest kept, so that one slow call cannot
// stop the doubling early. A count cut to one call per round made every timed
// call run cold after the other contenders' rounds in a benchmark that
// alternates them: 1.15-1.8x the contender's time at orders 14-16.
template <class F>
std::size_t calibrate(F&& body, double minSeconds = 0.02) {
    body();
    std::size_t reps = 1;
    for (;;) {
        double fastest = 1e300;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto t0 = Clock::now();
            for (std::size_t i = 0; i < reps; ++i) body();
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            if (seconds < fastest) fastest = seconds;
        }
        if (fastest >= minSeconds) return reps;
        reps *= 2;
    }
}

}  // namespace bench
