// One build's side of an A/B comparison of the any-length engines (driven by
// ab_anylen.py, which runs two builds of this program in alternation).
//
//   bench_anylen_ab time VARIANT SECONDS N...   best ns per forward+inverse
//                                               pair (Perm layout, inverse
//                                               scaled by 1/N) for each N
//   bench_anylen_ab digest VARIANT              64-bit FNV-1a digest of the
//                                               forward and inverse outputs
//                                               at 740 lengths
//
// VARIANT is avx2, avx512 or apx (it must run on this processor).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "anylen/anylen_plan.h"
#include "core/test_seam.h"
#include "core/wide_plans.h"
#include "fps/fps.h"

namespace {

struct Engine {
    const char* name;
    int index;
    int (*getSize)(int, int, int, int*, int*, int*);
    int (*init)(int, int, int, unsigned char*, unsigned char*);
    int (*fwd)(const float*, float*, const fps::AnyLenRealPlan*, unsigned char*);
    int (*inv)(const float*, float*, const fps::AnyLenRealPlan*, unsigned char*);
};
#define AB_ENGINE(v, idx) \
    Engine { #v, idx, &fps::v::anyLenGetSize, &fps::v::anyLenInit, &fps::v::anyLenFwdPerm, &fps::v::anyLenInvPerm }
const Engine kEngines[] = {AB_ENGINE(avx2, 1), AB_ENGINE(avx512, 2), AB_ENGINE(apx, 3)};
#undef AB_ENGINE

struct Plan {
    const Engine& e;
    int n;
    unsigned char* spec = nullptr;
    unsigned char* init = nullptr;
    unsigned char* work = nullptr;
    float* x;
    float* y;
    float* z;
    Plan(const Engine& engine, int length) : e(engine), n(length) {
        int sb = 0, ib = 0, wb = 0;
        if (e.getSize(n, FLAG_SCALE_INV, 0, &sb, &ib, &wb) != STATUS_OK) std::exit(2);
        spec = fpsAllocBytes(sb);
        init = ib ? fpsAllocBytes(ib) : nullptr;
        work = wb ? fpsAllocBytes(wb) : nullptr;
        if (e.init(n, FLAG_SCALE_INV, 0, spec, init) != STATUS_OK) std::exit(2);
        x = fpsMalloc_32f(n + 2);
        y = fpsMalloc_32f(n + 2);
        z = fpsMalloc_32f(n + 2);
        for (int i = 0; i < n; ++i) x[i] = static_cast<float>((i * 7919) % 1000) / 500.0f - 1.0f;
    }
    ~Plan() {
        for (unsigned char* p : {spec, init, work})
            if (p) coreFree(p);
        coreFree(x);
        coreFree(y);
        coreFree(z);
    }
    void pair() const {
        const auto* p = reinterpret_cast<const fps::AnyLenRealPlan*>(spec);
        e.fwd(x, y, p, work);
        e.inv(y, z, p, work);
    }
};

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
};

// 2 .. 600, then 140 lengths from 601 to about 10^5: every 13th number, the
// benchmark's lengths and a few of their neighbours.
std::vector<int> digestLengths() {
    std::vector<int> n;
    for (int i = 2; i <= 600; ++i) n.push_back(i);
    for (int i = 601; n.size() < 720; i += 13) n.push_back(i);
    for (int v : {1000, 1021, 1323, 2048, 4410, 4096, 6000, 8820, 9600, 11025, 22050, 30000, 32768, 44100, 48000,
                  48001, 65536, 65537, 88200, 96000})
        n.push_back(v);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s time VARIANT SECONDS N... | digest VARIANT\n", argv[0]);
        return 1;
    }
    const Engine* engine = nullptr;
    for (const Engine& e : kEngines)
        if (std::strcmp(e.name, argv[2]) == 0) engine = &e;
    if (!engine || !fps::testing::variantRunsHere(engine->index)) {
        std::fprintf(stderr, "variant %s does not run here\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "digest") == 0) {
        Fnv d;
        const std::vector<int> lengths = digestLengths();
        for (const int n : lengths) {
            Plan p(*engine, n);
            p.pair();
            d.add(p.y, sizeof(float) * n);
            d.add(p.z, sizeof(float) * n);
        }
        std::printf("%s %zu lengths %016llx\n", engine->name, lengths.size(), static_cast<unsigned long long>(d.h));
        return 0;
    }
    const double seconds = std::atof(argv[3]);
    for (int i = 4; i < argc; ++i) {
        Plan p(*engine, std::atoi(argv[i]));
        // Rounds of at least ~2 ms; the best round's mean per pair.
        std::size_t reps = 1;
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t r = 0; r < reps; ++r) p.pair();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > 2e-3) break;
            reps *= 2;
        }
        double best = 1e300;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t r = 0; r < reps; ++r) p.pair();
            best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                                      static_cast<double>(reps));
        }
        std::printf("%d %.1f\n", p.n, best);
    }
    return 0;
}
