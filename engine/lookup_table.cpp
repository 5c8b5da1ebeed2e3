/*
 * Fills sampled curves for decibel conversion, sine and cosine, soft clipping and a raised-cosine
 * kernel. Most pass a start, step, point count and function to build; the soft clipper writes its
 * fields and samples directly.
 */
#include "engine/lookup_table.h"

#include <cmath>

namespace lurvanto {

namespace {
constexpr float PI_F = 3.14159274f;
constexpr float TWO_PI_F = 6.28318548f;

float sinc(float u) {
    // The limit at zero, where the division would give NaN.
    if (u == 0.0f) return 1.0f;
    const float a = PI_F * u;
    return std::sin(a) / a;
}
}  // namespace

LookupTable LookupTable::make_lin2db() {
    LookupTable t;
    const float lo = 0x1p-23f;
    // Starting at 2^-23 keeps log10 away from zero; 1199 steps between 1200 points end at 1.0.
    t.build(lo, (1.0f - lo) / 1199.0f, 1200, [](float x) {
        return static_cast<float>(20.0 * std::log10(static_cast<double>(x)));
    });
    return t;
}

LookupTable LookupTable::make_db2lin() {
    LookupTable t;
    t.build(-300.0f, 300.0f / 1199.0f, 1200, [](float x) {
        if (x >= 0.0f) return 1.0f;
        if (x <= -300.0f) return 0.0f;
        return static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(x)));
    });
    return t;
}

LookupTable LookupTable::make_cos() {
    LookupTable t;
    t.build(0.0f, TWO_PI_F / 999.0f, 1000, [](float x) { return std::cos(x); });
    return t;
}

LookupTable LookupTable::make_sin() {
    LookupTable t;
    t.build(0.0f, TWO_PI_F / 999.0f, 1000, [](float x) { return std::sin(x); });
    return t;
}

LookupTable LookupTable::make_soft_clip() {
    LookupTable t;
    t.x_min = 0.0f;
    t.x_max = 3.0f;
    t.step = 0.005f;
    t.count = 601;
    // Reciprocal of step: x = 1 maps to index 200, where r = 2/3 and the sample is 1 - 8/27, about
    // 0.704.
    t.scale = 200.0f;
    t.data.reset(new float[601]);
    for (int i = 0; i < 601; ++i) {
        const double r = 1.0 - (i * 0.005) / 3.0;
        t.data[i] = static_cast<float>(1.0 - r * r * r);
    }
    return t;
}

void KernelTable::build_raised_cosine(float roll_off) {
    taps = 5;
    beta = roll_off;
    data.reset();
    const float edge = 1.0f / (2.0f * beta);
    build(0.0f, 6.0f / 239.0f, 240, [this, edge](float x) {
        // Here 1 - q * q is zero, so the limit is returned; beta 0.5 puts this at x = 1.
        if (std::fabs(x) == edge) return (PI_F / 4.0f) * sinc(edge);
        const float q = (2.0f * beta) * x;
        return sinc(x) * std::cos((PI_F * beta) * x) / (1.0f - q * q);
    });
}

}  // namespace lurvanto
