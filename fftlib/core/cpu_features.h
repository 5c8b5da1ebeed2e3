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
constexpr std::uint64_t FEATURE_SSE2 = 0x4;
constexpr std::uint64_t FEATURE_SSE42 = 0x80;
constexpr std::uint64_t FEATURE_AVX = 0x100;
constexpr std::uint64_t FEATURE_OS_YMM = 0x200;
constexpr std::uint64_t FEATURE_AVX2_GROUP = 0x8000;  // AVX2, FMA, BMI1 and BMI2
constexpr std::uint64_t FEATURE_AVX512F = 0x100000;
constexpr std::uint64_t FEATURE_OS_ZMM = 0x200000000ull;
constexpr std::uint64_t FEATURE_AVX10_256 = 0x10000000000ull;
constexpr std::uint64_t FEATURE_AVX10_512 = 0x20000000000ull;
// The APX encodings need the processor's APX report (leaf 7.1 EDX bit 21) and
// an operating system that saves the extended general registers (XCR0 bit 19).
constexpr std::uint64_t FEATURE_APX_F = 0x40000000000ull;
constexpr std::uint64_t FEATURE_OS_APX = 0x80000000000ull;
// In a requested mask: take the mask as it is, without asking the processor.
constexpr std::uint64_t FEATURE_REQUEST_AS_IS = 0x8000000000000000ull;

// What each variant needs and what it enables.
constexpr std::uint64_t VARIANT_MASK_AVX512 = 0x7300000;  // AVX512 F, CD, BW, DQ, VL
constexpr std::uint64_t VARIANT_MASK_APX = 0x20007300000ull | FEATURE_APX_F;
constexpr std::uint64_t ENABLED_MASK_SSE2_ONLY = 0x7;
constexpr std::uint64_t ENABLED_MASK_SSE = 0xDF;
constexpr std::uint64_t ENABLED_MASK_AVX2 = 0x81DF;
constexpr std::uint64_t ENABLED_MASK_AVX512 = 0x73081DF;
constexpr std::uint64_t ENABLED_MASK_APX = 0x200073081DFull | FEATURE_APX_F;

// The request bits that need the YMM, ZMM and APX register state.
constexpr std::uint64_t REQUEST_NEEDS_YMM = 0x8100;
constexpr std::uint64_t REQUEST_NEEDS_ZMM = 0xC6FF00000ull;
constexpr std::uint64_t REQUEST_NEEDS_APX = FEATURE_APX_F;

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
unsigned getX87Control();
unsigned setX87Control(unsigned value, unsigned mask);

}  // namespace fps
