// Very loud signals: the engine's frame energies, power spectra and correlations are
// single precision, and a signal peaking far beyond the audio range overflows them on
// its way to NaN.  Such a signal is analysed at unit scale: scaled by a power of two,
// which is exact and commutes with the arithmetic, so that the floors and thresholds
// act as they do on ordinary signals.
#pragma once

#include <cmath>
#include <limits>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Peaks above this are scaled (ordinary signals, even integer sample values, stay far below).
inline constexpr float LOUD_PEAK = 0x1p32f;

// Power-of-two exponent e such that a signal peaking above LOUD_PEAK, scaled by 2^-e,
// peaks in [0.5, 1); 0 for any other signal.  Non-finite samples are left out of the peak.
inline int loud_signal_exponent(const SignalRingBuffer& signal) {
    float peak = 0.0f;
    signal.for_each_run(0, signal.count, [&](const float* p, int, int len) {
        for (int i = 0; i < len; ++i) {
            const float a = std::fabs(p[i]);
            if (a > peak && a <= std::numeric_limits<float>::max()) peak = a;
        }
    });
    return peak > LOUD_PEAK ? std::ilogb(peak) + 1 : 0;
}

// Every sample times 2^e: exact, apart from the underflow of samples far below the peak.
inline void scale_by_power_of_two(SignalRingBuffer& signal, int e) {
    signal.for_each_run(0, signal.count, [&](float* p, int, int len) {
        for (int i = 0; i < len; ++i) p[i] = std::ldexp(p[i], e);
    });
}

}  // namespace lurvanto
