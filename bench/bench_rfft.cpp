// Forward + inverse real FFT pairs of every variant this processor runs (SSE,
// AVX2, AVX-512) beside single-precision FFTW planned with FFTW_MEASURE (the
// fastest of a few fresh plannings), all timed in this run: Debian's shared
// libfftw3f (loaded at run time when present); when the build names one with
// LURVANTO_FFTW_PREFIX, an FFTW built with its AVX2/FMA and AVX-512 codelets
// (linked statically); and when it names one with LURVANTO_FFTW_AVX2_PREFIX, an
// FFTW built without AVX-512 (bench/build-fftw-avx2.sh; loaded at run time),
// which is the best FFTW an AVX2-only processor runs.
// Prints, per order, nanoseconds per pair for each and the speed-ups
// (FFTW time / our time) of the AVX2 path over the fastest FFTW and over the
// AVX2-only FFTW, and of the AVX-512 path over the fastest FFTW where the
// processor runs it (it says so when it does not).  The last column, paired,
// is the median over the rounds of the fastest FFTW's time in a round over the
// AVX2 time in the same round: on a shared machine a core can run 1.2-2x
// slower for seconds at a time (another thread on the same physical core), so
// the best rounds of two contenders can fall into different states, while
// rounds a few milliseconds apart see the same one.  Everything runs out of
// place from a fixed input (forward x -> y, inverse y -> z); ours includes its
// 1/N scaling of the inverse, FFTW has none.
// Usage: bench_rfft [first order [last order]] [--plans]; --plans also prints
// the plans each FFTW settled on.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "fftw_loader.h"
#include "core/bodies.h"
#include "core/test_seam.h"
#include "fps/fps.h"

#ifdef HAVE_FFTW_BUILT
#include <fftw3.h>
#endif

namespace {

using bench::Clock;
using bench::calibrate;
using bench::FftwApi;
using bench::loadedFftw;
// Many short rounds: on a shared machine a round of a millisecond or so often
// runs without being preempted, so the best round shows the undisturbed time,
// where rounds of tens of milliseconds nearly all include other work.
constexpr int kRounds = 101;
constexpr double kRoundSeconds = 0.001;
using bench::kFftwMeasure;
constexpr int kFftwPlanAttempts = 3;
constexpr int kPlanTrialRounds = 21;


template <class F>
double nsPerCall(F&& body, std::size_t reps) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < reps; ++i) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

// One contender: a pair of calls on prepared buffers.
struct Contender {
    virtual ~Contender() = default;
    virtual void pair() = 0;
};

// A variant of ours, through its own bodies.
struct Variant {
    const char* name;
    int index;
    decltype(&fpsFFTGetSize_R_32f_sse) getSize;
    decltype(&fpsFFTInit_R_32f_sse) init;
    decltype(&fpsFFTFwd_RToPerm_32f_sse) fwd;
    decltype(&fpsFFTInv_PermToR_32f_sse) inv;
};
const Variant kVariants[] = {
    {"sse", 0, fpsFFTGetSize_R_32f_sse, fpsFFTInit_R_32f_sse, fpsFFTFwd_RToPerm_32f_sse, fpsFFTInv_PermToR_32f_sse},
    {"avx2", 1, fpsFFTGetSize_R_32f_avx2, fpsFFTInit_R_32f_avx2, fpsFFTFwd_RToPerm_32f_avx2,
     fpsFFTInv_PermToR_32f_avx2},
    {"avx512", 2, fpsFFTGetSize_R_32f_avx512, fpsFFTInit_R_32f_avx512, fpsFFTFwd_RToPerm_32f_avx512,
     fpsFFTInv_PermToR_32f_avx512},
};

struct Ours : Contender {
    const Variant& v;
    int n;
    unsigned char *specMem = nullptr, *initBuf = nullptr, *work = nullptr;
    FFTSpec_R_32f* spec = nullptr;
    float *x, *y, *z;
    bool ok = false;
    Ours(const Variant& var, int m, const std::vector<float>& input) : v(var), n(1 << m) {
        int sb = 0, ib = 0, wb = 0;
        x = fpsMalloc_32f(n);
        y = fpsMalloc_32f(n);
        z = fpsMalloc_32f(n);
        std::copy(input.begin(), input.end(), x);
        if (v.getSize(m, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &sb, &ib, &wb) != STATUS_OK) return;
        specMem = fpsAllocBytes(sb);
        initBuf = ib ? fpsAllocBytes(ib) : nullptr;
        work = wb ? fpsAllocBytes(wb) : nullptr;
        ok = v.init(&spec, m, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, specMem, initBuf) == STATUS_OK;
    }
    ~Ours() override {
        for (void* p : {static_cast<void*>(x), static_cast<void*>(y), static_cast<void*>(z),
                        static_cast<void*>(specMem), static_cast<void*>(initBuf), static_cast<void*>(work)})
            if (p) coreFree(p);
    }
    void pair() override {
        v.fwd(x, y, spec, work);
        v.inv(y, z, spec, work);
    }
};

FftwApi builtFftw() {
    FftwApi api;
#ifdef HAVE_FFTW_BUILT
    api.planR2c = reinterpret_cast<decltype(api.planR2c)>(&fftwf_plan_dft_r2c_1d);
    api.planC2r = reinterpret_cast<decltype(api.planC2r)>(&fftwf_plan_dft_c2r_1d);
    api.execute = reinterpret_cast<decltype(api.execute)>(&fftwf_execute);
    api.destroy = reinterpret_cast<decltype(api.destroy)>(&fftwf_destroy_plan);
    api.alloc = reinterpret_cast<decltype(api.alloc)>(&fftwf_malloc);
    api.release = reinterpret_cast<decltype(api.release)>(&fftwf_free);
    api.forgetWisdom = &fftwf_forget_wisdom;
    api.printPlan = reinterpret_cast<decltype(api.printPlan)>(&fftwf_print_plan);
#endif
    return api;
}

struct Fftw : Contender {
    const FftwApi& api;
    float *x, *z;
    void* y;
    void *pf, *pi;
    Fftw(const FftwApi& a, int m, const std::vector<float>& input) : api(a) {
        const int n = 1 << m;
        x = static_cast<float*>(api.alloc(sizeof(float) * n));
        z = static_cast<float*>(api.alloc(sizeof(float) * n));
        y = api.alloc(sizeof(float) * (n + 2));
        // FFTW_MEASURE picks its plan from timings, which other work on the
        // machine can mislead: plan afresh a few times and keep the fastest
        // pair of plans, so that the comparison is with FFTW at its best.
        double bestNs = 1e300;
        pf = pi = nullptr;
        for (int attempt = 0; attempt < kFftwPlanAttempts; ++attempt) {
            api.forgetWisdom();
            void* f = api.planR2c(n, x, y, kFftwMeasure);
            void* i = api.planC2r(n, y, z, kFftwMeasure);
            std::copy(input.begin(), input.end(), x);
            const auto run = [&] {
                api.execute(f);
                api.execute(i);
            };
            const std::size_t reps = calibrate(run, kRoundSeconds);
            double ns = 1e300;
            for (int round = 0; round < kPlanTrialRounds; ++round) ns = std::min(ns, nsPerCall(run, reps));
            if (ns < bestNs) {
                if (pf) {
                    api.destroy(pf);
                    api.destroy(pi);
                }
                bestNs = ns;
                pf = f;
                pi = i;
            } else {
                api.destroy(f);
                api.destroy(i);
            }
        }
        std::copy(input.begin(), input.end(), x);
    }
    ~Fftw() override {
        api.destroy(pf);
        api.destroy(pi);
        api.release(x);
        api.release(y);
        api.release(z);
    }
    void printPlans(const char* name) const {
        if (!api.printPlan) return;
        for (void* plan : {pf, pi}) {
            std::printf("  %s %s: ", name, plan == pf ? "forward" : "inverse");
            std::fflush(stdout);
            api.printPlan(plan);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    // The complex-to-real plan may overwrite its input, which the next
    // forward rewrites.
    void pair() override {
        api.execute(pf);
        api.execute(pi);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int lo = 6, hi = 20;
    bool plans = false;
    std::vector<int> orders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plans") == 0)
            plans = true;
        else
            orders.push_back(std::atoi(argv[i]));
    }
    if (orders.size() > 0) lo = orders[0];
    if (orders.size() > 1) hi = orders[1];
    std::vector<const Variant*> variants;
    for (const Variant& v : kVariants)
        if (fps::testing::variantRunsHere(v.index)) variants.push_back(&v);
    const FftwApi debian = loadedFftw("libfftw3f.so.3"), built = builtFftw();
#ifdef FFTW_AVX2_ONLY_LIBRARY
    const FftwApi avx2Only = loadedFftw(FFTW_AVX2_ONLY_LIBRARY);
    if (!avx2Only.usable()) std::fprintf(stderr, "could not load %s\n", FFTW_AVX2_ONLY_LIBRARY);
#else
    const FftwApi avx2Only;
#endif
    struct Reference {
        const char* name;
        const FftwApi* api;
    };
    std::vector<Reference> references;
    if (debian.usable()) references.push_back({"fftw-debian", &debian});
    if (built.usable()) references.push_back({"fftw-built", &built});
    if (avx2Only.usable()) references.push_back({"fftw-avx2", &avx2Only});

    const bool wide = fps::testing::variantRunsHere(2);
    if (!wide)
        std::printf("this processor has no AVX-512: the AVX-512 path is not measured here\n");
    std::printf("ns per forward+inverse pair; speed-up = best FFTW / avx2%s%s\n%5s",
                avx2Only.usable() ? ", vs-avx2-fftw = fftw-avx2 / avx2" : "",
                wide ? ", speed-up-512 = best FFTW / avx512" : "", "order");
    for (const Variant* v : variants) std::printf(" %12s", v->name);
    for (const Reference& r : references) std::printf(" %12s", r.name);
    std::printf(" %12s", "speed-up");
    if (avx2Only.usable()) std::printf(" %12s", "vs-avx2-fftw");
    if (wide) std::printf(" %12s", "speed-up-512");
    if (!references.empty()) std::printf(" %12s", "paired");
    std::printf("\n");
    for (int m = lo; m <= hi; ++m) {
        std::vector<float> input(std::size_t(1) << m);
        std::mt19937 rng(m);
        std::uniform_real_distribution<float> u(-1, 1);
        for (float& v : input) v = u(rng);
        std::vector<Contender*> all;
        for (const Variant* v : variants) {
            auto* o = new Ours(*v, m, input);
            if (!o->ok) {
                std::fprintf(stderr, "%s: order %d could not be set up\n", v->name, m);
                return 1;
            }
            all.push_back(o);
        }
        std::vector<Fftw*> fftws;
        for (const Reference& r : references) {
            fftws.push_back(new Fftw(*r.api, m, input));
            all.push_back(fftws.back());
        }
        std::vector<std::size_t> reps;
        for (Contender* c : all) reps.push_back(calibrate([c] { c->pair(); }, kRoundSeconds));
        // Alternate the contenders so that all see the same machine load; keep
        // the best round of each, and each round's fastest FFTW over its AVX2 time.
        std::vector<double> best(all.size(), 1e300);
        std::vector<double> pairedRatios;
        for (int round = 0; round < kRounds; ++round) {
            double roundAvx2 = 0, roundFftw = 1e300;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const double ns = nsPerCall([c = all[i]] { c->pair(); }, reps[i]);
                best[i] = std::min(best[i], ns);
                if (i >= variants.size())
                    roundFftw = std::min(roundFftw, ns);
                else if (variants[i]->index == 1)
                    roundAvx2 = ns;
            }
            if (roundAvx2 > 0 && roundFftw < 1e300) pairedRatios.push_back(roundFftw / roundAvx2);
        }
        std::printf("%5d", m);
        double avx2 = 0, avx512 = 0, fftwBest = 1e300, fftwAvx2 = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::printf(" %12.1f", best[i]);
            if (i < variants.size()) {
                if (variants[i]->index == 1) avx2 = best[i];
                if (variants[i]->index == 2) avx512 = best[i];
            } else {
                fftwBest = std::min(fftwBest, best[i]);
                if (references[i - variants.size()].api == &avx2Only) fftwAvx2 = best[i];
            }
        }
        const auto ratio = [](double fftw, double ours) {
            if (ours > 0 && fftw > 0 && fftw < 1e300)
                std::printf(" %12.2f", fftw / ours);
            else
                std::printf(" %12s", "-");
        };
        ratio(fftwBest, avx2);
        if (avx2Only.usable()) ratio(fftwAvx2, avx2);
        if (wide) ratio(fftwBest, avx512);
        if (!references.empty()) {
            if (pairedRatios.empty()) {
                std::printf(" %12s", "-");
            } else {
                auto mid = pairedRatios.begin() + pairedRatios.size() / 2;
                std::nth_element(pairedRatios.begin(), mid, pairedRatios.end());
                std::printf(" %12.2f", *mid);
            }
        }
        std::printf("\n");
        if (plans)
            for (std::size_t j = 0; j < fftws.size(); ++j) fftws[j]->printPlans(references[j].name);
        for (Contender* c : all) delete c;
    }
    return 0;
}
