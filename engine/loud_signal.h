// Very loud signals: the engine's frame energies, power spectra and correlations are
// single precision, and a signal peaking far beyond the audio range overflows them on
// its way to NaN.  Such a signal is analysed at unit scale: scaled by a power of two,
// which is exact and commutes with the arithmetic, so that the floors and thresholds
// act as they do on ordinary signals.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Peaks above this are scaled (ordinary signals, even integer sample values, stay far below).
inline constexpr float LOUD_PEAK = 0x1p32f;

// Power-of-two exponent e such that a signal peaking above LOUD_PEAK, scaled by 2^-e,
// peaks in [0.5, 1); 0 for any other signal.  Non-finite samples are left out of the peak.
inline int loud_signal_exponent(const SignalRingBuffer& signal) {
    // The largest finite magnitude, kept in running maxima of four-lane vectors over
    // consecutive samples: the largest value does not depend on the order in which the
    // magnitudes are compared.  NaN and infinite samples count as 0.
    typedef float f4 __attribute__((vector_size(16)));
    typedef std::int32_t i4 __attribute__((vector_size(16)));
    constexpr int VECTORS = 4;
    const f4 largest = f4{} + std::numeric_limits<float>::max();
    f4 lane[VECTORS] = {};
    auto take = [&](f4& m, const float* p) {
        f4 x;
        std::memcpy(&x, p, sizeof x);
        const f4 a = reinterpret_cast<f4>(reinterpret_cast<i4>(x) & 0x7fffffff);
        const f4 finite = reinterpret_cast<f4>(reinterpret_cast<i4>(a) & (a <= largest));
        m = finite > m ? finite : m;
    };
    float peak = 0.0f;
    signal.for_each_run(0, signal.count, [&](const float* p, int, int len) {
        int i = 0;
        for (; i + 4 * VECTORS <= len; i += 4 * VECTORS)
            for (int k = 0; k < VECTORS; ++k) take(lane[k], p + i + 4 * k);
        for (; i < len; ++i) {
            const float a = std::fabs(p[i]);
            if (a > peak && a <= std::numeric_limits<float>::max()) peak = a;
        }
    });
    for (const f4& m : lane)
        for (int j = 0; j < 4; ++j) peak = m[j] > peak ? m[j] : peak;
    return peak > LOUD_PEAK ? std::ilogb(peak) + 1 : 0;
}

// Every sample times 2^e: exact, apart from the underflow of samples far below the peak.
inline void scale_by_power_of_two(SignalRingBuffer& signal, int e) {
    signal.for_each_run(0, signal.count, [&](float* p, int, int len) {
        for (int i = 0; i < len; ++i) p[i] = std::ldexp(p[i], e);
    });
}

}  // namespace lurvanto
