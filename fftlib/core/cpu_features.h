// Processor features and the choice of the code variant.
//
// The library condenses the processor's identification words and the
// operating system's register-state support into one 64-bit feature mask,
// chooses one of four code variants from it (0 SSE, 1 AVX2, 2 AVX-512,
// 3 AVX-512 in the APX encodings) and answers the size of the largest cache.
// Every query asks the processor at most once per process.
#pragma once
#include <cstdint>

namespace fps {

// The four words the identification instruction leaves, in this order.
struct CpuidRegs {
    std::uint32_t eax, ebx, ecx, edx;
};

// One row of the leaf-2 cache descriptor table (a zero row ends it).
struct CacheDescriptorEntry {
    std::uint32_t descriptor;
    std::uint32_t bytes;
};

// ---- feature mask bits ----
constexpr std::uint64_t FEATURE_MMX = 1ull << 0;
constexpr std::uint64_t FEATURE_SSE = 1ull << 1;
constexpr std::uint64_t FEATURE_SSE2 = 1ull << 2;
constexpr std::uint64_t FEATURE_SSE3 = 1ull << 3;
constexpr std::uint64_t FEATURE_SSSE3 = 1ull << 4;
constexpr std::uint64_t FEATURE_MOVBE = 1ull << 5;
constexpr std::uint64_t FEATURE_SSE41 = 1ull << 6;
constexpr std::uint64_t FEATURE_SSE42 = 1ull << 7;
constexpr std::uint64_t FEATURE_AVX = 1ull << 8;
constexpr std::uint64_t FEATURE_OS_YMM = 1ull << 9;  // the operating system saves YMM state
constexpr std::uint64_t FEATURE_AES = 1ull << 10;
constexpr std::uint64_t FEATURE_PCLMULQDQ = 1ull << 11;
constexpr std::uint64_t FEATURE_RDRAND = 1ull << 13;
constexpr std::uint64_t FEATURE_F16C = 1ull << 14;
constexpr std::uint64_t FEATURE_AVX2_GROUP = 1ull << 15;  // AVX2, FMA, BMI1 and BMI2
constexpr std::uint64_t FEATURE_ADX = 1ull << 16;
constexpr std::uint64_t FEATURE_RDSEED = 1ull << 17;
constexpr std::uint64_t FEATURE_PREFETCHW = 1ull << 18;
constexpr std::uint64_t FEATURE_SHA = 1ull << 19;
constexpr std::uint64_t FEATURE_AVX512F = 1ull << 20;
constexpr std::uint64_t FEATURE_AVX512CD = 1ull << 21;
constexpr std::uint64_t FEATURE_AVX512ER = 1ull << 22;
constexpr std::uint64_t FEATURE_AVX512PF = 1ull << 23;
constexpr std::uint64_t FEATURE_AVX512BW = 1ull << 24;
constexpr std::uint64_t FEATURE_AVX512DQ = 1ull << 25;
constexpr std::uint64_t FEATURE_AVX512VL = 1ull << 26;
constexpr std::uint64_t FEATURE_AVX512VBMI = 1ull << 27;
constexpr std::uint64_t FEATURE_MPX = 1ull << 28;
constexpr std::uint64_t FEATURE_AVX512_4FMAPS = 1ull << 29;
constexpr std::uint64_t FEATURE_AVX512_4VNNIW = 1ull << 30;
constexpr std::uint64_t FEATURE_AVX512IFMA = 1ull << 32;
constexpr std::uint64_t FEATURE_OS_ZMM = 1ull << 33;  // the operating system saves ZMM state
constexpr std::uint64_t FEATURE_AVX512VPOPCNTDQ = 1ull << 34;
constexpr std::uint64_t FEATURE_AVX512BITALG = 1ull << 35;
constexpr std::uint64_t FEATURE_AVX512_FP16 = 1ull << 36;
constexpr std::uint64_t FEATURE_AVX_VNNI = 1ull << 37;
constexpr std::uint64_t FEATURE_AVX_VNNI_INT8 = 1ull << 38;
constexpr std::uint64_t FEATURE_AVX_VNNI_INT16 = 1ull << 39;
constexpr std::uint64_t FEATURE_AVX10_256 = 1ull << 40;
constexpr std::uint64_t FEATURE_AVX10_512 = 1ull << 41;
// The APX encodings need the processor's APX report (leaf 7.1 EDX bit 21) and
// an operating system that saves the extended general registers (XCR0 bit 19).
constexpr std::uint64_t FEATURE_APX_F = 1ull << 42;
constexpr std::uint64_t FEATURE_OS_APX = 1ull << 43;
// In a requested mask: take the mask as it is, without asking the processor.
constexpr std::uint64_t FEATURE_REQUEST_AS_IS = 1ull << 63;

// What each variant needs and what it enables.
constexpr std::uint64_t VARIANT_MASK_AVX512 =
    FEATURE_AVX512F | FEATURE_AVX512CD | FEATURE_AVX512BW | FEATURE_AVX512DQ | FEATURE_AVX512VL;
constexpr std::uint64_t VARIANT_MASK_APX = VARIANT_MASK_AVX512 | FEATURE_AVX10_512 | FEATURE_APX_F;
constexpr std::uint64_t ENABLED_MASK_SSE2_ONLY = FEATURE_MMX | FEATURE_SSE | FEATURE_SSE2;
constexpr std::uint64_t ENABLED_MASK_SSE =
    ENABLED_MASK_SSE2_ONLY | FEATURE_SSE3 | FEATURE_SSSE3 | FEATURE_SSE41 | FEATURE_SSE42;
constexpr std::uint64_t ENABLED_MASK_AVX2 = ENABLED_MASK_SSE | FEATURE_AVX | FEATURE_AVX2_GROUP;
constexpr std::uint64_t ENABLED_MASK_AVX512 = ENABLED_MASK_AVX2 | VARIANT_MASK_AVX512;
constexpr std::uint64_t ENABLED_MASK_APX = ENABLED_MASK_AVX512 | FEATURE_AVX10_512 | FEATURE_APX_F;
static_assert(VARIANT_MASK_AVX512 == 0x7300000 && ENABLED_MASK_SSE2_ONLY == 0x7 &&
              ENABLED_MASK_SSE == 0xDF && ENABLED_MASK_AVX2 == 0x81DF &&
              ENABLED_MASK_AVX512 == 0x73081DF &&
              (ENABLED_MASK_APX & ~FEATURE_APX_F) == 0x200073081DFull);

// The request bits that need the YMM, ZMM and APX register state.
constexpr std::uint64_t REQUEST_NEEDS_YMM = FEATURE_AVX | FEATURE_AVX2_GROUP;
constexpr std::uint64_t REQUEST_NEEDS_ZMM =
    FEATURE_AVX512F | FEATURE_AVX512CD | FEATURE_AVX512ER | FEATURE_AVX512PF | FEATURE_AVX512BW |
    FEATURE_AVX512DQ | FEATURE_AVX512VL | FEATURE_AVX512VBMI | FEATURE_AVX512_4FMAPS |
    FEATURE_AVX512_4VNNIW | FEATURE_AVX512VPOPCNTDQ | FEATURE_AVX512BITALG;
constexpr std::uint64_t REQUEST_NEEDS_APX = FEATURE_APX_F;
static_assert(REQUEST_NEEDS_YMM == 0x8100 && REQUEST_NEEDS_ZMM == 0xC6FF00000ull);

// The 64-bit word "getinfoa" that asks queryCpuFeatures for a raw leaf.
constexpr std::uint64_t QUERY_RAW_LEAF_MAGIC = 0x616F666E69746567ull;

// ---- process-wide state (plain globals, filled on first use) ----
extern std::uint64_t cpuFeatureMaskCache;
extern unsigned char cpuFeatureMaskValid;
extern std::uint64_t enabledFeatureMask;
extern std::int32_t cacheSizeCache;
extern std::int32_t cacheSizeStatus;
extern const CacheDescriptorEntry cacheDescriptorTable[];

// ---- queries ----
int queryCpuFeatures(std::uint64_t* mask, CpuidRegs* regs);
int cpuFeatureMask(std::uint64_t* mask);
int variantFromFeatures(std::uint64_t requested, int* variant);
int setEnabledFeatures(std::uint64_t mask);
int storeEnabledFeatureMask(std::uint64_t mask);
void adoptEnabledFeatureMask();
int largestCacheBytes(int* bytes);

// ---- small routines ----
int cpuidAvailable();
void cpuidQuery(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs* regs);
std::uint32_t cpuidMaxLeaf();
int isReferenceVendor();
bool osSavesYmmState();
bool osSavesZmmState();
bool osSavesApxState();
int cacheDescriptorLookup(const CacheDescriptorEntry* table);
// The size of the first row of `table` (largest cache first, ended by a zero
// row) whose descriptor byte leaf 2 reports, looking no further than rows of
// smallestBytes; -1 when leaf 2 gives no descriptors or none matches.
int describedCacheBytes(const CacheDescriptorEntry* table, std::uint32_t smallestBytes);
unsigned getX87Control();
unsigned setX87Control(unsigned value, unsigned mask);

}  // namespace fps
