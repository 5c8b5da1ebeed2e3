// The real-data prime-factor passes of the any-length engines (AVX2, AVX-512,
// APX), one at a time: the ordinary pass of every radix in both directions
// and the permuting pass of the last prime in both directions, against
// double-precision DFTs over a table of shapes, with guards around every
// output; the 512-bit engines' results equal the AVX2 engine's bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "anylen/anylen_api.h"
#include "anylen_kernel_support.h"
#include "wide_variants.h"

namespace {

using anylentest::cd;
using anylentest::errorBound;
using anylentest::root;
using anylentest::rootTable;

using PassFn = void (*)(int, int, const float*, float*, int, int, const float*, const float*);
using PermutingFn = void (*)(int, int, const float*, int, float*, int, int, const std::int32_t*, const float*);

struct PrimeVariant {
    const char* name;
    int index;
    PassFn pass;
    PermutingFn permuting;
};
const PrimeVariant kAvx2 = {"avx2", 1, &fps::avx2::primeFactorPass, &fps::avx2::primeFactorPermutingPass};
const PrimeVariant kVariants[] = {
    kAvx2,
    {"avx512", 2, &fps::avx512::primeFactorPass, &fps::avx512::primeFactorPermutingPass},
    {"apx", 3, &fps::apx::primeFactorPass, &fps::apx::primeFactorPermutingPass},
};
void PrintTo(const PrimeVariant& v, std::ostream* os) { *os << v.name; }
std::string nameOf(const ::testing::TestParamInfo<PrimeVariant>& info) { return info.param.name; }

constexpr float kGuard = 1234.5f;
constexpr int kGuardCount = 19;

// Radices with compile-time roots and, through their root tables, the primes
// the planner gives the generic passes (17 to 47) and radix 1 (a copy).
const int kRadices[] = {1, 3, 5, 7, 11, 13, 17, 19, 47};

float signal(std::uint32_t i, std::uint32_t seed) { return float(anylentest::signal(i, seed)); }

// Bin k (any k) of the odd-length Perm spectrum of L floats at s.
cd permBin(const float* s, std::int64_t L, std::int64_t k) {
    k %= L;
    if (k == 0) return s[0];
    if (2 * k < L) return {s[2 * k - 1], s[2 * k]};
    return {s[2 * (L - k) - 1], -s[2 * (L - k)]};
}

// `count` floats with guards before and after.
struct Guarded {
    std::vector<float> v;
    explicit Guarded(std::size_t count) : v(count + 2 * kGuardCount, kGuard) {}
    float* p() { return v.data() + kGuardCount; }
    bool guardsIntact() const {
        for (int g = 0; g < kGuardCount; ++g)
            if (v[g] != kGuard || v[v.size() - 1 - g] != kGuard) return false;
        return true;
    }
};

double relRms(const std::vector<double>& got, const std::vector<double>& ref) {
    double num = 0, den = 0;
    for (std::size_t k = 0; k < ref.size(); ++k) {
        num += (got[k] - ref[k]) * (got[k] - ref[k]);
        den += ref[k] * ref[k];
    }
    return den == 0 ? std::sqrt(num) : std::sqrt(num / den);
}

class AnyLenPrime : public ::testing::TestWithParam<PrimeVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }
};

// Ordinary passes on leg lengths 1 (index 0 only), below, at and beyond the
// vector widths, one block and enough blocks that indices of different blocks
// share a vector.  Forward: p sub-spectra of M floats
// to one spectrum of p M; inverse: the reverse.
TEST_P(AnyLenPrime, OrdinaryPassOfEveryRadix) {
    struct Shape {
        int M, blocks;
    };
    const Shape shapes[] = {{1, 1}, {1, 20}, {3, 2}, {3, 17}, {7, 1}, {7, 9}, {17, 3}, {33, 1}, {35, 2}, {49, 1}};
    for (int p : kRadices) {
        const std::vector<float> roots = rootTable(p);
        for (const Shape& sh : shapes) {
            const int M = sh.M, h = (M - 1) / 2;
            const std::int64_t L = std::int64_t(p) * M, total = L * sh.blocks;
            // w_j(d) = e^(-2 pi i jd / L): real parts, then imaginary parts.
            std::vector<float> tw(2 * (p > 1 ? p - 1 : 0) * h + 1);
            for (int j = 1; j < p; ++j)
                for (int d = 1; d <= h; ++d) {
                    const cd w = root(std::int64_t(j) * d, L, false);
                    tw[(j - 1) * h + d - 1] = float(w.real());
                    tw[(p - 1) * h + (j - 1) * h + d - 1] = float(w.imag());
                }
            std::vector<float> src(total);
            for (std::int64_t k = 0; k < total; ++k) src[k] = signal(std::uint32_t(k), p * 100 + M);
            for (int direction : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "p " << p << " M " << M << " blocks " << sh.blocks
                                                  << " direction " << direction);
                Guarded out(total);
                const std::vector<float> before = src;
                GetParam().pass(p, direction, src.data(), out.p(), M, sh.blocks, tw.data(), roots.data());
                EXPECT_EQ(src, before);
                EXPECT_TRUE(out.guardsIntact());
                std::vector<double> got(out.p(), out.p() + total), ref(total);
                for (int b = 0; b < sh.blocks; ++b) {
                    const float* s = src.data() + b * L;
                    double* r = ref.data() + b * L;
                    if (direction == 1) {
                        // Y[k] = sum_j e^(-2 pi i jk/L) A_j[k mod M], k = 0 .. (L-1)/2.
                        for (std::int64_t k = 0; 2 * k < L; ++k) {
                            cd y = 0;
                            for (int j = 0; j < p; ++j) y += root(j * k, L, false) * permBin(s + j * M, M, k);
                            if (k == 0) {
                                r[0] = y.real();
                            } else {
                                r[2 * k - 1] = y.real();
                                r[2 * k] = y.imag();
                            }
                        }
                    } else {
                        // A_j[d] = e^(+2 pi i jd/L) sum_q Y[q M + d] e^(+2 pi i qj/p).
                        for (int j = 0; j < p; ++j)
                            for (int d = 0; d <= h; ++d) {
                                cd a = 0;
                                for (int q = 0; q < p; ++q) a += permBin(s, L, std::int64_t(q) * M + d) * root(q * j, p, true);
                                a *= root(std::int64_t(j) * d, L, true);
                                if (d == 0) {
                                    r[j * M] = a.real();
                                } else {
                                    r[j * M + 2 * d - 1] = a.real();
                                    r[j * M + 2 * d] = a.imag();
                                }
                            }
                    }
                }
                EXPECT_LE(relRms(got, ref), errorBound(int(L)));
                if (GetParam().index != kAvx2.index) {
                    Guarded mine(total);
                    kAvx2.pass(p, direction, src.data(), mine.p(), M, sh.blocks, tw.data(), roots.data());
                    EXPECT_EQ(std::vector<float>(out.p(), out.p() + total),
                              std::vector<float>(mine.p(), mine.p() + total));
                }
            }
        }
    }
}

// Permuting passes: one sub-block, blocks whose offsets cover every first
// sample (the engine's top-level run; lanes over consecutive samples) with
// instance counts below, at and beyond the vector widths, and blocks spread
// over a longer sample side (the recursion's runs).  Every sample position
// the pass does not own keeps its guard.
TEST_P(AnyLenPrime, PermutingPassOfEveryRadix) {
    struct Shape {
        int d, step;
        std::vector<std::int32_t> offsets;  // one per block
    };
    const Shape shapes[] = {
        {1, 1, {0}},
        {3, 1, {0}},
        {9, 1, {0}},
        {5, 3, {0, 2, 1}},
        {7, 9, {0, 3, 6, 1, 4, 7, 2, 5, 8}},
        {5, 27, {0, 9, 18}},
        {3, 6, {0, 3}},
    };
    for (int p : kRadices) {
        const std::vector<float> roots = rootTable(p);
        for (const Shape& sh : shapes) {
            const int blocks = int(sh.offsets.size());
            const std::int64_t spectra = std::int64_t(blocks) * sh.d * p;
            std::int64_t samples = 0;
            for (std::int32_t o : sh.offsets)
                samples = std::max<std::int64_t>(samples, o + std::int64_t(sh.step) * (sh.d - 1 + sh.d * (p - 1)) + 1);
            // Sample positions owned by the pass.
            std::vector<bool> owned(samples, false);
            for (int j = 0; j < blocks; ++j)
                for (int i = 0; i < sh.d; ++i)
                    for (int r = 0; r < p; ++r) owned[sh.offsets[j] + std::int64_t(sh.step) * (i + sh.d * r)] = true;
            for (int direction : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "p " << p << " d " << sh.d << " step " << sh.step << " blocks "
                                                  << blocks << " direction " << direction);
                const bool fwd = direction == 1;
                const std::int64_t inCount = fwd ? samples : spectra, outCount = fwd ? spectra : samples;
                std::vector<float> src(inCount);
                for (std::int64_t k = 0; k < inCount; ++k) src[k] = signal(std::uint32_t(k), p * 7 + sh.d);
                Guarded out(outCount);
                GetParam().permuting(p, direction, src.data(), sh.step, out.p(), sh.d, blocks, sh.offsets.data(),
                                     roots.data());
                EXPECT_TRUE(out.guardsIntact());
                std::vector<double> got, ref;
                for (int j = 0; j < blocks; ++j)
                    for (int i = 0; i < sh.d; ++i) {
                        const std::int64_t spec = (std::int64_t(j) * sh.d + i) * p;
                        auto at = [&](int r) { return sh.offsets[j] + std::int64_t(sh.step) * (i + sh.d * r); };
                        if (fwd) {
                            for (int q = 0; 2 * q < p; ++q) {
                                cd y = 0;
                                for (int r = 0; r < p; ++r) y += double(src[at(r)]) * root(std::int64_t(q) * r, p, false);
                                ref.push_back(y.real());
                                got.push_back(out.p()[spec + (q == 0 ? 0 : 2 * q - 1)]);
                                if (q > 0) {
                                    ref.push_back(y.imag());
                                    got.push_back(out.p()[spec + 2 * q]);
                                }
                            }
                        } else {
                            for (int r = 0; r < p; ++r) {
                                cd x = 0;
                                for (int q = 0; q < p; ++q)
                                    x += permBin(src.data() + spec, p, q) * root(std::int64_t(q) * r, p, true);
                                ref.push_back(x.real());
                                got.push_back(out.p()[at(r)]);
                            }
                        }
                    }
                EXPECT_LE(relRms(got, ref), errorBound(p));
                if (!fwd) {
                    for (std::int64_t k = 0; k < samples; ++k) {
                        if (!owned[k]) {
                            EXPECT_EQ(out.p()[k], kGuard) << k;
                        }
                    }
                }
                if (GetParam().index != kAvx2.index) {
                    Guarded mine(outCount);
                    kAvx2.permuting(p, direction, src.data(), sh.step, mine.p(), sh.d, blocks, sh.offsets.data(),
                                    roots.data());
                    EXPECT_EQ(std::vector<float>(out.p(), out.p() + outCount),
                              std::vector<float>(mine.p(), mine.p() + outCount));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, AnyLenPrime, ::testing::ValuesIn(kVariants), nameOf);

}  // namespace
