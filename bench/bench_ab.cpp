// In-process A/B of two builds of the FFT library (bench/ab_build.sh makes
// them): each build is a shared object loaded with its own symbols, and the
// rounds alternate between them on the same input and output arrays, so both
// see the same machine state.  A third load, a copy of the second build,
// is the same-code control: its ratio to the second build is the spread that
// code placement and the machine give alone.
//
// Per order it prints the p25 and p50 of each build's nanoseconds per call,
// new/old as the ratio of the p25s and of the p50s, the control's ratios, and
// whether both builds' outputs are the same bits.
//
// Usage: bench_ab OLD.so NEW.so [--variant sse|avx2|avx512|apx] [--orders A-B]
//                 [--kind pair|forward|inverse] [--rounds N] [--flag inv|fwd|sqrt|none]
// Defaults: avx2, orders 6-20, pair (forward x -> y, inverse y -> z), 201
// rounds, FLAG_SCALE_INV.  Run it on an idle core (taskset -c 2).
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fps/fps.h"

namespace {

using Clock = std::chrono::steady_clock;

// One loaded build: its public entries and its test seam.
struct Build {
    std::string name;
    void* handle = nullptr;
    decltype(&fpsFFTGetSize_R_32f) getSize = nullptr;
    decltype(&fpsFFTInit_R_32f) init = nullptr;
    decltype(&fpsFFTFwd_RToPerm_32f) forward = nullptr;
    decltype(&fpsFFTInv_PermToR_32f) inverse = nullptr;
    void (*forceVariant)(int) = nullptr;
    bool (*variantRunsHere)(int) = nullptr;
};

template <class F>
void bind(void* handle, const char* symbol, F& fn) {
    fn = reinterpret_cast<F>(dlsym(handle, symbol));
    if (!fn) {
        std::fprintf(stderr, "bench_ab: the build lacks %s\n", symbol);
        std::exit(2);
    }
}

Build load(const std::string& path, const std::string& name) {
    Build b;
    b.name = name;
    b.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!b.handle) {
        std::fprintf(stderr, "bench_ab: %s\n", dlerror());
        std::exit(2);
    }
    bind(b.handle, "fpsFFTGetSize_R_32f", b.getSize);
    bind(b.handle, "fpsFFTInit_R_32f", b.init);
    bind(b.handle, "fpsFFTFwd_RToPerm_32f", b.forward);
    bind(b.handle, "fpsFFTInv_PermToR_32f", b.inverse);
    bind(b.handle, "_ZN3fps7testing12forceVariantEi", b.forceVariant);
    bind(b.handle, "_ZN3fps7testing15variantRunsHereEi", b.variantRunsHere);
    return b;
}

// A copy of the file at another path, so that dlopen loads it a second time.
std::string copyOf(const std::string& path) {
    char name[] = "/tmp/bench_ab_control_XXXXXX.so";
    const int fd = mkstemps(name, 3);
    if (fd < 0) {
        std::perror("bench_ab: mkstemps");
        std::exit(2);
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::perror("bench_ab: open");
        std::exit(2);
    }
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (write(fd, buffer, n) != static_cast<ssize_t>(n)) std::exit(2);
    std::fclose(in);
    close(fd);
    return name;
}

void* alignedBytes(std::size_t bytes) {
    return std::aligned_alloc(64, (std::max<std::size_t>(bytes, 64) + 63) / 64 * 64);
}

// A build's plan of one order, in its own memory.
struct Plan {
    unsigned char* spec = nullptr;
    unsigned char* work = nullptr;
    FFTSpec_R_32f* plan = nullptr;
};

Plan makePlan(const Build& b, int order, int flag) {
    int specSize = 0, initSize = 0, workSize = 0;
    if (b.getSize(order, flag, FPS_ALG_HINT_NONE, &specSize, &initSize, &workSize) != STATUS_OK) {
        std::fprintf(stderr, "bench_ab: %s: no plan of order %d\n", b.name.c_str(), order);
        std::exit(2);
    }
    Plan p;
    p.spec = static_cast<unsigned char*>(alignedBytes(specSize));
    p.work = static_cast<unsigned char*>(alignedBytes(workSize));
    auto* init = static_cast<unsigned char*>(alignedBytes(initSize));
    if (b.init(&p.plan, order, flag, FPS_ALG_HINT_NONE, p.spec, init) != STATUS_OK) {
        std::fprintf(stderr, "bench_ab: %s: init of order %d failed\n", b.name.c_str(), order);
        std::exit(2);
    }
    std::free(init);
    return p;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)];
}

enum class Kind { Pair, Forward, Inverse };

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_ab OLD.so NEW.so [--variant sse|avx2|avx512|apx] [--orders A-B] "
                     "[--kind pair|forward|inverse] [--rounds N] [--flag inv|fwd|sqrt|none]\n");
        return 2;
    }
    const std::string oldPath = argv[1], newPath = argv[2];
    int variant = 1, first = 6, last = 20, rounds = 201, flag = FLAG_SCALE_INV;
    Kind kind = Kind::Pair;
    const char* variants[] = {"sse", "avx2", "avx512", "apx"};
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], val = argv[i + 1];
        if (opt == "--variant") {
            variant = -1;
            for (int v = 0; v < 4; ++v)
                if (val == variants[v]) variant = v;
        } else if (opt == "--orders") {
            if (std::sscanf(val.c_str(), "%d-%d", &first, &last) == 1) last = first;
        } else if (opt == "--kind") {
            kind = val == "forward" ? Kind::Forward : val == "inverse" ? Kind::Inverse : Kind::Pair;
        } else if (opt == "--rounds") {
            rounds = std::max(5, std::atoi(val.c_str()));
        } else if (opt == "--flag") {
            flag = val == "fwd" ? FLAG_SCALE_FWD : val == "sqrt" ? FLAG_SCALE_SQRT : val == "none" ? FLAG_NO_SCALE
                                                                                             : FLAG_SCALE_INV;
        }
    }
    if (variant < 0) {
        std::fprintf(stderr, "bench_ab: unknown variant\n");
        return 2;
    }
    const std::string controlPath = copyOf(newPath);
    Build builds[3] = {load(oldPath, "old"), load(newPath, "new"), load(controlPath, "control")};
    unlink(controlPath.c_str());
    for (Build& b : builds) {
        if (!b.variantRunsHere(variant)) {
            std::printf("bench_ab: this processor does not run the %s variant\n", variants[variant]);
            return 0;
        }
        b.forceVariant(variant);
    }
    std::printf("# bench_ab %s vs %s, variant %s, %s, %d rounds\n", oldPath.c_str(), newPath.c_str(),
                variants[variant], kind == Kind::Pair ? "pair" : kind == Kind::Forward ? "forward" : "inverse",
                rounds);
    std::printf("%5s %10s %10s %10s %10s %13s %13s %8s\n", "order", "old p25", "old p50", "new p25", "new p50",
                "new/old 25/50", "control 25/50", "outputs");
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int order = first; order <= last; ++order) {
        const std::size_t n = std::size_t(1) << order;
        auto* x = static_cast<float*>(alignedBytes(4 * n));
        auto* y = static_cast<float*>(alignedBytes(4 * n));
        auto* z = static_cast<float*>(alignedBytes(4 * n));
        auto* spectrum = static_cast<float*>(alignedBytes(4 * n));
        for (std::size_t i = 0; i < n; ++i) x[i] = uniform(rng);
        Plan plans[3];
        for (int b = 0; b < 3; ++b) plans[b] = makePlan(builds[b], order, flag);
        // The outputs of old and new, compared bit for bit.
        std::vector<float> outs[2];
        for (int b = 0; b < 2; ++b) {
            builds[b].forward(x, y, plans[b].plan, plans[b].work);
            builds[b].inverse(y, z, plans[b].plan, plans[b].work);
            outs[b].assign(y, y + n);
            outs[b].insert(outs[b].end(), z, z + n);
        }
        const bool same = std::memcmp(outs[0].data(), outs[1].data(), 8 * n) == 0;
        std::memcpy(spectrum, outs[0].data(), 4 * n);
        const auto body = [&](int b) {
            const Build& B = builds[b];
            if (kind != Kind::Inverse) B.forward(x, y, plans[b].plan, plans[b].work);
            if (kind != Kind::Forward) B.inverse(kind == Kind::Pair ? y : spectrum, z, plans[b].plan, plans[b].work);
        };
        // Calls per round: about a millisecond of the old build.
        for (int b = 0; b < 3; ++b) body(b);
        std::size_t reps = 1;
        for (;;) {
            const auto t0 = Clock::now();
            for (std::size_t i = 0; i < reps; ++i) body(0);
            if (std::chrono::duration<double>(Clock::now() - t0).count() >= 0.001) break;
            reps *= 2;
        }
        std::vector<double> ns[3];
        // Each round runs the three builds in one of the six orders, in turn.
        static const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 3; ++k) {
                const int b = perms[r % 6][k];
                const auto t0 = Clock::now();
                for (std::size_t i = 0; i < reps; ++i) body(b);
                ns[b].push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps);
            }
        }
        const double o25 = quantile(ns[0], 0.25), o50 = quantile(ns[0], 0.5);
        const double n25 = quantile(ns[1], 0.25), n50 = quantile(ns[1], 0.5);
        const double c25 = quantile(ns[2], 0.25), c50 = quantile(ns[2], 0.5);
        std::printf("%5d %10.0f %10.0f %10.0f %10.0f  %5.3f/%5.3f   %5.3f/%5.3f %8s\n", order, o25, o50, n25, n50,
                    n25 / o25, n50 / o50, c25 / n25, c50 / n50, same ? "same" : "DIFFER");
        std::fflush(stdout);
        for (Plan& p : plans) {
            std::free(p.spec);
            std::free(p.work);
        }
        std::free(x);
        std::free(y);
        std::free(z);
        std::free(spectrum);
    }
    return 0;
}
