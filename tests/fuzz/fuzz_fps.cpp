// libFuzzer harness of the FFT library's public functions.
//
// Each input picks a variant (one this processor runs), then drives the size
// query, the initialiser, a forward or inverse transform, or an allocator with
// orders, flags, hints, null pointers, buffer offsets and data taken from the
// input.  Every status is checked against the documented argument checks; a
// failing call must leave the caller's memory as it was; a successful
// transform must match a double-precision DFT.  Buffers have exactly the
// requested size (plus the offset), so AddressSanitizer reports any access
// beyond them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/test_seam.h"
#include "fps/fps.h"
// The reference transforms and the per-element loops below are left out of the
// coverage instrumentation: their comparisons on every element say nothing about the
// library's behaviour and would cost more than the calls under test.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))
#pragma clang attribute push(NO_COVERAGE, apply_to = function)
#include "ref_dft.h"
#pragma clang attribute pop

namespace {

// Largest order the harness initialises and transforms (memory and time per input).
constexpr int MAX_BUILT_ORDER = 16;
constexpr int SENTINEL = -12345;
constexpr unsigned char FILL = 0xA5;

[[noreturn]] void fail(const char* what, int variant, int order, int flag, int status) {
    std::fprintf(stderr, "FINDING: %s (variant %d, order %d, flag %d, status %d)\n", what, variant, order,
                 flag, status);
    std::abort();
}

// Memory of exactly offset + size bytes from a 64-aligned block; `at` is the caller's pointer.
struct Block {
    unsigned char* base = nullptr;
    unsigned char* at = nullptr;
    std::size_t bytes = 0;
    Block(std::size_t size, std::size_t offset, unsigned char fill) : bytes(offset + size) {
        void* p = nullptr;
        if (posix_memalign(&p, 64, bytes ? bytes : 1) != 0) std::abort();
        base = static_cast<unsigned char*>(p);
        std::memset(base, fill, bytes);
        at = base + offset;
    }
    ~Block() { std::free(base); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// True when all n bytes at p equal v.
NO_COVERAGE bool allBytes(const unsigned char* p, std::size_t n, unsigned char v) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

bool validFlag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

int pickOrder(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return in.ConsumeIntegral<int>();
        case 1: return in.ConsumeIntegralInRange(-2, 32);
        default: return in.ConsumeIntegralInRange(0, 12);
    }
}

int pickFlag(FuzzedDataProvider& in) {
    static const int kFlags[] = {1, 2, 4, 8, 0, 3, 5, 16, -1, 9};
    if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeIntegral<int>();
    return kFlags[in.ConsumeIntegralInRange<std::size_t>(0, 3 + 6 * in.ConsumeBool())];
}

// The size query's status as the argument checks give it.
int expectedGetSize(int variant, int order, int flag, bool nullPointer) {
    const unsigned u = static_cast<unsigned>(order);
    if (u > 30) return STATUS_BAD_ORDER;
    if (nullPointer) return STATUS_NULL_POINTER;
    if (variant == 0) {
        if (!validFlag(flag)) return STATUS_BAD_FLAG;
        if (u == 30) return STATUS_BAD_ORDER;
        return STATUS_OK;
    }
    if (u == 30) return STATUS_BAD_ORDER;
    if (!validFlag(flag)) return STATUS_BAD_FLAG;
    if (variant >= 2 && u >= 28) return STATUS_ENGINE_FAILURE;
    return STATUS_OK;
}

int expectedInit(int variant, int order, int flag, bool nullOut, bool nullSpecMem, bool nullInit) {
    const unsigned u = static_cast<unsigned>(order);
    if (nullOut) return STATUS_NULL_POINTER;
    if (u > (variant == 0 ? 29u : 28u)) return STATUS_BAD_ORDER;
    if (nullSpecMem) return STATUS_NULL_POINTER;
    if (!validFlag(flag)) return STATUS_BAD_FLAG;
    if (u >= 11 && nullInit) return STATUS_NULL_POINTER;
    if (variant >= 2 && u == 28) return STATUS_ENGINE_FAILURE;
    return STATUS_OK;
}

void fuzzGetSize(FuzzedDataProvider& in, int variant) {
    const int order = pickOrder(in);
    const int flag = pickFlag(in);
    const auto hint = static_cast<FpsHintAlgorithm>(in.ConsumeIntegralInRange(0, 2));
    int sizes[3] = {SENTINEL, SENTINEL, SENTINEL};
    int* ptrs[3] = {&sizes[0], &sizes[1], &sizes[2]};
    bool anyNull = false;
    for (auto& p : ptrs)
        if (in.ConsumeIntegralInRange(0, 7) == 0) {
            p = nullptr;
            anyNull = true;
        }
    const int status = fpsFFTGetSize_R_32f(order, flag, hint, ptrs[0], ptrs[1], ptrs[2]);
    if (status != expectedGetSize(variant, order, flag, anyNull)) fail("size query status", variant, order, flag, status);
    const bool untouched = sizes[0] == SENTINEL && sizes[1] == SENTINEL && sizes[2] == SENTINEL;
    if (status == STATUS_OK) {
        if (sizes[0] <= 0 || sizes[1] < 0 || sizes[2] < 0) fail("size query sizes", variant, order, flag, status);
    } else if (status == STATUS_ENGINE_FAILURE) {
        if (!untouched && !(sizes[0] == 64 && sizes[1] == 0 && sizes[2] == 64))
            fail("size query sizes on failure", variant, order, flag, status);
    } else if (!untouched) {
        fail("refused size query wrote its outputs", variant, order, flag, status);
    }
}

NO_COVERAGE std::vector<float> pickValues(FuzzedDataProvider& in, std::size_t n) {
    std::vector<float> x(n);
    const int mode = in.ConsumeIntegralInRange(0, 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (in.remaining_bytes() == 0) {
            x[i] = std::sin(0.37f * static_cast<float>(i)) + static_cast<float>(i % 5);
        } else if (mode == 0) {
            const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
            std::memcpy(&x[i], &bits, 4);  // any float, NaN and infinity included
        } else {
            x[i] = static_cast<float>(in.ConsumeIntegral<std::int16_t>()) *
                   (mode == 1 ? 1.0f : mode == 2 ? 1e-30f : 1e10f);
        }
    }
    return x;
}

NO_COVERAGE bool checkable(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v) || std::fabs(v) > 1e15f) return false;
    return true;
}

NO_COVERAGE double sumOfSquares(const std::vector<double>& v) {
    double e = 0;
    for (double r : v) e += r * r;
    return e;
}

// Scale factors of the two directions under a flag.
double forwardScale(int flag, double n) { return flag == 1 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(n) : 1.0; }
double inverseScale(int flag, double n) { return flag == 2 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(n) : 1.0; }

void fuzzInitAndTransform(FuzzedDataProvider& in, int variant) {
    const bool built = in.ConsumeIntegralInRange(0, 7) != 0;
    const int order = !built ? pickOrder(in)
                      : in.ConsumeIntegralInRange(0, 3) == 0 ? in.ConsumeIntegralInRange(11, MAX_BUILT_ORDER)
                                                             : in.ConsumeIntegralInRange(0, 10);
    const int flag = pickFlag(in);
    const auto hint = static_cast<FpsHintAlgorithm>(in.ConsumeIntegralInRange(0, 2));
    // Memory sized by the size query of the same order with a valid flag (a caller
    // that then passes a bad flag); orders beyond what the harness builds get a
    // small block, for the refusals that come before any write.
    int specSize = 256, initSize = 0, workSize = 0;
    const bool small = static_cast<unsigned>(order) <= MAX_BUILT_ORDER;
    if (small && fpsFFTGetSize_R_32f(order, validFlag(flag) ? flag : 2, hint, &specSize, &initSize, &workSize) != STATUS_OK)
        fail("size query of a valid order", variant, order, flag, -1);
    const unsigned orderLimit = variant == 0 ? 29u : 28u;
    if (!small && static_cast<unsigned>(order) <= orderLimit) return;  // too large to build here
    const std::size_t specOffset = in.ConsumeIntegralInRange(0, 63);
    const std::size_t initOffset = in.ConsumeIntegralInRange(0, 63);
    const bool nullOut = in.ConsumeIntegralInRange(0, 15) == 0;
    const bool nullSpecMem = in.ConsumeIntegralInRange(0, 15) == 0;
    const bool nullInit = in.ConsumeIntegralInRange(0, 7) == 0 || (initSize == 0 && in.ConsumeBool());
    Block specMem(static_cast<std::size_t>(specSize), specOffset, FILL);
    Block initMem(static_cast<std::size_t>(initSize), initOffset, FILL);

    FFTSpec_R_32f* spec = reinterpret_cast<FFTSpec_R_32f*>(&specMem);  // sentinel value
    FFTSpec_R_32f* const sentinel = spec;
    const int status = fpsFFTInit_R_32f(nullOut ? nullptr : &spec, order, flag, hint,
                                        nullSpecMem ? nullptr : specMem.at, nullInit ? nullptr : initMem.at);
    if (status != expectedInit(variant, order, flag, nullOut, nullSpecMem, nullInit))
        fail("initialiser status", variant, order, flag, status);
    if (status != STATUS_OK) {
        // The output pointer stays unwritten, except where the wide variants' commit
        // fails for want of an initialisation buffer after setting it.
        const bool mayBeSet = variant != 0 && status == STATUS_NULL_POINTER && nullInit && !nullSpecMem && !nullOut;
        if (spec != sentinel && !mayBeSet) fail("refused initialiser wrote the specification pointer", variant, order, flag, status);
        if (!allBytes(initMem.base, initMem.bytes, FILL))
            fail("refused initialiser wrote the initialisation buffer", variant, order, flag, status);
        if (nullOut || static_cast<unsigned>(order) > orderLimit || nullSpecMem)
            if (!allBytes(specMem.base, specMem.bytes, FILL))
                fail("refused initialiser wrote the specification memory", variant, order, flag, status);
        return;
    }
    const auto aligned = (reinterpret_cast<std::uintptr_t>(specMem.at) + 63) & ~std::uintptr_t{63};
    if (reinterpret_cast<std::uintptr_t>(spec) != aligned) fail("specification not at the first 64-byte boundary", variant, order, flag, status);
    int kind = 0;
    std::memcpy(&kind, spec, sizeof kind);
    if (kind != 7) fail("specification kind id", variant, order, flag, kind);
    std::memset(initMem.base, 0x5A, initMem.bytes);  // the specification must not point into it

    // A few transforms on the specification.
    const std::size_t n = std::size_t{1} << order;
    for (int round = 0; round < 3 && in.remaining_bytes() > 0; ++round) {
        const bool forward = in.ConsumeBool();
        const bool inPlace = in.ConsumeIntegralInRange(0, 3) == 0;
        const std::size_t srcOffset = in.ConsumeIntegralInRange(0, 15);
        const std::size_t dstOffset = inPlace ? srcOffset : in.ConsumeIntegralInRange(0, 15);
        const std::size_t workOffset = in.ConsumeIntegralInRange(0, 63);
        const int mistake = in.ConsumeIntegralInRange(0, 23);  // 0 null spec, 1 wrong kind, 2 null src, 3 null dst, 4 null work
        const std::vector<float> x = pickValues(in, n);

        Block src(n * 4, srcOffset * 4, 0);
        std::memcpy(src.at, x.data(), n * 4);
        Block dstOwn(inPlace ? 0 : n * 4, dstOffset * 4, FILL);
        unsigned char* dstAt = inPlace ? src.at : dstOwn.at;
        Block work(static_cast<std::size_t>(workSize), workOffset, FILL);
        const std::vector<unsigned char> srcBefore(src.base, src.base + src.bytes);
        const std::vector<unsigned char> dstBefore(inPlace ? src.base : dstOwn.base,
                                                   inPlace ? src.base + src.bytes : dstOwn.base + dstOwn.bytes);

        int savedKind = 7;
        if (mistake == 1) {
            const int wrong = in.ConsumeIntegralInRange(-3, 20);
            std::memcpy(spec, &wrong, sizeof wrong);
        }
        const FFTSpec_R_32f* useSpec = mistake == 0 ? nullptr : spec;
        const float* s = mistake == 2 ? nullptr : reinterpret_cast<const float*>(src.at);
        float* d = mistake == 3 ? nullptr : reinterpret_cast<float*>(dstAt);
        unsigned char* w = mistake == 4 ? nullptr : work.at;
        const int st = forward ? fpsFFTFwd_RToPerm_32f(s, d, useSpec, w) : fpsFFTInv_PermToR_32f(s, d, useSpec, w);
        int kindNow = 0;
        std::memcpy(&kindNow, spec, sizeof kindNow);
        if (mistake == 1) std::memcpy(spec, &savedKind, sizeof savedKind);

        int expected = STATUS_OK;
        if (mistake == 0 || mistake == 2 || mistake == 3) expected = STATUS_NULL_POINTER;
        else if (mistake == 1 && kindNow != 7) expected = STATUS_WRONG_KIND;
        if (mistake == 4 && st == STATUS_NULL_POINTER) expected = STATUS_NULL_POINTER;  // a work area was needed
        if (st != expected) fail(forward ? "forward status" : "inverse status", variant, order, flag, st);

        const unsigned char* dstBase = inPlace ? src.base : dstOwn.base;
        if (st != STATUS_OK) {
            if (std::memcmp(dstBase, dstBefore.data(), dstBefore.size()) != 0)
                fail("refused transform wrote its destination", variant, order, flag, st);
            if (!allBytes(work.base, work.bytes, FILL)) fail("refused transform wrote its work buffer", variant, order, flag, st);
            continue;
        }
        if (!inPlace && std::memcmp(src.base, srcBefore.data(), srcBefore.size()) != 0)
            fail("out-of-place transform changed its source", variant, order, flag, st);
        // Nothing outside the destination's N floats changes.
        if (std::memcmp(dstBase, dstBefore.data(), (inPlace ? srcOffset : dstOffset) * 4) != 0)
            fail("transform wrote before its destination", variant, order, flag, st);
        if (!checkable(x)) continue;
        const std::vector<double> xd(x.begin(), x.end());
        const double nd = static_cast<double>(n);
        const std::vector<double> ref = forward ? refdft::realForwardPerm(xd) : refdft::realInverseFromPerm(xd);
        const double scale = forward ? forwardScale(flag, nd) : inverseScale(flag, nd);
        const float* y = reinterpret_cast<const float*>(dstAt);
        const double err = refdft::relRms(y, ref, scale);
        // Single-precision rounding grows with the order; subnormal results lose relative precision.
        const double energy = sumOfSquares(ref) * scale * scale;
        const double bound = 2e-6 * (1.0 + 0.25 * order);
        if (energy > 1e-60 && !(err <= bound)) {
            std::fprintf(stderr, "relative RMS error %g above %g\n", err, bound);
            fail(forward ? "forward result differs from the DFT" : "inverse result differs from the DFT", variant, order, flag, st);
        }
    }
}

void fuzzAllocators(FuzzedDataProvider& in) {
    const bool floats = in.ConsumeBool();
    int count = 0;
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: count = in.ConsumeIntegral<int>(); break;
        case 1: count = in.ConsumeIntegralInRange(-2, 4096); break;
        default: count = floats ? 0x1FFFFFFF + in.ConsumeIntegralInRange(0, 4) : in.ConsumeIntegralInRange(-4, 0);
    }
    const long long bytes = floats ? 4LL * count : count;
    const bool refused = count <= 0 || (floats && count > 0x1FFFFFFF);
    if (!refused && bytes > (1 << 24)) return;  // valid but too large for this harness
    void* p = floats ? static_cast<void*>(fpsMalloc_32f(count)) : static_cast<void*>(fpsAllocBytes(count));
    if (refused) {
        if (p) fail("allocator accepted a refused count", -1, count, floats, 0);
        return;
    }
    if (!p) fail("allocator returned null for a small count", -1, count, floats, 0);
    if (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) fail("allocation not 64-byte aligned", -1, count, floats, 0);
    auto* b = static_cast<unsigned char*>(p);
    b[0] = 1;
    b[bytes - 1] = 2;
    coreFree(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Which variants run here, asked once (the processor identification is slow in virtual machines).
    static const bool runs[4] = {true, fps::testing::variantRunsHere(1), fps::testing::variantRunsHere(2),
                                 fps::testing::variantRunsHere(3)};
    int variant = in.ConsumeIntegralInRange(0, 3);
    if (!runs[variant]) variant = 0;
    fps::testing::forceVariant(variant);
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: fuzzGetSize(in, variant); break;
        case 1: fuzzAllocators(in); break;
        default: fuzzInitAndTransform(in, variant); break;
    }
    return 0;
}
