#include "engine/windows.h"

#include <cmath>

#include "engine/ring_buffer.h"

namespace lurvanto {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;

// cos(c * i / (n - 1)) with the argument formed in double precision and the
// cosine taken in single precision.  A one-point window is its own centre
// (argument c / 2, where every window here peaks at 1), so no division by
// zero reaches it.
inline float window_cos(double c, int i, int n) {
    const double arg = n > 1 ? c * i / (n - 1) : c * 0.5;
    return std::cos(static_cast<float>(arg));
}

// Fills n values with a0 - a1*cos(2 pi i/(n-1)) + a2*cos(4 pi i/(n-1)).
void cosine_sum_window(float* values, int n, float a0, float a1, float a2) {
    for (int i = 0; i < n; ++i) {
        float w = a0 - a1 * window_cos(TWO_PI, i, n);
        if (a2 != 0.0f) w = w + a2 * window_cos(FOUR_PI, i, n);
        values[i] = w;
    }
}

}  // namespace

void normalise_unit_sum(float* values, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += values[i];
    for (int i = 0; i < n; ++i) values[i] /= sum;
}

void blackman_window(float* values, int n, bool normalise) {
    if (n < 1) return;
    // a0 = (1 - alpha) / 2 and a2 = alpha / 2 with alpha = 0.16, both rounded once to
    // single precision; the literal 0.42f is one unit in the last place lower.
    constexpr float alpha = 0.16f;
    cosine_sum_window(values, n, (1.0f - alpha) * 0.5f, 0.5f, alpha * 0.5f);
    if (normalise) normalise_unit_sum(values, n);
}

void hann_window_unit_sum(float* values, int n) {
    if (n < 1) return;
    cosine_sum_window(values, n, 0.5f, 0.5f, 0.0f);
    normalise_unit_sum(values, n);
}

void hamming_window_unit_sum(float* values, int n) {
    if (n < 1) return;
    cosine_sum_window(values, n, 25.0f / 46.0f, 21.0f / 46.0f, 0.0f);
    normalise_unit_sum(values, n);
}

void magnitude_to_db(float fs, const AlignedFloatVector& magnitudes, float* bins_per_hz,
                     AlignedFloatVector& decibels) {
    const int n = magnitudes.length;
    *bins_per_hz = static_cast<float>(2 * n - 2) / fs;
    decibels.resize_with_length(n);
    for (int i = 0; i < n; ++i) decibels[i] = 20.0f * std::log10(std::fabs(magnitudes[i]));
}

}  // namespace lurvanto
