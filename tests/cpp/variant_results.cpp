// Prints, for each variant this processor runs, a digest of its results on
// fixed inputs: the sine and cosine by every method, and the real FFT forward
// and inverse at every scaling flag for orders 0 to 16, and the forward of
// frames zero from some sample on (fps/zero_tail.h); then, for orders 17 to
// 21, where the large-order paths run (the cache-blocked recursion among
// them), the forward and inverse out of place and in place and one zero-tail
// forward at the usual scaling.  The test command
// compares the lines of the native build with those of the emulated build of
// the 512-bit variants: wherever the processor runs a variant natively, its
// emulated code must give the same bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/test_seam.h"
#include "core/vtrig.h"
#include "fps/fps.h"
#include "fps/zero_tail.h"

namespace {

const char* const kNames[] = {"sse", "avx2", "avx512", "apx"};

// 64-bit FNV-1a over the bytes of every result.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
};

std::vector<float> trigArguments() {
    std::vector<float> x;
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> small(-20.0f, 20.0f), wide(-1e4f, 1e4f);
    for (int i = 0; i < 4000; ++i) x.push_back(small(gen));
    for (int i = 0; i < 4000; ++i) x.push_back(wide(gen));
    std::uniform_int_distribution<std::uint32_t> bits(0x461C4001u, 0x7F7FFFFFu);
    for (int i = 0; i < 4000; ++i) x.push_back(__builtin_bit_cast(float, bits(gen)));
    for (std::uint32_t b : {0x0u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x00000001u})
        x.push_back(__builtin_bit_cast(float, b));
    x.push_back(1.0f);  // a ragged tail
    return x;
}

std::uint64_t trigDigest(int variant) {
    static const std::vector<float> x = trigArguments();
    std::vector<float> y(x.size());
    Digest d;
    for (int fn = 0; fn < 2; ++fn) {
        const fps::TrigImplRecord& rec = fps::trigImplRecords[2 * variant + fn];
        for (fps::TrigFunction impl : {rec.singlePrecision, rec.accurate, rec.shortPolynomial}) {
            const int status = impl(x.data(), y.data(), static_cast<int>(x.size()));
            d.add(&status, sizeof status);
            d.add(y.data(), y.size() * sizeof(float));
        }
    }
    return d.h;
}

struct Freer {
    void operator()(void* p) const { std::free(p); }
};

// Builds the plan of (order, flag), digesting the statuses of its size query
// and initialisation, and runs use(plan, work) on it when both succeed.
template <class Use>
void withPlan(Digest& d, int order, int flag, Use&& use) {
    int specBytes = 0, initBytes = 0, workBytes = 0;
    int status = fpsFFTGetSize_R_32f(order, flag, FPS_ALG_HINT_NONE, &specBytes, &initBytes, &workBytes);
    d.add(&status, sizeof status);
    if (status != STATUS_OK) return;
    auto block = [](int bytes) {
        return std::unique_ptr<unsigned char, Freer>(
            static_cast<unsigned char*>(std::aligned_alloc(64, (std::size_t(bytes) + 64) / 64 * 64)));
    };
    auto spec = block(specBytes), init = block(initBytes), work = block(workBytes);
    FFTSpec_R_32f* handle = nullptr;
    status = fpsFFTInit_R_32f(&handle, order, flag, FPS_ALG_HINT_NONE, spec.get(), init.get());
    d.add(&status, sizeof status);
    if (status != STATUS_OK) return;
    use(handle, work.get());
}

std::uint64_t fftDigest(int variant) {
    fps::testing::forceVariant(variant);
    Digest d;
    std::mt19937 gen(34);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int order = 0; order <= 16; ++order) {
        const std::size_t n = std::size_t(1) << order;
        std::vector<float> x(n), y(n + 2), z(n + 2);
        for (float& v : x) v = u(gen);
        for (int flag : {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE}) {
            withPlan(d, order, flag, [&](const FFTSpec_R_32f* handle, unsigned char* work) {
                int status = fpsFFTFwd_RToPerm_32f(x.data(), y.data(), handle, work);
                d.add(&status, sizeof status);
                d.add(y.data(), n * sizeof(float));
                status = fpsFFTInv_PermToR_32f(y.data(), z.data(), handle, work);
                d.add(&status, sizeof status);
                d.add(z.data(), n * sizeof(float));
            });
        }
    }
    fps::testing::resetDispatch();
    return d.h;
}

// The zero-tail forward for orders 0 to 16, both scalings of the forward, a
// few leading-sample counts each (on both sides of N/2).
std::uint64_t zeroTailDigest(int variant) {
    fps::testing::forceVariant(variant);
    Digest d;
    std::mt19937 gen(56);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int order = 0; order <= 16; ++order) {
        const int n = 1 << order;
        std::vector<float> x(n), y(n);
        for (float& v : x) v = u(gen);
        for (int flag : {FLAG_SCALE_FWD, FLAG_SCALE_INV}) {
            withPlan(d, order, flag, [&](const FFTSpec_R_32f* handle, unsigned char* work) {
                for (int count : {1, (n / 3) | 1, n / 2, n / 2 + 1, n - 1}) {
                    if (count > n) continue;
                    const int status = fpsFFTFwdZeroTail_RToPerm_32f(x.data(), count, y.data(), handle, work);
                    d.add(&status, sizeof status);
                    d.add(y.data(), n * sizeof(float));
                }
            });
        }
    }
    fps::testing::resetDispatch();
    return d.h;
}

// Orders 17 to 21 at FLAG_SCALE_INV: out of place, in place, and the
// zero-tail forward of a third of the frame.
std::uint64_t largeDigest(int variant) {
    fps::testing::forceVariant(variant);
    Digest d;
    std::mt19937 gen(78);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int order = 17; order <= 21; ++order) {
        const int n = 1 << order;
        std::vector<float> x(n), y(n), z(n), w(n);
        for (float& v : x) v = u(gen);
        withPlan(d, order, FLAG_SCALE_INV, [&](const FFTSpec_R_32f* handle, unsigned char* work) {
            const auto add = [&](int status, const std::vector<float>& out) {
                d.add(&status, sizeof status);
                d.add(out.data(), out.size() * sizeof(float));
            };
            add(fpsFFTFwd_RToPerm_32f(x.data(), y.data(), handle, work), y);
            add(fpsFFTInv_PermToR_32f(y.data(), z.data(), handle, work), z);
            w = x;
            add(fpsFFTFwd_RToPerm_32f(w.data(), w.data(), handle, work), w);
            add(fpsFFTInv_PermToR_32f(w.data(), w.data(), handle, work), w);
            add(fpsFFTFwdZeroTail_RToPerm_32f(x.data(), n / 3, y.data(), handle, work), y);
        });
    }
    fps::testing::resetDispatch();
    return d.h;
}

}  // namespace

int main() {
    for (int v = 0; v < 4; ++v) {
        if (!fps::testing::variantRunsHere(v)) continue;
        std::printf("%s trig %016llx\n", kNames[v], static_cast<unsigned long long>(trigDigest(v)));
        std::printf("%s rfft %016llx\n", kNames[v], static_cast<unsigned long long>(fftDigest(v)));
        std::printf("%s zerotail %016llx\n", kNames[v], static_cast<unsigned long long>(zeroTailDigest(v)));
        std::printf("%s large %016llx\n", kNames[v], static_cast<unsigned long long>(largeDigest(v)));
    }
    return 0;
}
