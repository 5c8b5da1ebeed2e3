// Functions sampled on a uniform single-precision grid and read by linear
// interpolation: decibel conversions, cosine, sine, the soft-clip curve and the
// raised-cosine resampling kernel.
#pragma once

#include <memory>

namespace lurvanto {

class LookupTable {
public:
    float x_min = 0.0f;
    float x_max = 0.0f;   // abscissa of the last entry actually generated
    float scale = 0.0f;   // (count - 1) / (x_max - x_min)
    float step = 0.0f;    // grid step used to generate the entries
    int count = 0;
    std::unique_ptr<float[]> data;

    // The load-time tables.
    static LookupTable make_lin2db();     // 20 log10(x) on [2^-23, 1], 1200 entries
    static LookupTable make_db2lin();     // 10^(x/20) on [-300, 0], 1200 entries
    static LookupTable make_cos();        // cos on [0, 2 pi], 1000 entries
    static LookupTable make_sin();        // sin on [0, 2 pi], 1000 entries
    static LookupTable make_soft_clip();  // 1 - (1 - x/3)^3 on [0, 3], 601 entries

    void release() { data.reset(); }

    // Clamped linear interpolation; an x less than one step below x_min
    // extrapolates from the first two entries.
    float interpolate(float x) const {
        const float t = (x - x_min) * scale;
        if (t >= static_cast<float>(count - 1)) return data[count - 1];
        if (!(t > -1.0f)) return data[0];  // also NaN
        const int i = static_cast<int>(t);
        const float f = t - static_cast<float>(i);
        return (1.0f - f) * data[i] + f * data[i + 1];
    }

    // The soft clipper's read: 1.0 at and beyond the table's end.
    float soft_clip_read(float t) const {
        const float u = t * scale;
        if (!(u < static_cast<float>(count - 1))) return 1.0f;
        if (!(u > -1.0f)) return data[0];
        const int k = static_cast<int>(u);
        const float f = u - static_cast<float>(k);
        return (1.0f - f) * data[k] + f * data[k + 1];
    }

    // Entry nearest to x; x is expected within [x_min, x_max] (the index is
    // clamped to the table all the same).
    float nearest(float x) const { return data[nearest_index(x)]; }
    int nearest_index(float x) const {
        const float t = (x - x_min) * scale + 0.5f;
        if (!(t > 0.0f)) return 0;
        if (t >= static_cast<float>(count - 1)) return count - 1;
        return static_cast<int>(t);
    }

protected:
    // x_min, step and count as given; entry i = f(x_i) with x_(i+1) = x_i + step
    // rounded to single precision; then x_max and scale from the last x.
    template <typename F>
    void build(float x0, float grid_step, int n, F&& f) {
        x_min = x0;
        step = grid_step;
        count = n;
        data.reset(new float[static_cast<std::size_t>(n)]);
        float x = x0;
        float last = x0;
        for (int i = 0; i < n; ++i) {
            data[i] = f(x);
            last = x;
            x = x + grid_step;
        }
        x_max = last;
        scale = static_cast<float>(n - 1) / (x_max - x_min);
    }
};

// The raised-cosine interpolation kernel of the fractional resampler.
class KernelTable : public LookupTable {
public:
    int taps = 5;
    float beta = 0.0f;

    // 240 entries over [0, 6] of sinc(x) cos(pi beta x) / (1 - (2 beta x)^2),
    // with (pi/4) sinc(1/(2 beta)) where |x| = 1/(2 beta).
    void build_raised_cosine(float roll_off);
};

// One set of load-time tables per process; read-only after load.
inline const LookupTable lin2db_table = LookupTable::make_lin2db();
inline const LookupTable db2lin_table = LookupTable::make_db2lin();
inline const LookupTable cos_table = LookupTable::make_cos();
inline const LookupTable sin_table = LookupTable::make_sin();
inline const LookupTable soft_clip_table = LookupTable::make_soft_clip();

}  // namespace lurvanto
