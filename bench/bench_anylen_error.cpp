// Relative RMS error of the any-length engines against a double-precision DFT
// at lengths their chirp convolution serves (prime lengths above the factor
// planner's reach, and an even length whose half is one): the complex forward
// and inverse, the real forward and inverse (Perm layout, unscaled), each
// over a few seeded inputs uniform in [-1, 1].  Prints one line per length,
// transform and engine this processor runs, with the mean and the worst error
// over the seeds; run it before and after a change to the engines' rounding.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "anylen/anylen_api.h"
#include "core/test_seam.h"
#include "core/wide_plans.h"
#include "fps/fps.h"
#include "ref_dft.h"

namespace {

using cd = std::complex<double>;
using RealEntry = int (*)(const float*, float*, const fps::AnyLenRealPlan*, unsigned char*);
using ComplexEntry = int (*)(const float*, float*, const fps::AnyLenComplexPlan*, unsigned char*);
using SizeQuery = int (*)(int, int, int, int*, int*, int*);

struct Engine {
    const char* name;
    int index;
    SizeQuery getSize, complexGetSize;
    int (*init)(int, int, int, unsigned char*, unsigned char*);
    int (*complexInit)(int, int, int, fps::AnyLenComplexPlan*, unsigned char*);
    RealEntry fwd, inv;
    ComplexEntry complexFwd, complexInv;
};
#define ERROR_ENGINE(v, idx)                                                                                    \
    Engine {                                                                                                    \
        #v, idx, &fps::v::anyLenGetSize, &fps::v::anyLenComplexGetSize, &fps::v::anyLenInit,                    \
            &fps::v::anyLenComplexInit, &fps::v::anyLenFwdPerm, &fps::v::anyLenInvPerm, &fps::v::anyLenComplexFwd, \
            &fps::v::anyLenComplexInv                                                                           \
    }
const Engine kEngines[] = {ERROR_ENGINE(avx2, 1), ERROR_ENGINE(avx512, 2), ERROR_ENGINE(apx, 3)};
#undef ERROR_ENGINE

// A plan in 64-byte aligned blocks of its own.
struct EnginePlan {
    unsigned char *spec = nullptr, *init = nullptr, *work = nullptr;
    bool make(const Engine& e, bool complex, int n) {
        int sb = 0, ib = 0, wb = 0;
        if ((complex ? e.complexGetSize : e.getSize)(n, FLAG_NO_SCALE, 0, &sb, &ib, &wb) != STATUS_OK) return false;
        spec = fpsAllocBytes(sb);
        init = ib ? fpsAllocBytes(ib) : nullptr;
        work = wb ? fpsAllocBytes(wb) : nullptr;
        return complex ? e.complexInit(n, FLAG_NO_SCALE, 0, reinterpret_cast<fps::AnyLenComplexPlan*>(spec), init) ==
                             STATUS_OK
                       : e.init(n, FLAG_NO_SCALE, 0, spec, init) == STATUS_OK;
    }
    ~EnginePlan() {
        if (spec) coreFree(spec);
        if (init) coreFree(init);
        if (work) coreFree(work);
    }
};

// Unscaled DFT in double precision through a table of roots.
std::vector<cd> dft(const std::vector<cd>& x, bool inverse) { return refdft::dftTable(x, inverse); }

double relRms(const std::vector<float>& got, const std::vector<double>& want) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        num += (got[i] - want[i]) * (got[i] - want[i]);
        den += want[i] * want[i];
    }
    return std::sqrt(num / den);
}

// The Perm layout of bins 0 .. n/2 of a real sequence's spectrum.
std::vector<double> perm(const std::vector<cd>& X, int n) {
    std::vector<double> out(n);
    out[0] = X[0].real();
    if (n % 2 == 0) out[1] = X[n / 2].real();
    for (int k = 1; k < (n + 1) / 2; ++k) {
        out[2 * k - (n % 2)] = X[k].real();
        out[2 * k + 1 - (n % 2)] = X[k].imag();
    }
    return out;
}

struct Case {
    std::vector<float> in;
    std::vector<double> want;
};

// Transform t (0 complex forward, 1 complex inverse, 2 real forward, 3 real
// inverse) of n points on the input of a seed, with its double reference.
Case makeCase(int t, int n, unsigned seed) {
    std::mt19937 gen(seed * 7919u + static_cast<unsigned>(n));
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Case c;
    if (t < 2) {
        c.in.resize(2 * n);
        for (float& v : c.in) v = u(gen);
        std::vector<cd> x(n);
        for (int i = 0; i < n; ++i) x[i] = cd(c.in[2 * i], c.in[2 * i + 1]);
        const std::vector<cd> X = dft(x, t == 1);
        for (const cd& v : X) {
            c.want.push_back(v.real());
            c.want.push_back(v.imag());
        }
    } else if (t == 2) {
        c.in.resize(n);
        for (float& v : c.in) v = u(gen);
        c.want = perm(dft(std::vector<cd>(c.in.begin(), c.in.end()), false), n);
    } else {
        // A Hermitian spectrum in float (the spectrum of random samples),
        // and the inverse DFT of exactly those values.
        std::vector<float> x(n);
        for (float& v : x) v = u(gen);
        const std::vector<double> p = perm(dft(std::vector<cd>(x.begin(), x.end()), false), n);
        c.in.assign(p.begin(), p.end());
        std::vector<cd> X(n);
        X[0] = c.in[0];
        if (n % 2 == 0) X[n / 2] = c.in[1];
        for (int k = 1; k < (n + 1) / 2; ++k) {
            X[k] = cd(c.in[2 * k - (n % 2)], c.in[2 * k + 1 - (n % 2)]);
            X[n - k] = std::conj(X[k]);
        }
        for (const cd& v : dft(X, true)) c.want.push_back(v.real());
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> lengths = {157, 1009, 2018, 4099, 10007};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
    }
    constexpr int kSeeds = 4;
    const char* const kTransforms[] = {"complex fwd", "complex inv", "real fwd", "real inv"};
    std::printf("%8s %-12s %-7s %12s %12s\n", "N", "transform", "engine", "mean rel", "worst rel");
    for (const int n : lengths) {
        for (int t = 0; t < 4; ++t) {
            std::vector<Case> cases;
            for (unsigned s = 1; s <= kSeeds; ++s) cases.push_back(makeCase(t, n, s));
            for (const Engine& e : kEngines) {
                if (!fps::testing::variantRunsHere(e.index)) continue;
                EnginePlan plan;
                if (!plan.make(e, t < 2, n)) {
                    std::printf("%8d %-12s %-7s refused\n", n, kTransforms[t], e.name);
                    continue;
                }
                double sum = 0, worst = 0;
                for (const Case& c : cases) {
                    std::vector<float> out(c.want.size());
                    int status;
                    if (t < 2) {
                        const auto* p = reinterpret_cast<const fps::AnyLenComplexPlan*>(plan.spec);
                        status = (t == 0 ? e.complexFwd : e.complexInv)(c.in.data(), out.data(), p, plan.work);
                    } else {
                        const auto* p = reinterpret_cast<const fps::AnyLenRealPlan*>(plan.spec);
                        status = (t == 2 ? e.fwd : e.inv)(c.in.data(), out.data(), p, plan.work);
                    }
                    if (status != STATUS_OK) {
                        std::printf("%8d %-12s %-7s status %d\n", n, kTransforms[t], e.name, status);
                        return 1;
                    }
                    const double err = relRms(out, c.want);
                    sum += err;
                    if (err > worst) worst = err;
                }
                std::printf("%8d %-12s %-7s %12.4e %12.4e\n", n, kTransforms[t], e.name, sum / kSeeds, worst);
            }
        }
    }
    return 0;
}
