// Processor identification, the feature mask, the variant choice and the
// largest-cache query (see cpu_features.h).
#include "core/cpu_features.h"

#include <cpuid.h>

#include "core/cpuid_bits.h"
#include "core/dispatch.h"
#include "core/test_seam.h"
#include "fps/fps.h"

namespace fps {

// Turns the processor's identification words into a feature mask, picks a code variant from a
// requested mask and finds the largest cache. The words arrive through cpuidQuery and the function
// pointers in source, so replacing source redirects the whole detection. Results are kept in the
// globals here: the mask is reused once its flag is 1, the cache answer once its size is at least
// 0 or its status is no longer 1. After source is swapped these globals have to be reset, or
// earlier answers stay in force.
std::uint64_t cpuFeatureMaskCache = 0;
unsigned char cpuFeatureMaskValid = 0;
std::uint64_t enabledFeatureMask = ENABLED_MASK_SSE2_ONLY;
std::int32_t cacheSizeCache = -1;
std::int32_t cacheSizeStatus = 1;

namespace {

using namespace cpuid;

// The reference vendor's text in the leaf-0 words EBX, EDX, ECX.
constexpr std::uint32_t kVendorEbx = 0x756E6547;
constexpr std::uint32_t kVendorEdx = 0x49656E69;
constexpr std::uint32_t kVendorEcx = 0x6C65746E;

void realCpuid(void*, std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t out[4]) {
    __cpuid_count(leaf, subleaf, out[0], out[1], out[2], out[3]);
}

std::uint64_t realXgetbv(void*, std::uint32_t index) {
    std::uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Where the identification words and XCR0 come from: the processor, or a
// stand-in installed by tests.
struct ProcessorSource {
    testing::CpuidFunction cpuid = realCpuid;
    testing::XgetbvFunction xgetbv = realXgetbv;
    void* context = nullptr;
};
ProcessorSource source;

// XCR0, read only when the operating system has enabled XSAVE (else XGETBV faults).
std::uint64_t readXcr0() {
    CpuidRegs r;
    cpuidQuery(LEAF_FEATURES, 0, &r);
    // Returning zero makes the register-state tests fail, since they compare against nonzero
    // masks.
    if (!bit(r.ecx, L1_ECX_OSXSAVE)) return 0;
    return source.xgetbv(source.context, 0);
}

// The order must match the words array in reports, which uses these values as indices.
enum CpuidWord { EAX, EBX, ECX, EDX };

// One feature bit of the mask and where the processor reports it.
struct FeatureSource {
    CpuidWord word;
    int bit;
    std::uint64_t feature;
};

bool reports(const CpuidRegs& r, const FeatureSource& f) {
    const std::uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    return bit(words[f.word], f.bit);
}

// Holds features that rest on a single bit. FEATURE_OS_YMM and FEATURE_AVX2_GROUP combine several
// conditions, so buildFeatureMask adds them itself. Row order has no effect, because the results
// are ORed together.
constexpr FeatureSource kLeaf1Features[] = {
    {EDX, L1_EDX_MMX, FEATURE_MMX},         {EDX, L1_EDX_SSE, FEATURE_SSE},
    {EDX, L1_EDX_SSE2, FEATURE_SSE2},       {ECX, L1_ECX_SSE3, FEATURE_SSE3},
    {ECX, L1_ECX_SSSE3, FEATURE_SSSE3},     {ECX, L1_ECX_MOVBE, FEATURE_MOVBE},
    {ECX, L1_ECX_SSE41, FEATURE_SSE41},     {ECX, L1_ECX_SSE42, FEATURE_SSE42},
    {ECX, L1_ECX_AVX, FEATURE_AVX},         {ECX, L1_ECX_AES, FEATURE_AES},
    {ECX, L1_ECX_PCLMULQDQ, FEATURE_PCLMULQDQ}, {ECX, L1_ECX_RDRAND, FEATURE_RDRAND},
    {ECX, L1_ECX_F16C, FEATURE_F16C},
};

constexpr FeatureSource kLeaf7Features[] = {
    {EBX, L7_EBX_ADX, FEATURE_ADX},
    {EBX, L7_EBX_RDSEED, FEATURE_RDSEED},
    {EBX, L7_EBX_SHA, FEATURE_SHA},
    {EBX, L7_EBX_AVX512F, FEATURE_AVX512F},
    {EBX, L7_EBX_AVX512CD, FEATURE_AVX512CD},
    {EBX, L7_EBX_AVX512ER, FEATURE_AVX512ER},
    {EBX, L7_EBX_AVX512PF, FEATURE_AVX512PF},
    {EBX, L7_EBX_AVX512BW, FEATURE_AVX512BW},
    {EBX, L7_EBX_AVX512DQ, FEATURE_AVX512DQ},
    {EBX, L7_EBX_AVX512VL, FEATURE_AVX512VL},
    {ECX, L7_ECX_AVX512VBMI, FEATURE_AVX512VBMI},
    {EBX, L7_EBX_MPX, FEATURE_MPX},
    {EDX, L7_EDX_AVX512_4FMAPS, FEATURE_AVX512_4FMAPS},
    {EDX, L7_EDX_AVX512_4VNNIW, FEATURE_AVX512_4VNNIW},
    {EBX, L7_EBX_AVX512IFMA, FEATURE_AVX512IFMA},
    {ECX, L7_ECX_AVX512VPOPCNTDQ, FEATURE_AVX512VPOPCNTDQ},
    {ECX, L7_ECX_AVX512BITALG, FEATURE_AVX512BITALG},
    {EDX, L7_EDX_AVX512_FP16, FEATURE_AVX512_FP16},
};

constexpr FeatureSource kLeaf71Features[] = {
    {EAX, L71_EAX_AVX_VNNI, FEATURE_AVX_VNNI},
    {EDX, L71_EDX_AVX_VNNI_INT8, FEATURE_AVX_VNNI_INT8},
    {EDX, L71_EDX_AVX_VNNI_INT16, FEATURE_AVX_VNNI_INT16},
    {EDX, L71_EDX_APX_F, FEATURE_APX_F},
};

// A leaf-1 EDX of 0x06800000 has bits 23, 25 and 26 set, so with ECX at 0 kLeaf1Features yields
// 0x7: MMX, SSE and SSE2.
template <std::size_t N>
std::uint64_t collect(const CpuidRegs& r, const FeatureSource (&table)[N]) {
    std::uint64_t mask = 0;
    for (const FeatureSource& f : table)
        if (reports(r, f)) mask |= f.feature;
    return mask;
}

// The feature mask from the identification words (cpuFeatureMask steps 3 to 6).
std::uint64_t buildFeatureMask() {
    CpuidRegs l0, l1, ext;
    cpuidQuery(LEAF_VENDOR, 0, &l0);
    cpuidQuery(LEAF_EXTENDED_MAX, 0, &ext);
    cpuidQuery(LEAF_FEATURES, 0, &l1);
    const std::uint32_t maxLeaf = l0.eax;
    const std::uint32_t maxExt = ext.eax;

    std::uint64_t mask = collect(l1, kLeaf1Features);
    if (bit(l1.ecx, L1_ECX_OSXSAVE) && bit(l1.ecx, L1_ECX_AVX) && osSavesYmmState()) mask |= FEATURE_OS_YMM;

    // A processor asked for a basic leaf above its highest may answer with another leaf's data, so
    // leaf 7 and what depends on it are read only when leaf 0 admits it.
    if (maxLeaf >= LEAF_EXTENDED_FEATURES) {
        CpuidRegs l7, l71;
        cpuidQuery(LEAF_EXTENDED_FEATURES, 0, &l7);
        mask |= collect(l7, kLeaf7Features);
        if (osSavesZmmState()) mask |= FEATURE_OS_ZMM;

        cpuidQuery(LEAF_EXTENDED_FEATURES, 1, &l71);
        mask |= collect(l71, kLeaf71Features);
        if (osSavesApxState()) mask |= FEATURE_OS_APX;
        if (bit(l71.edx, L71_EDX_AVX10)) {
            CpuidRegs l24;
            cpuidQuery(LEAF_AVX10, 0, &l24);
            if ((l24.ebx & L24_EBX_VERSION_MASK) >= L24_MIN_VERSION) {
                if (bit(l24.ebx, L24_EBX_AVX10_256)) mask |= FEATURE_AVX10_256;
                if (bit(l24.ebx, L24_EBX_AVX10_512)) mask |= FEATURE_AVX10_512;
            }
        }
        // One mask bit stands for four features, FMA from leaf 1 and the others from leaf 7, so
        // lacking one of them withholds the whole group.
        if (bit(l1.ecx, L1_ECX_FMA) && bit(l7.ebx, L7_EBX_BMI1) && bit(l7.ebx, L7_EBX_AVX2) &&
            bit(l7.ebx, L7_EBX_BMI2))
            mask |= FEATURE_AVX2_GROUP;
    }

    if (maxExt >= LEAF_EXTENDED_INFO) {
        CpuidRegs e1;
        cpuidQuery(LEAF_EXTENDED_INFO, 0, &e1);
        if (bit(e1.ecx, LX1_ECX_PREFETCHW)) mask |= FEATURE_PREFETCHW;
    }
    return mask;
}

// Largest cache from the deterministic cache leaf 4 (0 when none is found).
std::int32_t largestCacheFromLeaf4() {
    std::int32_t largest = 0;
    // A cache type of 0 ends the list; the bound of 32 stops the loop when a source does not
    // deliver that end.
    for (std::uint32_t sub = 0; sub < 32; ++sub) {
        CpuidRegs r;
        cpuidQuery(LEAF_CACHE_PARAMETERS, sub, &r);
        const std::uint32_t type = r.eax & 0x1F;
        if (type == 0) break;
        if (type == 2) continue;  // instruction cache
        // The fields hold values minus one, hence the additions. With 15 for ways, 0 for
        // partitions, 63 for line and 8191 in ECX the product is 16 * 1 * 64 * 8192 = 8388608
        // bytes, or 8 MB.
        const std::uint32_t ways = (r.ebx >> 22) + 1;
        const std::uint32_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
        const std::uint32_t line = (r.ebx & 0xFFF) + 1;
        // 32-bit arithmetic as the processor's words give it (wraps like the signed product).
        const auto size = static_cast<std::int32_t>(ways * partitions * line * (r.ecx + 1u));
        if (size > largest) largest = size;
    }
    return largest;
}

}  // namespace

// ---- small routines ----

int cpuidAvailable() { return 1; }

void cpuidQuery(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs* regs) {
    std::uint32_t out[4];
    source.cpuid(source.context, leaf, subleaf, out);
    *regs = {out[0], out[1], out[2], out[3]};
}

std::uint32_t cpuidMaxLeaf() {
    CpuidRegs r;
    cpuidQuery(LEAF_VENDOR, 0, &r);
    return r.eax;
}

int isReferenceVendor() {
    CpuidRegs r;
    cpuidQuery(LEAF_VENDOR, 0, &r);
    return r.ebx == kVendorEbx && r.edx == kVendorEdx && r.ecx == kVendorEcx;
}

bool osSavesYmmState() {
    CpuidRegs r;
    cpuidQuery(LEAF_FEATURES, 0, &r);
    if (!bit(r.ecx, L1_ECX_OSXSAVE) || !bit(r.ecx, L1_ECX_AVX)) return false;
    // Both bits have to be set: an XCR0 of 0x7 passes, while 0x3 leaves 0x2 after the mask and
    // fails.
    return (readXcr0() & XCR0_SSE_AND_YMM) == XCR0_SSE_AND_YMM;
}

bool osSavesZmmState() { return (readXcr0() & XCR0_ZMM) == XCR0_ZMM; }

bool osSavesApxState() { return (readXcr0() & XCR0_APX) == XCR0_APX; }

int describedCacheBytes(const CacheDescriptorEntry* table, std::uint32_t smallestBytes) {
    CpuidRegs r;
    cpuidQuery(LEAF_CACHE_DESCRIPTORS, 0, &r);
    if ((r.eax & 0xFF) != 1) return -1;  // the low byte of EAX: how often to ask leaf 2
    // At most fifteen bytes are filled: three from EAX, whose low byte is the count tested above,
    // and four from each of the other registers.
    unsigned char bytes[16];
    int count = 0;
    const std::uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
    for (int i = 0; i < 4; ++i) {
        if (bit(regs[i], 31)) continue;  // this register holds no descriptors
        for (int b = (i == 0 ? 1 : 0); b < 4; ++b) bytes[count++] = static_cast<unsigned char>(regs[i] >> (8 * b));
    }
    // Table order decides the answer, not register order: with cacheDescriptorTable, if leaf 2
    // reports 0x7A and 0x7D, the 0x7D row is met first and 2 MB is returned.
    for (const CacheDescriptorEntry* row = table; row->descriptor != 0 || row->bytes != 0; ++row) {
        if (row->bytes < smallestBytes) break;  // the rows run from the largest cache down
        for (int i = 0; i < count; ++i)
            if (bytes[i] == row->descriptor) return static_cast<int>(row->bytes);
    }
    return -1;
}

int cacheDescriptorLookup(const CacheDescriptorEntry* table) { return describedCacheBytes(table, 0); }

unsigned getX87Control() {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

unsigned setX87Control(unsigned value, unsigned mask) {
    unsigned short old;
    __asm__ volatile("fnstcw %0" : "=m"(old));
    // An old word of 0x037F with value and mask both 0x0C00 becomes 0x0F7F; the caller gets 0x037F
    // back and can restore it later.
    const auto cw = static_cast<unsigned short>((old & ~mask) | (value & mask));
    __asm__ volatile("fldcw %0" : : "m"(cw));
    return old;
}

// ---- queries ----

int cpuFeatureMask(std::uint64_t* mask) {
    if (cpuFeatureMaskValid == 1) {
        *mask = cpuFeatureMaskCache;
        return 1;
    }
    if (!cpuidAvailable()) return cpuFeatureMaskValid;
    const std::uint64_t m = buildFeatureMask();
    cpuFeatureMaskCache = m;
    cpuFeatureMaskValid = 1;
    *mask = m;
    return 1;
}

// The caller's *mask is read before it is overwritten, so it must be initialised:
// QUERY_RAW_LEAF_MAGIC there selects the leaf and subleaf given in regs->eax and regs->ecx, and
// another value selects leaf 1. A null mask is rejected after cpuFeatureMask has run, so the cache
// is filled even then.
int queryCpuFeatures(std::uint64_t* mask, CpuidRegs* regs) {
    std::uint64_t m;
    if (!cpuFeatureMask(&m)) return STATUS_CPU_NOT_SUPPORTED;
    if (!mask) return STATUS_NULL_POINTER;
    const std::uint64_t onEntry = *mask;
    *mask = m;
    if (regs) {
        if (onEntry == QUERY_RAW_LEAF_MAGIC)
            cpuidQuery(regs->eax, regs->ecx, regs);
        else
            cpuidQuery(LEAF_FEATURES, 0, regs);
    }
    return STATUS_OK;
}

int storeEnabledFeatureMask(std::uint64_t mask) {
    enabledFeatureMask = mask;
    return 1;
}

int setEnabledFeatures(std::uint64_t mask) {
    storeEnabledFeatureMask(mask);
    return 0;
}

// After this call cpuFeatureMask returns the enabled set as if it had been detected, without
// asking the processor, until resetFeatureCaches clears the flag.
void adoptEnabledFeatureMask() {
    cpuFeatureMaskCache = enabledFeatureMask;
    cpuFeatureMaskValid = 1;
}

// Drops requested bits whose register state the operating system does not save, tries the variants
// from widest to narrowest, then stores the enabled mask. The variant must not be null; it is
// written whatever status is returned.
int variantFromFeatures(std::uint64_t requested, int* variant) {
    *variant = 0;
    int missing = 0;  // 49 once a requested feature had to be dropped
    std::uint64_t have;
    bool choose = true;
    if (requested & FEATURE_REQUEST_AS_IS) {
        requested &= ~FEATURE_REQUEST_AS_IS;
        adoptEnabledFeatureMask();
        have = requested;
    } else {
        have = 0;
        cpuFeatureMask(&have);
        if ((requested & REQUEST_NEEDS_YMM) && !(have & FEATURE_OS_YMM)) {
            requested &= ~REQUEST_NEEDS_YMM;
            missing = STATUS_FEATURE_MISSING;
        }
        if ((requested & REQUEST_NEEDS_ZMM) && !(have & FEATURE_OS_ZMM)) {
            requested &= ~REQUEST_NEEDS_ZMM;
            missing = STATUS_FEATURE_MISSING;
        }
        if ((requested & REQUEST_NEEDS_APX) && !(have & FEATURE_OS_APX)) {
            requested &= ~REQUEST_NEEDS_APX;
            missing = STATUS_FEATURE_MISSING;
        }
        // Dropping bits can empty the request. Asking for FEATURE_AVX2_GROUP alone without
        // FEATURE_OS_YMM leaves 0, so no variant is tested, the result is variant 0 with an
        // enabled mask of 0, and 49 is returned.
        if (requested == 0) choose = false;
        else if (requested & ~have) missing = STATUS_FEATURE_MISSING;
    }

    int chosen = 0;
    std::uint64_t enabled = 0;
    int selection = 0;
    if (choose) {
        auto all = [&](std::uint64_t bits) { return (requested & bits) == bits; };
        // The widest variant is tested first because a request holding VARIANT_MASK_APX also holds
        // VARIANT_MASK_AVX512; in the reverse order variant 3 could not be reached.
        if (all(VARIANT_MASK_APX)) {
            chosen = 3; enabled = ENABLED_MASK_APX;
        } else if (all(VARIANT_MASK_AVX512)) {
            chosen = 2; enabled = ENABLED_MASK_AVX512;
        } else if (all(FEATURE_AVX2_GROUP)) {
            chosen = 1; enabled = ENABLED_MASK_AVX2;
        } else if (all(FEATURE_SSE42)) {
            enabled = ENABLED_MASK_SSE;
        } else if (all(FEATURE_SSE2)) {
            enabled = ENABLED_MASK_SSE2_ONLY;
            selection = STATUS_CPU_NOT_SUPPORTED;
        }
        // Reports that the variant enables more than was requested: a request of 0x8000 alone
        // picks variant 1, whose 0x81DF contains 0x1DF that the request lacks.
        if (selection == 0 && (enabled & ~requested)) selection = STATUS_FEATURE_PARTIAL;
    }
    setEnabledFeatures(enabled | requested);
    *variant = chosen;
    return missing ? missing : selection;
}

int largestCacheBytes(int* bytes) {
    if (!bytes) return STATUS_NULL_POINTER;
    if (cacheSizeCache >= 0) {
        *bytes = cacheSizeCache;
        return cacheSizeStatus;
    }
    // A failed query leaves the size at -1, so the status is what tells it from a query not yet
    // made, whose status is 1.
    if (cacheSizeStatus != 1) {
        *bytes = cacheSizeCache;
        return cacheSizeStatus;
    }
    std::int32_t size = -1;
    int status;
    if (!cpuidAvailable() || cpuidMaxLeaf() <= LEAF_FEATURES || !isReferenceVendor()) {
        status = STATUS_CPU_NOT_SUPPORTED;
    } else {
        size = cpuidMaxLeaf() < LEAF_CACHE_PARAMETERS ? cacheDescriptorLookup(cacheDescriptorTable) : largestCacheFromLeaf4();
        // Covers both -1 from the descriptor lookup and 0 from leaf 4. Either is cached as 0, so
        // later calls repeat the status without asking again.
        if (size <= 0) {
            size = 0;
            status = STATUS_CACHE_UNKNOWN;
        } else {
            status = STATUS_OK;
        }
    }
    cacheSizeCache = size;
    cacheSizeStatus = status;
    *bytes = size;
    return status;
}

// Leaf-2 descriptors of caches of 128 KB and more, largest first.
constexpr std::uint32_t KB = 1024, MB = 1024 * 1024;
// A new row must be inserted by size: describedCacheBytes returns the first match and stops at the
// first row below its minimum. The closing zero row is what ends the search when nothing matches.
const CacheDescriptorEntry cacheDescriptorTable[] = {
    {0xEC, 24 * MB}, {0xEB, 18 * MB}, {0x4D, 16 * MB}, {0xEA, 12 * MB}, {0x4C, 12 * MB},
    {0xE4, 8 * MB},  {0xDE, 8 * MB},  {0x4B, 8 * MB},  {0x47, 8 * MB},  {0x4E, 6 * MB},
    {0x4A, 6 * MB},  {0xE3, 4 * MB},  {0xDD, 4 * MB},  {0xD8, 4 * MB},  {0x49, 4 * MB},
    {0x29, 4 * MB},  {0x46, 4 * MB},  {0x48, 3 * MB},  {0xE2, 2 * MB},  {0xDC, 2 * MB},
    {0xD7, 2 * MB},  {0xD2, 2 * MB},  {0x25, 2 * MB},  {0x7D, 2 * MB},  {0x85, 2 * MB},
    {0x45, 2 * MB},  {0xD6, 1 * MB},  {0xD1, 1 * MB},  {0x23, 1 * MB},  {0x87, 1 * MB},
    {0x7C, 1 * MB},  {0x78, 1 * MB},  {0x84, 1 * MB},  {0x44, 1 * MB},  {0xD0, 512 * KB},
    {0x22, 512 * KB}, {0x7B, 512 * KB}, {0x80, 512 * KB}, {0x86, 512 * KB}, {0x3E, 512 * KB},
    {0x7F, 512 * KB}, {0x83, 512 * KB}, {0x43, 512 * KB}, {0x3D, 384 * KB}, {0x21, 256 * KB},
    {0x7A, 256 * KB}, {0x82, 256 * KB}, {0x3C, 256 * KB}, {0x3F, 256 * KB}, {0x42, 256 * KB},
    {0x3A, 192 * KB}, {0x79, 128 * KB}, {0x39, 128 * KB}, {0x3B, 128 * KB}, {0x41, 128 * KB},
    {0, 0},
};

// ---- test seam ----

namespace testing {

void setProcessorSource(CpuidFunction cpuid, XgetbvFunction xgetbv, void* context) {
    source.cpuid = cpuid ? cpuid : realCpuid;
    source.xgetbv = xgetbv ? xgetbv : realXgetbv;
    source.context = cpuid ? context : nullptr;
}

void resetFeatureCaches() {
    cpuFeatureMaskCache = 0;
    cpuFeatureMaskValid = 0;
    enabledFeatureMask = ENABLED_MASK_SSE2_ONLY;
    cacheSizeCache = -1;
    cacheSizeStatus = 1;
}

bool variantRunsHere(int variant) {
    if (variant == 0) return true;
#if FPS_EMULATE_WIDE
    // The test build that compiles the 512-bit variants for AVX2 and emulates
    // their wide instructions: they run wherever the AVX2 variant runs.
    if (variant == 2 || variant == 3) return variantRunsHere(1);
#endif
    // Judge by the real processor, whatever stand-in is installed.
    const ProcessorSource saved = source;
    source = ProcessorSource{};
    const std::uint64_t mask = buildFeatureMask();
    source = saved;
    const bool ymm = (mask & FEATURE_OS_YMM) != 0;
    const bool zmm = ymm && (mask & FEATURE_OS_ZMM) != 0;
    switch (variant) {
        case 1: return ymm && (mask & FEATURE_AVX2_GROUP);
        case 2: return zmm && (mask & FEATURE_AVX2_GROUP) && (mask & VARIANT_MASK_AVX512) == VARIANT_MASK_AVX512;
        case 3:
            // The source is already restored here, so the nested call can swap it again. The two
            // APX bits count only when FPS_APX_ENCODED is nonzero.
            return variantRunsHere(2) &&
                   (!FPS_APX_ENCODED || ((mask & FEATURE_APX_F) && (mask & FEATURE_OS_APX)));
        default: return false;
    }
}

}  // namespace testing

}  // namespace fps
