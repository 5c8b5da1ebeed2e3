// Forward + inverse real FFT pairs of the SSE path (forced) against
// single-precision FFTW planned with FFTW_MEASURE, both timed in this run.
// Prints, per order, nanoseconds per pair for each and the ratio ours/FFTW.
// Both run out of place from a fixed input (forward x -> y, inverse y -> z);
// ours includes its 1/N scaling of the inverse, FFTW has none.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/test_seam.h"
#include "fps/fps.h"

#ifdef HAVE_FFTW3F
#include <fftw3.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

// Number of calls of body() that take at least `minSeconds`.
template <class F>
std::size_t calibrate(F&& body, double minSeconds = 0.02) {
    std::size_t reps = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < reps; ++i) body();
        if (std::chrono::duration<double>(Clock::now() - t0).count() >= minSeconds) return reps;
        reps *= 2;
    }
}

template <class F>
double nsPerCall(F&& body, std::size_t reps) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < reps; ++i) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

}  // namespace

int main(int argc, char** argv) {
    int lo = 6, hi = 20;
    if (argc > 1) lo = std::atoi(argv[1]);
    if (argc > 2) hi = std::atoi(argv[2]);
    fps::testing::forceVariant(0);
    std::printf("%5s %10s %14s %14s %8s\n", "order", "N", "sse ns/pair", "fftw ns/pair", "ratio");
    for (int m = lo; m <= hi; ++m) {
        const int n = 1 << m;
        int sb = 0, ib = 0, wb = 0;
        if (fpsFFTGetSize_R_32f(m, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &sb, &ib, &wb) != STATUS_OK) return 1;
        unsigned char* specMem = fpsAllocBytes(sb);
        unsigned char* initBuf = ib ? fpsAllocBytes(ib) : nullptr;
        unsigned char* work = wb ? fpsAllocBytes(wb) : nullptr;
        FFTSpec_R_32f* spec = nullptr;
        if (fpsFFTInit_R_32f(&spec, m, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, specMem, initBuf) != STATUS_OK) return 1;
        float* x = fpsMalloc_32f(n);
        float* y = fpsMalloc_32f(n);
        float* z = fpsMalloc_32f(n);
        std::mt19937 rng(m);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < n; ++i) x[i] = u(rng);
        auto oursPair = [&] {
            fpsFFTFwd_RToPerm_32f(x, y, spec, work);
            fpsFFTInv_PermToR_32f(y, z, spec, work);
        };
        const std::size_t oursReps = calibrate(oursPair);
        double ours = 1e300, ref = 0;
#ifdef HAVE_FFTW3F
        // Out of place both ways from a fixed input, as ours above; the
        // complex-to-real plan may overwrite its input, which is rewritten by
        // the next forward.
        float* fx = fftwf_alloc_real(n);
        float* fz = fftwf_alloc_real(n);
        fftwf_complex* fy = fftwf_alloc_complex(n / 2 + 1);
        fftwf_plan pf = fftwf_plan_dft_r2c_1d(n, fx, fy, FFTW_MEASURE);
        fftwf_plan pi = fftwf_plan_dft_c2r_1d(n, fy, fz, FFTW_MEASURE);
        for (int i = 0; i < n; ++i) fx[i] = x[i];
        auto refPair = [&] {
            fftwf_execute(pf);
            fftwf_execute(pi);
        };
        const std::size_t refReps = calibrate(refPair);
        ref = 1e300;
        // Alternate the two so that both see the same machine load; keep the
        // best round of each.
        for (int round = 0; round < kRounds; ++round) {
            const double a = nsPerCall(oursPair, oursReps), b = nsPerCall(refPair, refReps);
            if (a < ours) ours = a;
            if (b < ref) ref = b;
        }
        fftwf_destroy_plan(pf);
        fftwf_destroy_plan(pi);
        fftwf_free(fx);
        fftwf_free(fz);
        fftwf_free(fy);
#else
        for (int round = 0; round < kRounds; ++round) {
            const double a = nsPerCall(oursPair, oursReps);
            if (a < ours) ours = a;
        }
#endif
        if (ref > 0)
            std::printf("%5d %10d %14.1f %14.1f %8.2f\n", m, n, ours, ref, ours / ref);
        else
            std::printf("%5d %10d %14.1f %14s %8s\n", m, n, ours, "-", "-");
        coreFree(x);
        coreFree(y);
        coreFree(z);
        coreFree(specMem);
        if (initBuf) coreFree(initBuf);
        if (work) coreFree(work);
    }
    return 0;
}
