// What the tests of the any-length pass kernels share: the error bound, a
// deterministic test signal, double-precision roots and the (cos, -sin) root
// table of a radix without a compile-time butterfly.
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace anylentest {

using cd = std::complex<double>;

// Relative RMS error allowed for a transform of n points.
inline double errorBound(int n) { return 5.9604645e-8 * (4.0 + std::log2(double(n))); }

// Values in [-1, 1], a function of the index and the seed.
inline double signal(std::uint32_t i, std::uint32_t seed) {
    std::uint32_t s = (i + 1) * 2654435761u ^ (seed * 40503u + 7u);
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return double(s % 20001) / 10000.0 - 1.0;
}

// e^(-+2 pi i k / n) in double precision.
inline cd root(std::int64_t k, std::int64_t n, bool inverse) {
    const double a = 2.0 * M_PI * double(k % n) / double(n);
    return {std::cos(a), inverse ? std::sin(a) : -std::sin(a)};
}

// The (cos, -sin) root table of r points.
inline std::vector<float> rootTable(int r) {
    std::vector<float> t(2 * r);
    for (int j = 0; j < r; ++j) {
        const cd w = root(j, r, false);
        t[2 * j] = float(w.real());
        t[2 * j + 1] = float(w.imag());
    }
    return t;
}

}  // namespace anylentest
