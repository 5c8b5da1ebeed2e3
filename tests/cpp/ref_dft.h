// Double-precision reference transforms for the FFT tests.
//
// dftDirect is the plain O(N^2) sum; fftDouble is an iterative radix-2 FFT in
// double precision whose twiddles are computed one by one with sin/cos (no
// recurrences), used as the reference for large N after it has been checked
// against dftDirect.  The real helpers work in the Perm layout: X[0], X[N/2],
// then Re, Im of X[1..N/2-1].
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace refdft {

using cd = std::complex<double>;

// std::uniform_real_distribution<float>(a, b) for generators of 32-bit
// outputs: one output over 2^32, below 1, scaled into [a, b).  The same values
// as the standard library's, without the two long-double logarithms it takes
// per value, which were a quarter of some tests under the sanitizers.
struct UniformFloats {
    float a, b;
    template <class Rng>
    float operator()(Rng& rng) const {
        static_assert(Rng::min() == 0 && Rng::max() == 0xFFFFFFFFu, "a generator of 32-bit outputs");
        float canonical = static_cast<float>(rng()) * 0x1p-32f;
        if (canonical >= 1.0f) canonical = std::nextafter(1.0f, 0.0f);
        return canonical * (b - a) + a;
    }
};

// X[k] = sum x[n] e^(-+2 pi i k n / N) (minus forward, plus inverse), unscaled.
inline std::vector<cd> dftDirect(const std::vector<cd>& x, bool inverse) {
    const std::size_t n = x.size();
    std::vector<cd> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        cd acc = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double ang = sign * 2.0 * M_PI * static_cast<double>((k * j) % n) / static_cast<double>(n);
            acc += x[j] * cd(std::cos(ang), std::sin(ang));
        }
        out[k] = acc;
    }
    return out;
}

// The same sum for any length through a table of the N roots (no trigonometry
// in the inner loop): the reference of the any-length tests and benchmarks.
inline std::vector<cd> dftTable(const std::vector<cd>& x, bool inverse) {
    const std::size_t n = x.size();
    std::vector<cd> w(n), out(n);
    for (std::size_t k = 0; k < n; ++k) w[k] = std::polar(1.0, (inverse ? 2.0 : -2.0) * M_PI * double(k) / double(n));
    for (std::size_t k = 0; k < n; ++k) {
        cd acc = 0;
        std::size_t idx = 0;
        for (std::size_t j = 0; j < n; ++j) {
            acc += x[j] * w[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        out[k] = acc;
    }
    return out;
}

// In-place radix-2 FFT of a power-of-two length, unscaled.  The arithmetic
// is written out on real and imaginary parts (no complex multiplication
// helper) so that it stays fast in sanitizer builds.
inline void fftDouble(std::vector<cd>& a, bool inverse) {
    const std::size_t n = a.size();
    if (n < 2) return;
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<double> wr(n / 2), wi(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double ang = sign * 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        wr[k] = std::cos(ang);
        wi[k] = std::sin(ang);
    }
    double* d = reinterpret_cast<double*>(a.data());
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t step = n / len, half = len / 2;
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t j = 0; j < half; ++j) {
                double* u = d + 2 * (i + j);
                double* v = d + 2 * (i + j + half);
                const double c = wr[j * step], s = wi[j * step];
                const double vr = v[0] * c - v[1] * s, vi = v[0] * s + v[1] * c;
                v[0] = u[0] - vr;
                v[1] = u[1] - vi;
                u[0] += vr;
                u[1] += vi;
            }
    }
}

// Complex DFT of any power-of-two length: direct below 64 points.
inline std::vector<cd> dft(std::vector<cd> x, bool inverse) {
    if (x.size() < 64) return dftDirect(x, inverse);
    fftDouble(x, inverse);
    return x;
}

// Forward real DFT of N = x.size() samples, as N doubles in the Perm layout.
inline std::vector<double> realForwardPerm(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<double> perm(n);
    if (n == 1) {
        perm[0] = x[0];
        return perm;
    }
    // Half-length complex transform of (x[2j], x[2j+1]), then the real split.
    const std::size_t m = n / 2;
    std::vector<cd> z(m);
    for (std::size_t j = 0; j < m; ++j) z[j] = cd(x[2 * j], x[2 * j + 1]);
    z = dft(std::move(z), false);
    for (std::size_t k = 0; k <= m; ++k) {
        const cd zk = z[k % m], zm = std::conj(z[(m - k) % m]);
        const cd even = 0.5 * (zk + zm), odd = cd(0, -0.5) * (zk - zm);
        const double ang = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        const cd X = even + cd(std::cos(ang), std::sin(ang)) * odd;
        if (k == 0) perm[0] = X.real();
        else if (k == m) perm[1] = X.real();
        else {
            perm[2 * k] = X.real();
            perm[2 * k + 1] = X.imag();
        }
    }
    return perm;
}

// Inverse real DFT (unscaled) of a Perm spectrum of N values, through a
// half-length complex inverse: z[j] = x[2j] + i x[2j+1] is the inverse DFT of
// Y[k] = (X[k] + X[k+M]) + i e^(2 pi i k/N) (X[k] - X[k+M]), X[k+M] = conj(X[M-k]).
inline std::vector<double> realInverseFromPerm(const std::vector<double>& perm) {
    const std::size_t n = perm.size();
    if (n == 1) return {perm[0]};
    const std::size_t m = n / 2;
    auto bin = [&](std::size_t k) -> cd {
        if (k == 0) return perm[0];
        if (k == m) return perm[1];
        if (k < m) return cd(perm[2 * k], perm[2 * k + 1]);
        return std::conj(cd(perm[2 * (n - k)], perm[2 * (n - k) + 1]));
    };
    std::vector<cd> y(m);
    for (std::size_t k = 0; k < m; ++k) {
        const cd a = bin(k), b = bin(k + m);
        const double ang = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        const cd d = a - b, w(std::cos(ang), std::sin(ang));
        // i * w * d written out
        const double wdr = w.real() * d.real() - w.imag() * d.imag();
        const double wdi = w.real() * d.imag() + w.imag() * d.real();
        y[k] = (a + b) + cd(-wdi, wdr);
    }
    y = dft(std::move(y), true);
    std::vector<double> out(n);
    for (std::size_t j = 0; j < m; ++j) {
        out[2 * j] = y[j].real();
        out[2 * j + 1] = y[j].imag();
    }
    return out;
}

// One bin of the forward DFT of a real signal, summed directly in double
// precision (spot checks of very long transforms).  The phasor is advanced by
// multiplication and recomputed exactly every 1024 samples.
inline cd realDftBin(const float* x, std::int64_t n, std::int64_t k) {
    const auto angle = [&](std::int64_t j) {
        const auto t = static_cast<std::int64_t>((static_cast<unsigned __int128>(k) * j) % n);
        return -2.0 * M_PI * static_cast<double>(t) / static_cast<double>(n);
    };
    const double a1 = angle(1);
    const double sr = std::cos(a1), si = std::sin(a1);
    double accr = 0, acci = 0;
    for (std::int64_t j0 = 0; j0 < n; j0 += 1024) {
        const double a = angle(j0);
        double wr = std::cos(a), wi = std::sin(a);
        const std::int64_t end = j0 + 1024 < n ? j0 + 1024 : n;
        for (std::int64_t j = j0; j < end; ++j) {
            accr += static_cast<double>(x[j]) * wr;
            acci += static_cast<double>(x[j]) * wi;
            const double t = wr * sr - wi * si;
            wi = wr * si + wi * sr;
            wr = t;
        }
    }
    return cd(accr, acci);
}

// sqrt(sum (got - ref)^2 / sum ref^2).
template <class T>
inline double relRms(const T* got, const std::vector<double>& ref, double scale = 1.0) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const double r = ref[i] * scale, d = static_cast<double>(got[i]) - r;
        num += d * d;
        den += r * r;
    }
    return den > 0 ? std::sqrt(num / den) : std::sqrt(num);
}

}  // namespace refdft
