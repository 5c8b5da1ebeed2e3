// Forward + inverse real DFT pairs of the any-length engines (through their
// own entries, Perm layout, inverse scaled by 1/N) against single-precision
// FFTW r2c/c2r plans made with FFTW_MEASURE, all timed in this run in
// alternating rounds (best round of each).  Prints, per length, nanoseconds
// per pair for FFTW and for each engine this processor runs (AVX2; AVX-512
// and APX where it has them), with the ratio engine/FFTW.  When the build
// names one with LURVANTO_FFTW_AVX2_PREFIX, an FFTW built without AVX-512
// (bench/build-fftw-avx2.sh; loaded at run time) is timed in the same rounds
// and the AVX2 engine's ratio against it printed too: on a processor with
// AVX-512 the first FFTW runs 512-bit code that an AVX2-only one has not.
// Usage: bench_anylen [N...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timing.h"
#include "fftw_loader.h"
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
using bench::kFftwMeasure;
using bench::kFftwPreserveInput;

// Mean time per call of one timed round of reps calls.
template <class F>
double roundNsPerCall(F&& body, std::size_t reps) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < reps; ++i) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

// One variant's any-length engine and, once planned, its plan for a length.
struct Engine {
    const char* name;
    int index;  // dispatch variant index
    int (*getSize)(int, int, int, int*, int*, int*);
    int (*init)(int, int, int, unsigned char*, unsigned char*);
    int (*fwd)(const float*, float*, const fps::AnyLenRealPlan*, unsigned char*);
    int (*inv)(const float*, float*, const fps::AnyLenRealPlan*, unsigned char*);
};
#define BENCH_ENGINE(v, idx) \
    Engine { #v, idx, &fps::v::anyLenGetSize, &fps::v::anyLenInit, &fps::v::anyLenFwdPerm, &fps::v::anyLenInvPerm }
const Engine kEngines[] = {BENCH_ENGINE(avx2, 1), BENCH_ENGINE(avx512, 2), BENCH_ENGINE(apx, 3)};
#undef BENCH_ENGINE

struct EnginePlan {
    const Engine* engine = nullptr;
    unsigned char* spec = nullptr;
    unsigned char* init = nullptr;
    unsigned char* work = nullptr;
    std::size_t reps = 0;
    double best = 1e300;

    // False when the engine refuses the length.
    bool make(const Engine& e, int n) {
        engine = &e;
        int sb = 0, ib = 0, wb = 0;
        if (e.getSize(n, FLAG_SCALE_INV, 0, &sb, &ib, &wb) != STATUS_OK) return false;
        spec = fpsAllocBytes(sb);
        init = ib ? fpsAllocBytes(ib) : nullptr;
        work = wb ? fpsAllocBytes(wb) : nullptr;
        return e.init(n, FLAG_SCALE_INV, 0, spec, init) == STATUS_OK;
    }
    void pair(const float* x, float* y, float* z) const {
        const auto* plan = reinterpret_cast<const fps::AnyLenRealPlan*>(spec);
        engine->fwd(x, y, plan, work);
        engine->inv(y, z, plan, work);
    }
    ~EnginePlan() {
        if (spec) coreFree(spec);
        if (init) coreFree(init);
        if (work) coreFree(work);
    }
};

// An r2c/c2r pair planned by a loaded FFTW, on its own buffers.
struct LoadedFftwPlan {
    const bench::FftwApi& api;
    float *x, *z;
    void *y, *fwd, *inv;
    LoadedFftwPlan(const bench::FftwApi& a, int n, const float* input) : api(a) {
        x = static_cast<float*>(api.alloc(sizeof(float) * n));
        y = api.alloc(sizeof(float) * (n + 2));
        z = static_cast<float*>(api.alloc(sizeof(float) * n));
        fwd = api.planR2c(n, x, y, kFftwMeasure);
        inv = api.planC2r(n, y, z, kFftwMeasure | kFftwPreserveInput);
        std::copy(input, input + n, x);
    }
    ~LoadedFftwPlan() {
        api.destroy(fwd);
        api.destroy(inv);
        api.release(x);
        api.release(y);
        api.release(z);
    }
    void pair() const {
        api.execute(fwd);
        api.execute(inv);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> lengths = {480, 1000, 1323, 4410, 44100, 48000, 1021, 65537};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
    }
    std::vector<const Engine*> engines;
    for (const Engine& e : kEngines) {
        if (fps::testing::variantRunsHere(e.index))
            engines.push_back(&e);
        else
            std::printf("this processor cannot run the %s variant: its any-length engine is not measured here\n",
                        e.name);
    }
    if (engines.empty()) return 0;
#ifdef FFTW_AVX2_ONLY_LIBRARY
    const bench::FftwApi avx2Only = bench::loadedFftw(FFTW_AVX2_ONLY_LIBRARY);
    if (!avx2Only.usable()) std::fprintf(stderr, "could not load %s\n", FFTW_AVX2_ONLY_LIBRARY);
#else
    const bench::FftwApi avx2Only;
#endif
    const bool withAvx2Only = avx2Only.usable() && engines.front()->index == 1;
    std::printf("%8s %14s", "N", "fftw ns/pair");
    if (withAvx2Only) std::printf(" %19s", "fftw-avx2 ns/pair");
    for (const Engine* e : engines) {
        std::printf(" %8s ns/pair %7s", e->name, "ratio");
        if (withAvx2Only && e->index == 1) std::printf(" %15s", "avx2/fftw-avx2");
    }
    std::printf("\n");
    for (const int n : lengths) {
        float* x = fpsMalloc_32f(n + 2);
        float* y = fpsMalloc_32f(n + 2);
        float* z = fpsMalloc_32f(n + 2);
        for (int i = 0; i < n; ++i) x[i] = static_cast<float>((i * 7919) % 1000) / 500.0f - 1.0f;
        std::vector<EnginePlan> plans(engines.size());
        for (std::size_t k = 0; k < engines.size(); ++k) {
            if (!plans[k].make(*engines[k], n)) {
                std::printf("the %s engine refuses length %d\n", engines[k]->name, n);
                return 1;
            }
            plans[k].reps = calibrate([&] { plans[k].pair(x, y, z); });
        }
        // The rounds of all alternate, so that each sees the same load of a
        // shared machine; each keeps its best round.
        double theirs = 0.0;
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
        const std::size_t theirReps = calibrate(theirPair);
        theirs = 1e300;
#endif
        LoadedFftwPlan* narrow = withAvx2Only ? new LoadedFftwPlan(avx2Only, n, x) : nullptr;
        const std::size_t narrowReps = narrow ? calibrate([&] { narrow->pair(); }) : 0;
        double narrowBest = 1e300;
        for (int r = 0; r < kRounds; ++r) {
            for (EnginePlan& p : plans)
                p.best = std::min(p.best, roundNsPerCall([&] { p.pair(x, y, z); }, p.reps));
#ifdef HAVE_FFTW3F
            theirs = std::min(theirs, roundNsPerCall(theirPair, theirReps));
#endif
            if (narrow) narrowBest = std::min(narrowBest, roundNsPerCall([&] { narrow->pair(); }, narrowReps));
        }
        delete narrow;
#ifdef HAVE_FFTW3F
        fftwf_destroy_plan(fwd);
        fftwf_destroy_plan(inv);
        fftwf_free(fx);
        fftwf_free(fy);
        fftwf_free(fz);
#endif
        std::printf("%8d %14.0f", n, theirs);
        if (withAvx2Only) std::printf(" %19.0f", narrowBest);
        for (const EnginePlan& p : plans) {
            std::printf(" %15.0f %7.2f", p.best, theirs > 0 ? p.best / theirs : 0.0);
            if (withAvx2Only && p.engine->index == 1) std::printf(" %15.2f", p.best / narrowBest);
        }
        std::printf("\n");
        coreFree(x);
        coreFree(y);
        coreFree(z);
    }
    return 0;
}
