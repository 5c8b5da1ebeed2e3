// Forward + inverse real DFT pairs of the AVX2 any-length engine (through its
// own entries, Perm layout, inverse scaled by 1/N) against single-precision
// FFTW r2c/c2r plans made with FFTW_MEASURE, both timed in this run in
// alternating rounds (best round of each).  Prints, per length, nanoseconds
// per pair for each and the ratio ours/FFTW.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timing.h"
#include "anylen/anylen_plan.h"
#include "core/test_seam.h"
#include "core/wide_plans.h"
#include "fps/fps.h"

#ifdef HAVE_FFTW3F
#include <fftw3.h>
#endif

namespace {

using bench::Clock;
using bench::calibrate;
constexpr int kRounds = 15;

// Mean time per call of one timed round of reps calls.
template <class F>
double roundNsPerCall(F&& body, std::size_t reps) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < reps; ++i) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> lengths = {480, 1000, 1323, 4410, 44100, 48000, 1021, 65537};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
    }
    if (!fps::testing::variantRunsHere(1)) {
        std::printf("this processor cannot run the AVX2 variant\n");
        return 0;
    }
    std::printf("%8s %14s %14s %8s\n", "N", "ours ns/pair", "fftw ns/pair", "ratio");
    for (const int n : lengths) {
        int sb = 0, ib = 0, wb = 0;
        if (fps::avx2::anyLenGetSize(n, FLAG_SCALE_INV, 0, &sb, &ib, &wb) != STATUS_OK) return 1;
        unsigned char* spec = fpsAllocBytes(sb);
        unsigned char* init = ib ? fpsAllocBytes(ib) : nullptr;
        unsigned char* work = wb ? fpsAllocBytes(wb) : nullptr;
        if (fps::avx2::anyLenInit(n, FLAG_SCALE_INV, 0, spec, init) != STATUS_OK) return 1;
        const auto* plan = reinterpret_cast<const fps::AnyLenRealPlan*>(spec);
        float* x = fpsMalloc_32f(n + 2);
        float* y = fpsMalloc_32f(n + 2);
        float* z = fpsMalloc_32f(n + 2);
        for (int i = 0; i < n; ++i) x[i] = static_cast<float>((i * 7919) % 1000) / 500.0f - 1.0f;
        auto oursPair = [&] {
            fps::avx2::anyLenFwdPerm(x, y, plan, work);
            fps::avx2::anyLenInvPerm(y, z, plan, work);
        };
        // The rounds of the two alternate, so that both see the same load of a
        // shared machine; each keeps its best round.
        double ours = 1e300, theirs = 0.0;
#ifdef HAVE_FFTW3F
        float* fx = fftwf_alloc_real(n);
        fftwf_complex* fy = fftwf_alloc_complex(n / 2 + 1);
        float* fz = fftwf_alloc_real(n);
        fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, fx, fy, FFTW_MEASURE);
        fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, fy, fz, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
        std::copy(x, x + n, fx);
        auto theirPair = [&] {
            fftwf_execute(fwd);
            fftwf_execute(inv);
        };
        const std::size_t oursReps = calibrate(oursPair), theirReps = calibrate(theirPair);
        theirs = 1e300;
        for (int r = 0; r < kRounds; ++r) {
            ours = std::min(ours, roundNsPerCall(oursPair, oursReps));
            theirs = std::min(theirs, roundNsPerCall(theirPair, theirReps));
        }
        fftwf_destroy_plan(fwd);
        fftwf_destroy_plan(inv);
        fftwf_free(fx);
        fftwf_free(fy);
        fftwf_free(fz);
#else
        const std::size_t oursReps = calibrate(oursPair);
        for (int r = 0; r < kRounds; ++r) ours = std::min(ours, roundNsPerCall(oursPair, oursReps));
#endif
        std::printf("%8d %14.0f %14.0f %8.2f\n", n, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        coreFree(x);
        coreFree(y);
        coreFree(z);
        coreFree(spec);
        if (init) coreFree(init);
        if (work) coreFree(work);
    }
    return 0;
}
