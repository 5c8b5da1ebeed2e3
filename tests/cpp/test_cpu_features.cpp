/*
 * Checks processor detection and the choice of code variant by answering the library's CPUID and
 * XGETBV queries from a FakeCpu. Builder functions stack feature bits on one another to describe a
 * processor, the fixture installs it as the query source and clears the cached dispatch state, and
 * the tests then compare variant, status, feature masks and cache sizes. Call counters in the fake
 * show which answers came from a cache. One test runs on the actual processor, and the last one
 * checks the floating-point control words and number classification without a fake.
 */
#include <cpuid.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "core/cpu_features.h"
#include "core/cpu_routines.h"
#include "core/dispatch.h"
#include "core/test_seam.h"
#include "fps/fps.h"
#include "sse/kernels/memory_kernels_sse.h"

namespace {

using Regs = std::array<std::uint32_t, 4>;  // eax, ebx, ecx, edx

// A processor described by its identification leaves and XCR0.
struct FakeCpu {
    std::map<std::pair<std::uint32_t, std::uint32_t>, Regs> leaves;
    std::uint64_t xcr0 = 0;
    bool osxsave = false;
    int cpuidCalls = 0;
    int xgetbvCalls = 0;
    int xgetbvWithoutOsxsave = 0;

    // Creates the leaf with four zero words if it is not there yet, so builders can set bits in a
    // leaf without preparing it.
    Regs& leaf(std::uint32_t l, std::uint32_t s = 0) { return leaves[{l, s}]; }
    void set(std::uint32_t l, std::uint32_t s, int reg, int bit) { leaf(l, s)[reg] |= 1u << bit; }

    // Matches the callback signature of setProcessorSource; ctx is the FakeCpu passed there. The
    // lookup uses find so that a query does not add leaves to the description.
    static void cpuid(void* ctx, std::uint32_t l, std::uint32_t s, std::uint32_t out[4]) {
        auto* cpu = static_cast<FakeCpu*>(ctx);
        ++cpu->cpuidCalls;
        const auto it = cpu->leaves.find({l, s});
        // An unlisted leaf or sub-leaf answers four zeros. Walks over sub-leaves rely on this: a
        // zero cache type in leaf 4 marks the end of the list.
        const Regs r = it == cpu->leaves.end() ? Regs{} : it->second;
        for (int i = 0; i < 4; ++i) out[i] = r[i];
    }
    static std::uint64_t xgetbv(void* ctx, std::uint32_t) {
        auto* cpu = static_cast<FakeCpu*>(ctx);
        ++cpu->xgetbvCalls;
        // Bit 27 of leaf 1 ECX is OSXSAVE, the operating system's sign that XGETBV may be
        // executed. The fake counts a breach instead of stopping, and ChoiceTable expects the
        // count to stay 0.
        if (!(cpu->leaf(1)[2] & (1u << 27))) ++cpu->xgetbvWithoutOsxsave;  // would fault
        return cpu->xcr0;
    }
};

// Indexes into Regs, in the order in which cpuid() hands out the four words.
enum { EAX, EBX, ECX, EDX };
// The vendor text of leaf 0 runs through EBX, EDX, ECX, which is why the constants stand in that
// order while vendor() stores them in register order.
constexpr std::uint32_t kRefEbx = 0x756E6547, kRefEdx = 0x49656E69, kRefEcx = 0x6C65746E;

// Replaces leaf 0 and leaf 0x80000000 as a whole. A test that wants a different highest extended
// leaf must therefore change it after this call, as the "no extended leaf" case does.
void vendor(FakeCpu& c, std::uint32_t maxLeaf, bool reference = true) {
    c.leaf(0) = {maxLeaf, reference ? kRefEbx : 0x68747541u, reference ? kRefEcx : 0x444D4163u,
                 reference ? kRefEdx : 0x69746E65u};
    c.leaf(0x80000000u) = {0x80000008u, 0, 0, 0};
}
FakeCpu sse2Only() {
    FakeCpu c;
    vendor(c, 0xD);
    // MMX, SSE and SSE2.
    for (int b : {23, 25, 26}) c.set(1, 0, EDX, b);
    return c;
}
FakeCpu sse42() {
    FakeCpu c = sse2Only();
    // SSE3, SSSE3, SSE4.1, SSE4.2 and MOVBE.
    for (int b : {0, 9, 19, 20, 22}) c.set(1, 0, ECX, b);
    return c;
}
// XCR0 0x7 says that the operating system saves x87, SSE and YMM state. Passing 0x3 drops the YMM
// bit while the processor still reports AVX2, which separates what the processor can do from what
// the system allows.
FakeCpu avx2(std::uint64_t xcr0 = 0x7, bool osxsave = true) {
    FakeCpu c = sse42();
    c.set(1, 0, ECX, 28);  // AVX
    c.set(1, 0, ECX, 12);  // FMA
    if (osxsave) c.set(1, 0, ECX, 27);
    // BMI1, AVX2 and BMI2.
    for (int b : {3, 5, 8}) c.set(7, 0, EBX, b);
    c.xcr0 = xcr0;
    return c;
}
// 0xE7 is 0x7 plus bits 5 to 7, the mask registers and the two parts of the ZMM state. The leaf 7
// bits added below are AVX-512 F, DQ, CD, BW and VL.
FakeCpu avx512(std::uint64_t xcr0 = 0xE7) {
    FakeCpu c = avx2(xcr0);
    for (int b : {16, 17, 28, 30, 31}) c.set(7, 0, EBX, b);
    return c;
}
// Bit 19 of XCR0 (0x80000) is the APX state. In leaf 7 sub-leaf 1, EDX bit 19 announces AVX10 and
// bit 21 APX. Leaf 0x24 EBX carries the version in its low byte and the 256-bit and 512-bit flags
// in bits 17 and 18, so the highest leaf has to be raised from 0xD to 0x24.
FakeCpu avx10(int version, bool has512, bool apx, bool osApx) {
    FakeCpu c = avx512(osApx ? 0x800E7 : 0xE7);
    vendor(c, 0x24);
    c.set(7, 1, EDX, 19);
    c.leaf(0x24)[EBX] = static_cast<std::uint32_t>(version) | (1u << 17) | (has512 ? 1u << 18 : 0u);
    if (apx) c.set(7, 1, EDX, 21);
    return c;
}

class CpuFeatures : public ::testing::Test {
protected:
    // Keeps a pointer to cpu, which must stay alive until the next use() or TearDown. The source
    // is switched before the reset, so that nothing learned afterwards can come from the previous
    // processor.
    void use(FakeCpu& cpu) {
        fps::testing::setProcessorSource(FakeCpu::cpuid, FakeCpu::xgetbv, &cpu);
        fps::testing::resetDispatch();
    }
    // Removes the pointer to a FakeCpu that is about to be destroyed, and drops the cached answers
    // with it. RealProcessorChoice depends on this, as it installs no source of its own.
    void TearDown() override {
        fps::testing::setProcessorSource(nullptr, nullptr, nullptr);
        fps::testing::resetDispatch();
    }
};

TEST_F(CpuFeatures, ChoiceTable) {
    struct Case {
        const char* name;
        FakeCpu cpu;
        int variant;
        int status;
    };
    FakeCpu oldLeaves = avx2();
    vendor(oldLeaves, 6);  // leaf 7 not reported: no AVX2 group
    FakeCpu otherVendor = avx512();
    vendor(otherVendor, 0xD, false);
    FakeCpu apxWithoutZmm = avx10(2, true, true, true);
    // YMM and APX state are enabled but bits 5 to 7 are not, so the choice has to fall to variant
    // 1 even though APX itself is usable.
    apxWithoutZmm.xcr0 = 0x80007;
    // Variant 3 needs AVX10 version 2 or later, 512-bit vectors, APX and its saved state together;
    // losing one of them gives 2 at most. STATUS_FEATURE_MISSING marks a processor feature whose
    // state the system does not save, while a feature the processor lacks leaves STATUS_OK.
    // Another vendor still gets its variant, with a different status.
    Case cases[] = {
        {"no identification beyond SSE2", sse2Only(), 0, STATUS_CPU_NOT_SUPPORTED},
        {"SSE4.2", sse42(), 0, STATUS_OK},
        {"AVX2 group with YMM state", avx2(), 1, STATUS_OK},
        {"AVX2 group, OS without YMM state", avx2(0x3), 0, STATUS_FEATURE_MISSING},
        {"AVX2 group, XSAVE not enabled", avx2(0x7, false), 0, STATUS_FEATURE_MISSING},
        {"highest leaf below 7", oldLeaves, 0, STATUS_OK},
        {"AVX-512 with ZMM state", avx512(), 2, STATUS_OK},
        {"AVX-512, OS without ZMM state", avx512(0x7), 1, STATUS_FEATURE_MISSING},
        {"AVX10.1 with 512-bit vectors", avx10(1, true, false, false), 2, STATUS_OK},
        {"AVX10.2 with 512-bit vectors, no APX", avx10(2, true, false, false), 2, STATUS_OK},
        {"AVX10.2 and APX, OS without APX state", avx10(2, true, true, false), 2, STATUS_FEATURE_MISSING},
        {"AVX10.2 with 512-bit vectors and APX", avx10(2, true, true, true), 3, STATUS_OK},
        {"AVX10.3 256-bit only, APX", avx10(3, false, true, true), 2, STATUS_OK},
        {"AVX10.1 with 512-bit vectors and APX", avx10(1, true, true, true), 2, STATUS_OK},
        {"AVX10.2 with 512-bit vectors, APX state but no APX", avx10(2, true, false, true), 2, STATUS_OK},
        {"AVX10.2 and APX, OS without ZMM state", apxWithoutZmm, 1, STATUS_FEATURE_MISSING},
        {"other vendor, AVX-512", otherVendor, 2, STATUS_VENDOR_MISMATCH},
    };
    // Taken by reference because the counters are written into the very FakeCpu that use()
    // installed.
    for (Case& k : cases) {
        use(k.cpu);
        EXPECT_EQ(dispatchInit(), k.status) << k.name;
        EXPECT_EQ(fps::cpuVariantIndex.load(), k.variant) << k.name;
        EXPECT_EQ(k.cpu.xgetbvWithoutOsxsave, 0) << k.name;
        // The mask is cached: a second run asks the processor only for the vendor.
        const int calls = k.cpu.cpuidCalls;
        dispatchInit();
        EXPECT_EQ(fps::cpuVariantIndex.load(), k.variant) << k.name;
        EXPECT_LE(k.cpu.cpuidCalls - calls, 1) << k.name;
    }
}

TEST_F(CpuFeatures, FeatureMaskBits) {
    struct Case {
        const char* name;
        FakeCpu cpu;
        std::uint64_t present, absent;
    };
    FakeCpu prefetchw = sse42();
    prefetchw.leaf(0x80000001u)[ECX] = 1u << 8;
    FakeCpu noExtLeaf = prefetchw;
    // Leaf 0x80000001 still holds the PREFETCHW bit, but the highest extended leaf now lies below
    // it, so the bit must not show up in the mask.
    noExtLeaf.leaf(0x80000000u)[EAX] = 0x80000000u;
    // Each case names bits that must be set and bits that must be clear; the others are left open.
    // AVX10 version 1 sets neither AVX10 bit, since those start with version 2.
    Case cases[] = {
        {"SSE4.2 set", sse42(), 0xDF | 0x20, 0x100 | 0x200 | 0x8000},
        {"AVX2 set", avx2(), 0x100 | 0x200 | 0x8000, fps::FEATURE_OS_ZMM},
        {"AVX-512", avx512(), fps::VARIANT_MASK_AVX512 | fps::FEATURE_OS_ZMM, fps::FEATURE_AVX10_512},
        {"AVX10.1 not reported", avx10(1, true, false, false), 0, fps::FEATURE_AVX10_512 | fps::FEATURE_AVX10_256},
        {"AVX10.2", avx10(2, true, true, true),
         fps::FEATURE_AVX10_512 | fps::FEATURE_AVX10_256 | fps::FEATURE_APX_F | fps::FEATURE_OS_APX, 0},
        {"PREFETCHW", prefetchw, 0x40000, 0},
        {"no extended leaf", noExtLeaf, 0, 0x40000},
    };
    for (Case& k : cases) {
        use(k.cpu);
        std::uint64_t mask = 0;
        ASSERT_EQ(fps::cpuFeatureMask(&mask), 1) << k.name;
        EXPECT_EQ(mask & k.present, k.present) << k.name;
        EXPECT_EQ(mask & k.absent, 0u) << k.name;
        // Detection reports nothing from bit 44 upwards, which lets RequestedMasks use bit 45 as a
        // feature this processor cannot have.
        EXPECT_EQ(mask >> 44, 0u) << k.name;
        EXPECT_EQ(fps::cpuFeatureMaskValid, 1) << k.name;
    }
}

TEST_F(CpuFeatures, RequestedMasks) {
    FakeCpu cpu = avx2();
    use(cpu);
    std::uint64_t have = 0;
    fps::cpuFeatureMask(&have);
    struct Case {
        const char* name;
        std::uint64_t requested;
        int variant, status;
        std::uint64_t enabled;
    };
    // The enabled mask is not a plain copy of the request. A cleared bit 0 is put back with
    // STATUS_FEATURE_PARTIAL, the unknown bit 45 is kept although the status reports it missing,
    // and the AVX-512 bits that need ZMM state are taken out. The variant is the best the
    // processor can run, so the last two fall back to 1.
    const Case cases[] = {
        {"nothing requested", 0, 0, STATUS_OK, 0},
        {"the processor's own mask", have, 1, STATUS_OK, have | fps::ENABLED_MASK_AVX2},
        {"AVX2 without MMX asked", have & ~1ull, 1, STATUS_FEATURE_PARTIAL, have | 1ull},
        {"a feature the processor lacks", have | (1ull << 45), 1, STATUS_FEATURE_MISSING,
         have | (1ull << 45)},
        {"AVX-512 without ZMM state", have | fps::VARIANT_MASK_AVX512, 1, STATUS_FEATURE_MISSING,
         have | (fps::VARIANT_MASK_AVX512 & ~fps::REQUEST_NEEDS_ZMM) | fps::ENABLED_MASK_AVX2},
        {"only SSE2", 0x7, 0, STATUS_CPU_NOT_SUPPORTED, 0x7},
    };
    for (const Case& k : cases) {
        // A value no variant has, so that a call that leaves the output unwritten is noticed.
        int variant = -5;
        EXPECT_EQ(fps::variantFromFeatures(k.requested, &variant), k.status) << k.name;
        EXPECT_EQ(variant, k.variant) << k.name;
        EXPECT_EQ(fps::enabledFeatureMask, k.enabled) << k.name;
    }

    // A mask given as is: adopted without asking the processor.
    fps::setEnabledFeatures(0x1234);
    const int calls = cpu.cpuidCalls;
    int variant = -5;
    EXPECT_EQ(fps::variantFromFeatures(fps::FEATURE_REQUEST_AS_IS | fps::VARIANT_MASK_APX | 0xDF | 0x8100,
                                       &variant),
              STATUS_OK);
    EXPECT_EQ(variant, 3);
    EXPECT_EQ(cpu.cpuidCalls, calls);
    EXPECT_EQ(fps::cpuFeatureMaskCache, 0x1234u);  // the enabled mask held before
}

TEST_F(CpuFeatures, QueryWithRawLeaf) {
    FakeCpu cpu = avx2();
    // Three different words make it clear which register was returned. ECX 0x22 also differs from
    // the ECX of leaf 1, which is the answer expected without the magic value.
    cpu.leaf(7) = {0, 0x11, 0x22, 0x33};
    use(cpu);
    struct Case {
        std::uint64_t onEntry;
        std::uint32_t expectEcx;  // ecx of leaf 7.0 or of leaf 1
    };
    // The value of the mask on entry selects the mode: the magic value returns the leaf named in
    // the registers, here 7, while the other two values tried return leaf 1 and ignore that 7.
    const Case cases[] = {{fps::QUERY_RAW_LEAF_MAGIC, 0x22}, {0, cpu.leaf(1)[ECX]}, {0x616F666E69746566ull, cpu.leaf(1)[ECX]}};
    for (const Case& k : cases) {
        std::uint64_t mask = k.onEntry;
        fps::CpuidRegs regs{7, 0, 0, 0};
        EXPECT_EQ(fps::queryCpuFeatures(&mask, &regs), STATUS_OK);
        EXPECT_NE(mask, k.onEntry);
        EXPECT_EQ(regs.ecx, k.expectEcx);
    }
    EXPECT_EQ(fps::queryCpuFeatures(nullptr, nullptr), STATUS_NULL_POINTER);
}

// Leaf-4 words of one cache level.
Regs cacheLevel(int type, int level, std::uint32_t ways, std::uint32_t line, std::uint32_t sets) {
    // Leaf 4 stores ways, line size and sets minus one, and the partition field left at zero means
    // one partition. The size is the product of them: cacheLevel(1, 1, 8, 64, 64) gives 8 * 64 *
    // 64 = 32768 bytes. Type 1 is data, 2 instructions and 3 unified.
    return {static_cast<std::uint32_t>(type | (level << 5)), ((ways - 1) << 22) | (line - 1), sets - 1, 0};
}

TEST_F(CpuFeatures, LargestCache) {
    struct Case {
        const char* name;
        FakeCpu cpu;
        int status, bytes;
    };
    FakeCpu leaf4 = avx2();
    leaf4.leaf(4, 0) = cacheLevel(1, 1, 8, 64, 64);        // 32 KB data
    leaf4.leaf(4, 1) = cacheLevel(2, 1, 8, 64, 512);       // 256 KB instructions: skipped
    leaf4.leaf(4, 2) = cacheLevel(3, 2, 16, 64, 1024);     // 1 MB
    leaf4.leaf(4, 3) = cacheLevel(3, 3, 12, 64, 49152);    // 36 MB
    FakeCpu instructionsOnly = avx2();
    instructionsOnly.leaf(4, 0) = cacheLevel(2, 1, 8, 64, 512);
    FakeCpu leaf2 = sse42();
    // A highest leaf of 3 puts leaf 4 out of reach, so the size must come from the descriptor
    // bytes of leaf 2.
    vendor(leaf2, 3);
    // The low byte of EAX is the number of times leaf 2 must be queried, not a descriptor. 0x2C is
    // a 32 KB data cache and 0x49 the 4 MB cache that should win.
    leaf2.leaf(2) = {0x00000001u | (0x2Cu << 8), 0x49u, 0, 0};
    FakeCpu leaf2Invalid = leaf2;
    leaf2Invalid.leaf(2) = {0x00000001u, 0x80000049u, 0, 0};  // bit 31: no descriptors there
    FakeCpu leaf2Small = leaf2;
    leaf2Small.leaf(2) = {0x00000001u | (0x2Cu << 8), 0x3A7A0000u, 0, 0};  // 256 KB beats 192 KB
    FakeCpu leaf2TwoRounds = leaf2;
    // The 4 MB descriptor is present, yet a count of two rounds makes the whole leaf unusable.
    leaf2TwoRounds.leaf(2) = {0x00000002u | (0x49u << 8), 0, 0, 0};
    FakeCpu otherVendor = avx2();
    vendor(otherVendor, 0xD, false);
    otherVendor.leaf(4, 0) = cacheLevel(3, 3, 12, 64, 49152);
    FakeCpu onlyLeaf1 = sse42();
    vendor(onlyLeaf1, 1);
    Case cases[] = {
        {"leaf 4", leaf4, STATUS_OK, 36 * 1024 * 1024},
        {"leaf 4 without data caches", instructionsOnly, STATUS_CACHE_UNKNOWN, 0},
        {"leaf 2", leaf2, STATUS_OK, 4 * 1024 * 1024},
        {"leaf 2 register marked invalid", leaf2Invalid, STATUS_CACHE_UNKNOWN, 0},
        {"leaf 2 largest of two", leaf2Small, STATUS_OK, 256 * 1024},
        {"leaf 2 needing two rounds", leaf2TwoRounds, STATUS_CACHE_UNKNOWN, 0},
        {"other vendor", otherVendor, STATUS_CPU_NOT_SUPPORTED, -1},
        {"highest leaf 1", onlyLeaf1, STATUS_CPU_NOT_SUPPORTED, -1},
    };
    for (Case& k : cases) {
        use(k.cpu);
        EXPECT_EQ(fps::largestCacheBytes(nullptr), STATUS_NULL_POINTER) << k.name;
        EXPECT_EQ(fps::cacheSizeStatus, 1) << k.name;  // a null output caches nothing
        // The second round must repeat status and size without a query. This holds for the failing
        // cases too, so a failure is cached like a success.
        for (int round = 0; round < 2; ++round) {
            const int calls = k.cpu.cpuidCalls;
            int bytes = 12345;
            EXPECT_EQ(fps::largestCacheBytes(&bytes), k.status) << k.name << " round " << round;
            EXPECT_EQ(bytes, k.bytes) << k.name << " round " << round;
            if (round == 1) {
                EXPECT_EQ(k.cpu.cpuidCalls, calls) << k.name << ": answered from the cache";
            }
        }
    }
}

// The SSE zero-fill and copy kernels read the same leaf-2 descriptor table,
// but know only caches of 512 KB and more, and ask on every call.
TEST_F(CpuFeatures, SseKernelsCacheSizeFromDescriptors) {
    struct Case {
        const char* name;
        bool reference;
        Regs leaf2;
        int bytes;
    };
    // The descriptors sit in different registers and byte positions, up to the top byte of ECX, so
    // a scan that skips a register or a byte fails. Caches below 512 KB give -1 here, where
    // largestCacheBytes would report 256 KB.
    const Case cases[] = {
        {"4 MB beside an unknown byte", true, {0x00000001u | (0x2Cu << 8), 0x49u, 0, 0}, 4 * 1024 * 1024},
        {"largest of 512 KB and 1 MB", true, {0x00000001u, 0x4344u, 0, 0}, 1024 * 1024},
        {"512 KB", true, {0x00000001u, 0, 0x43000000u, 0}, 512 * 1024},
        {"only caches below 512 KB", true, {0x00000001u, 0x3A7A3D00u, 0, 0}, -1},
        {"register marked invalid", true, {0x00000001u, 0x80000049u, 0, 0}, -1},
        {"leaf 2 needing two rounds", true, {0x00000002u | (0x49u << 8), 0, 0, 0}, -1},
        {"other vendor", false, {0x00000001u, 0x49u, 0, 0}, -1},
    };
    for (const Case& k : cases) {
        FakeCpu cpu = sse42();
        vendor(cpu, 3, k.reference);
        cpu.leaf(2) = k.leaf2;
        use(cpu);
        EXPECT_EQ(fps::sse::cacheSizeFromDescriptors_sse(), k.bytes) << k.name;
        const int calls = cpu.cpuidCalls;
        EXPECT_EQ(fps::sse::cacheSizeFromDescriptors_sse(), k.bytes) << k.name;
        EXPECT_GT(cpu.cpuidCalls, calls) << k.name << ": asked again";
    }
}

// Whether this processor's own leaf-0 vendor words are the reference vendor
// text, read here with the identification instruction itself.
bool referenceVendorHere() {
    unsigned maxLeaf, ebx, ecx, edx;
    __cpuid(0, maxLeaf, ebx, ecx, edx);
    return ebx == kRefEbx && edx == kRefEdx && ecx == kRefEcx;
}

// On the real processor the choice follows the rules for the features the
// compiler's own processor check reports.
TEST_F(CpuFeatures, RealProcessorChoice) {
    __builtin_cpu_init();
    int expected = 0;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        expected = 2;  // the APX report is checked by the stand-in tests above
    else if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
        expected = 1;
    // No fake is installed, so the library asks the actual processor.
    const int status = dispatchInit();
    const int variant = fps::cpuVariantIndex.load();
    if (variant == 3) EXPECT_EQ(expected, 2);
    else EXPECT_EQ(variant, expected);
    const bool reference = referenceVendorHere();
    EXPECT_EQ(status, reference ? STATUS_OK : STATUS_VENDOR_MISMATCH);
    EXPECT_TRUE(fps::testing::variantRunsHere(variant));

    int bytes = 0;
    const int cacheStatus = fps::largestCacheBytes(&bytes);
    if (reference) {
        EXPECT_EQ(cacheStatus, STATUS_OK);
        // The true size is not known to the test, so it settles for a lower bound.
        EXPECT_GE(bytes, 128 * 1024);
    } else {
        EXPECT_EQ(cacheStatus, STATUS_CPU_NOT_SUPPORTED);
        EXPECT_EQ(bytes, -1);
    }
}

TEST_F(CpuFeatures, SingleFeatureTestsAndProcessorRecord) {
    FakeCpu none;
    vendor(none, 0xD);
    none.leaf(0x80000000u)[EAX] = 0x80000000u;  // no leaf 0x80000001
    none.leaf(0x80000001u)[EDX] = 1u << 29;     // not to be read
    FakeCpu all = sse42();
    all.set(1, 0, EDX, 4);
    all.set(1, 0, EDX, 28);
    // Bits 16 to 23 of leaf 1 EBX hold the logical processor count. It matters only together with
    // EDX bit 28 set above: the oneLogical copy keeps that bit but has a count of 1 and must
    // report false.
    all.leaf(1)[EBX] = 8u << 16;  // eight logical processors
    // Splits into stepping 2, model 1, family 0xF, extended model 5 and extended family 0xA. The
    // record must return these fields as they stand, without adding the extended parts to the base
    // ones.
    all.leaf(1)[EAX] = 0x00A50F12u;
    all.set(0x80000001u, 0, EDX, 29);
    // Bits 26 to 31 hold the core count minus one, so 7 means 8 cores.
    all.leaf(4)[EAX] = (7u << 26) | 0x21u;
    all.leaf(2) = {0x00000001u, 0x2, 0x3, 0x4};
    FakeCpu oneLogical = all;
    oneLogical.leaf(1)[EBX] = 1u << 16;
    FakeCpu lowLeaf = all;
    // Leaf 4 is still in the map but now above the highest leaf, so the core count must fall back
    // to 1.
    vendor(lowLeaf, 3);
    lowLeaf.set(0x80000001u, 0, EDX, 29);
    struct Case {
        const char* name;
        FakeCpu cpu;
        bool flags;  // TSC, MMX, SSE ... MOVBE
        bool multipleLogical, longMode;
        int cores;
    };
    Case cases[] = {
        {"nothing", none, false, false, false, 1},
        {"everything", all, true, true, true, 8},
        {"one logical processor", oneLogical, true, false, true, 8},
        {"highest leaf below 4", lowLeaf, true, true, true, 1},
    };
    for (Case& k : cases) {
        use(k.cpu);
        for (bool (*test)() : {fps::cpuHasTsc, fps::cpuHasMmx, fps::cpuHasSse, fps::cpuHasSse2, fps::cpuHasSse3,
                               fps::cpuHasSsse3, fps::cpuHasSse41, fps::cpuHasSse42, fps::cpuHasMovbe})
            EXPECT_EQ(test(), k.flags) << k.name;
        EXPECT_EQ(fps::cpuHasMultipleLogicalProcessors(), k.multipleLogical) << k.name;
        EXPECT_EQ(fps::cpuHasLongMode(), k.longMode) << k.name;
        EXPECT_EQ(fps::cpuCoresPerPackage(), k.cores) << k.name;
    }
    use(all);
    fps::ProcessorInfo info;
    fps::cpuProcessorInfo(&info);
    EXPECT_EQ(info.stepping, 2);
    EXPECT_EQ(info.model, 1);
    EXPECT_EQ(info.family, 0xF);
    EXPECT_EQ(info.extendedModel, 5);
    EXPECT_EQ(info.extendedFamily, 0xA);
    EXPECT_EQ(info.featureEdx, all.leaf(1)[EDX]);
    EXPECT_TRUE(info.sse42 && info.longMode && info.multipleLogical);
    EXPECT_FALSE(info.avx || info.osxsave);
    EXPECT_EQ(info.coresPerPackage, 8);
    EXPECT_EQ(info.leaf2[3], 0x4u);
}

TEST(CpuRoutines, ControlWordsAndClassification) {
    // MXCSR belongs to the thread and would leak into later tests, so it is kept here and loaded
    // back once the SSE part is done.
    const unsigned csr = fps::getMxcsr();
    struct CsrCase { unsigned value, mask, expected; };
    // The result is (old & ~mask) | (value & mask), starting from 0x1F80. Mask 0x0080 with value 0
    // clears one bit and gives 0x1F00; mask 0 changes nothing, whatever the value.
    const CsrCase csrCases[] = {{0x8040, 0x8040, 0x1F80 | 0x8040}, {0x0000, 0x0080, 0x1F00}, {0xFFFF, 0x0000, 0x1F80}};
    for (const CsrCase& k : csrCases) {
        fps::loadMxcsr(0x1F80);
        EXPECT_EQ(fps::setMxcsrBits(k.value, k.mask), 0x1F80u);
        EXPECT_EQ(fps::getMxcsr(), k.expected);
        // Restored on each pass because 0x1F00 unmasks the invalid-operation exception, which
        // would trap in later floating-point code.
        fps::loadMxcsr(0x1F80);
    }
    for (unsigned mode = 0; mode < 4; ++mode) {
        fps::setMxcsrRounding(mode);
        EXPECT_EQ(fps::getMxcsr(), 0x1F80u | (mode << 13));
    }
    // The last mode of the loop was 3, and 0x1F80 | (3 << 13) = 0x7F80 is the old value returned
    // here.
    EXPECT_EQ(fps::resetMxcsr(), 0x7F80u);
    EXPECT_EQ(fps::getMxcsr(), 0x1F80u);
    fps::loadMxcsr(csr);

    const unsigned cw = fps::getX87Control();
    fps::setX87ControlBits(0x0C00, 0x0C00);  // round toward zero
    EXPECT_EQ(fps::getX87Control(), (cw & ~0x0C00u) | 0x0C00u);
    fps::loadX87Control(cw);
    EXPECT_EQ(fps::getX87Control(), cw);
    // volatile keeps the division from being folded at compile time, and long double sends it
    // through the x87 unit, whose status word is read below.
    volatile long double zero = 0.0L;
    volatile long double quotient = 1.0L / zero;  // raises the x87 divide-by-zero flag
    (void)quotient;
    EXPECT_NE(fps::getX87StatusAndClear() & 0x4u, 0u);
    // The low six bits are the exception flags; the call before must have cleared them after
    // returning its copy.
    EXPECT_EQ(fps::getX87Status() & 0x3Fu, 0u);

    struct Cls { double x; bool nan, finite; };
    const Cls cls[] = {{0.0, false, true}, {-1e308, false, true}, {5e-324, false, true},
                       {std::numeric_limits<double>::infinity(), false, false},
                       {-std::numeric_limits<double>::infinity(), false, false},
                       {std::numeric_limits<double>::quiet_NaN(), true, false},
                       {std::numeric_limits<double>::signaling_NaN(), true, false}};
    for (const Cls& k : cls) {
        EXPECT_EQ(fps::isNanDouble(k.x), k.nan) << k.x;
        EXPECT_EQ(fps::isFiniteDouble(k.x), k.finite) << k.x;
    }
    EXPECT_TRUE(fps::cpuSupportsDenormalsAreZero());  // every processor with SSE4.2 has it
}

}  // namespace
