/*
 * Checks that public calls go through a shared dispatch table to the body of the processor variant
 * in use, and that the allocators keep their limits. The variant tables in the anonymous namespace
 * hold the bodies called directly, and the tests compare their answers with those of the public
 * functions. The chosen variant is process-wide state in cpuVariantIndex, so the fixture resets it
 * around a test, and forceVariant has to come before the public calls it is meant to steer. A
 * replaceable heap hook lets the allocator tests see the size requested without reserving memory.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/bodies.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/test_seam.h"
#include "fps/fps.h"

namespace {

// Variants run from 0 to 3, and this count must match the length of the body tables below, which
// are indexed by the same number.
constexpr int kVariants = 4;
constexpr std::size_t kSpecRoom = 1 << 20;

// The FFT bodies of each variant, in variant order.
const fps::GetSizeFn getSize[] = {fpsFFTGetSize_R_32f_sse, fpsFFTGetSize_R_32f_avx2, fpsFFTGetSize_R_32f_avx512,
                                  fpsFFTGetSize_R_32f_apx};
const fps::InitFn init[] = {fpsFFTInit_R_32f_sse, fpsFFTInit_R_32f_avx2, fpsFFTInit_R_32f_avx512,
                            fpsFFTInit_R_32f_apx};
const fps::TransformFn fwd[] = {fpsFFTFwd_RToPerm_32f_sse, fpsFFTFwd_RToPerm_32f_avx2,
                                fpsFFTFwd_RToPerm_32f_avx512, fpsFFTFwd_RToPerm_32f_apx};
const fps::TransformFn inv[] = {fpsFFTInv_PermToR_32f_sse, fpsFFTInv_PermToR_32f_avx2,
                                fpsFFTInv_PermToR_32f_avx512, fpsFFTInv_PermToR_32f_apx};

// Every test starts and ends with no variant chosen and the real processor.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override { fps::testing::resetDispatch(); }
    void TearDown() override { fps::testing::resetDispatch(); }
};

// These are globals because the heap hook is a plain function pointer and carries no state of its
// own.
std::size_t lastRequest = 0;
int heapCalls = 0;
void* refusingHeap(std::size_t n) {
    lastRequest = n;
    ++heapCalls;
    return nullptr;
}
// Scope guard for the refusing heap. Construction clears the counters, and destruction hands back
// the normal heap even when an ASSERT leaves the test early.
struct HeapSpy {
    HeapSpy() { lastRequest = 0; heapCalls = 0; fps::setHeapAllocForTesting(refusingHeap); }
    ~HeapSpy() { fps::setHeapAllocForTesting(nullptr); }
};

TEST_F(Dispatch, RecordsNameTheBodiesOfEachVariant) {
    using fps::dispatchTable;
    // Variants 0 and 1 share one float allocator body, so the repeated entry is intended.
    const fps::Malloc32fFn malloc32f[] = {fpsMalloc_32f_sse, fpsMalloc_32f_sse, fpsMalloc_32f_avx512,
                                          fpsMalloc_32f_apx};
    for (int v = 0; v < kVariants; ++v) {
        // Variant v sits at words[v + 1], so variant 2 is read from words[3]; word 0 belongs to no
        // variant and is not compared.
        EXPECT_EQ(dispatchTable.malloc32f.words[v + 1], malloc32f[v]) << v;
        EXPECT_EQ(dispatchTable.allocBytes.words[v + 1], fpsAllocBytes_common) << v;
        EXPECT_EQ(dispatchTable.getSize.words[v + 1], getSize[v]) << v;
        EXPECT_EQ(dispatchTable.init.words[v + 1], init[v]) << v;
        EXPECT_EQ(dispatchTable.forward.words[v + 1], fwd[v]) << v;
        EXPECT_EQ(dispatchTable.inverse.words[v + 1], inv[v]) << v;
    }
}

// The first call of any public function, without dispatchInit, chooses the
// variant and gives the result the chosen body gives.
TEST_F(Dispatch, FirstCallOfEachFunctionResolvesTheVariant) {
    const int status = dispatchInit();
    (void)status;
    // Kept as the reference: later resolutions on the same processor must arrive at this index
    // again.
    const int chosen = fps::cpuVariantIndex.load();
    ASSERT_GE(chosen, 0);
    ASSERT_LE(chosen, 3);

    // Room for any variant's specification of the small orders used here.
    std::vector<unsigned char> specBuffer(kSpecRoom);
    unsigned char* spec = specBuffer.data();
    float buf[16] = {};
    int a = 0, b = 0, c = 0;
    FFTSpec_R_32f* out = nullptr;
    auto aligned = [](const void* p) { return p && reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
    struct Case {
        const char* name;
        std::function<int()> viaPublic;
    };
    // The allocator cases return 1 or 0 for alignment rather than the pointer, since two
    // allocations need not share an address. The lambdas capture by reference, so the buffers
    // above must outlive this array.
    const Case cases[] = {
        {"malloc", [&] { float* p = fpsMalloc_32f(16); int ok = aligned(p); coreFree(p); return ok; }},
        {"allocBytes", [&] { unsigned char* p = fpsAllocBytes(100); int ok = aligned(p); coreFree(p); return ok; }},
        {"getSize", [&] { return fpsFFTGetSize_R_32f(31, 2, FPS_ALG_HINT_NONE, &a, &b, &c); }},
        {"init", [&] { return fpsFFTInit_R_32f(&out, 5, 3, FPS_ALG_HINT_NONE, spec, nullptr); }},
        {"forward", [&] { return fpsFFTFwd_RToPerm_32f(buf, buf, nullptr, nullptr); }},
        {"inverse", [&] { return fpsFFTInv_PermToR_32f(buf, buf, nullptr, nullptr); }},
    };
    for (const Case& k : cases) {
        // Forcing the variant first gives an expected answer that does not depend on lazy
        // resolution.
        fps::testing::forceVariant(chosen);
        const int expected = k.viaPublic();
        fps::testing::resetDispatch();
        // An index of -1 means no variant is chosen. Without this check the next call could pass
        // on the variant left by the forced run.
        ASSERT_EQ(fps::cpuVariantIndex.load(), -1);
        EXPECT_EQ(k.viaPublic(), expected) << k.name;
        EXPECT_EQ(fps::cpuVariantIndex.load(), chosen) << k.name;
        fps::testing::resetDispatch();
    }
}

// A forced variant reaches that variant's body: the public call answers what
// the body answers, for argument sets on which the variants differ.
TEST_F(Dispatch, ForcedVariantReachesItsBody) {
    std::vector<unsigned char> specBuffer(kSpecRoom);
    unsigned char* spec = specBuffer.data();
    float src[64] = {}, dst[64];
    struct SizeCase { int order, flag; };
    const SizeCase sizeCases[] = {{30, 3}, {28, 2}, {29, 8}, {-1, 2}, {31, 1}};
    struct InitCase { int order, flag; };
    const InitCase initCases[] = {{29, 2}, {28, 2}, {5, 3}, {12, 2}, {-1, 2}};
    for (int v = 0; v < kVariants; ++v) {
        // The direct calls below would run instructions this processor may lack, so such variants
        // are skipped.
        if (!fps::testing::variantRunsHere(v)) continue;
        fps::testing::forceVariant(v);
        for (const SizeCase& k : sizeCases) {
            // Both sides start from the same unlikely value, so an output written by one call and
            // left alone by the other shows up as a difference, also when the call fails.
            int s1 = -7, s2 = -7, s3 = -7, b1 = -7, b2 = -7, b3 = -7;
            const int viaPublic = fpsFFTGetSize_R_32f(k.order, k.flag, FPS_ALG_HINT_NONE, &s1, &s2, &s3);
            const int direct = getSize[v](k.order, k.flag, FPS_ALG_HINT_NONE, &b1, &b2, &b3);
            EXPECT_EQ(viaPublic, direct) << "variant " << v << " order " << k.order;
            EXPECT_EQ(s1, b1);
            EXPECT_EQ(s2, b2);
            EXPECT_EQ(s3, b3);
        }
        for (const InitCase& k : initCases) {
            // Both calls build in the same buffer, so only their statuses are compared.
            FFTSpec_R_32f* a = nullptr;
            FFTSpec_R_32f* b = nullptr;
            const int viaPublic = fpsFFTInit_R_32f(&a, k.order, k.flag, FPS_ALG_HINT_NONE, spec, nullptr);
            const int direct = init[v](&b, k.order, k.flag, FPS_ALG_HINT_NONE, spec, nullptr);
            EXPECT_EQ(viaPublic, direct) << "variant " << v << " order " << k.order;
        }
        // A record of the wrong kind, and a null specification.
        std::memset(spec, 0, 64);
        // The init cases above used this buffer, which is why its first 64 bytes are cleared
        // before it stands in for a record.
        const auto* wrongKind = reinterpret_cast<const FFTSpec_R_32f*>(spec);
        for (const FFTSpec_R_32f* s : {wrongKind, static_cast<const FFTSpec_R_32f*>(nullptr)}) {
            EXPECT_EQ(fpsFFTFwd_RToPerm_32f(src, dst, s, nullptr), fwd[v](src, dst, s, nullptr)) << v;
            EXPECT_EQ(fpsFFTInv_PermToR_32f(src, dst, s, nullptr), inv[v](src, dst, s, nullptr)) << v;
        }
        // Neither the public nor the direct calls may move the forced index.
        EXPECT_EQ(fps::cpuVariantIndex.load(), v);
    }
}

TEST_F(Dispatch, FloatAllocatorLimitsInEveryVariant) {
    struct Case { int count; std::size_t heapRequest; };  // 0: the heap must not be asked
    // A float takes 4 bytes, so 0x20000000 floats need 0x80000000 bytes, one more than INT_MAX.
    // The last case asks for 0x7FFFFFB4 bytes, and the 72 added on top make a heap request of
    // 0x7FFFFFFC.
    const Case refused[] = {{0, 0}, {-1, 0}, {INT_MIN, 0}, {0x20000000, 0}, {INT_MAX, 0},
                            // 0x1FFFFFFF floats pass to the block allocator as 0x7FFFFFFC bytes, above its
                            // own limit; 0x1FFFFFED floats are the most that reach the heap.
                            {0x1FFFFFFF, 0}, {0x1FFFFFED, 0x7FFFFFB4u + 72}};
    for (int v = 0; v < kVariants; ++v) {
        if (!fps::testing::variantRunsHere(v)) continue;
        fps::testing::forceVariant(v);
        {
            // The inner scope ends the spy before the real allocations below, which would
            // otherwise get null.
            HeapSpy spy;
            for (const Case& k : refused) {
                // Cleared for each count, so a 0 afterwards proves that this call never reached
                // the heap.
                lastRequest = 0;
                EXPECT_EQ(fpsMalloc_32f(k.count), nullptr) << "variant " << v << " count " << k.count;
                EXPECT_EQ(lastRequest, k.heapRequest) << "variant " << v << " count " << k.count;
            }
        }
        for (int count : {1, 3, 16, 1000, 65537}) {
            float* p = fpsMalloc_32f(count);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
            for (int i = 0; i < count; ++i) p[i] = static_cast<float>(i);  // usable to its end
            EXPECT_EQ(p[count - 1], static_cast<float>(count - 1));
            coreFree(p);
        }
    }
}

TEST_F(Dispatch, ByteAllocatorLimitsInEveryVariant) {
    for (int v = 0; v < kVariants; ++v) {
        fps::testing::forceVariant(v);  // one body serves all four, built for the baseline
        {
            HeapSpy spy;
            for (int bytes : {0, -1, INT_MIN}) {
                EXPECT_EQ(fpsAllocBytes(bytes), nullptr) << bytes;
                EXPECT_EQ(heapCalls, 0) << bytes;
            }
            // The largest size that reaches the heap: 0x7FFFFFB7 + 72 = 0x7FFFFFFF, exactly
            // INT_MAX. The null result here comes from the refusing heap.
            EXPECT_EQ(fpsAllocBytes(0x7FFFFFB7), nullptr);
            EXPECT_EQ(lastRequest, 0x7FFFFFFFu);
            lastRequest = 0;
            // One byte more would make the request 0x80000000, so it is turned down before the
            // heap is asked.
            EXPECT_EQ(fpsAllocBytes(0x7FFFFFB8), nullptr);
            EXPECT_EQ(lastRequest, 0u);
        }
        // Sizes just below, at and above 64 check that alignment does not depend on the length
        // being a multiple of it.
        for (int bytes : {1, 63, 64, 65, 4097}) {
            unsigned char* p = fpsAllocBytes(bytes);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
            std::memset(p, 0x5A, bytes);
            coreFree(p);
        }
    }
}

}  // namespace
