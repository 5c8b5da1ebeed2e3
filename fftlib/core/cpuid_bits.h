// Where the processor reports each feature: bit positions inside the words of
// the identification leaves, and the register-state bits of XCR0.
#pragma once
#include <cstdint>

namespace fps::cpuid {

// Leaves.
constexpr std::uint32_t LEAF_VENDOR = 0;  // highest standard leaf and vendor words
constexpr std::uint32_t LEAF_FEATURES = 1;
constexpr std::uint32_t LEAF_CACHE_DESCRIPTORS = 2;
constexpr std::uint32_t LEAF_CACHE_PARAMETERS = 4;
constexpr std::uint32_t LEAF_EXTENDED_FEATURES = 7;  // subleaves 0 and 1
constexpr std::uint32_t LEAF_AVX10 = 0x24;
constexpr std::uint32_t LEAF_EXTENDED_MAX = 0x80000000u;
constexpr std::uint32_t LEAF_EXTENDED_INFO = 0x80000001u;

// Leaf 1, EDX.
constexpr int L1_EDX_TSC = 4;
constexpr int L1_EDX_MMX = 23;
constexpr int L1_EDX_SSE = 25;
constexpr int L1_EDX_SSE2 = 26;
constexpr int L1_EDX_HTT = 28;  // EBX bits 16 to 23 count the logical processors
// Leaf 1, ECX.
constexpr int L1_ECX_SSE3 = 0;
constexpr int L1_ECX_PCLMULQDQ = 1;
constexpr int L1_ECX_SSSE3 = 9;
constexpr int L1_ECX_FMA = 12;
constexpr int L1_ECX_SSE41 = 19;
constexpr int L1_ECX_SSE42 = 20;
constexpr int L1_ECX_MOVBE = 22;
constexpr int L1_ECX_AES = 25;
constexpr int L1_ECX_OSXSAVE = 27;
constexpr int L1_ECX_AVX = 28;
constexpr int L1_ECX_F16C = 29;
constexpr int L1_ECX_RDRAND = 30;

// Leaf 7.0, EBX.
constexpr int L7_EBX_BMI1 = 3;
constexpr int L7_EBX_AVX2 = 5;
constexpr int L7_EBX_BMI2 = 8;
constexpr int L7_EBX_MPX = 14;
constexpr int L7_EBX_AVX512F = 16;
constexpr int L7_EBX_AVX512DQ = 17;
constexpr int L7_EBX_RDSEED = 18;
constexpr int L7_EBX_ADX = 19;
constexpr int L7_EBX_AVX512IFMA = 21;
constexpr int L7_EBX_AVX512PF = 26;
constexpr int L7_EBX_AVX512ER = 27;
constexpr int L7_EBX_AVX512CD = 28;
constexpr int L7_EBX_SHA = 29;
constexpr int L7_EBX_AVX512BW = 30;
constexpr int L7_EBX_AVX512VL = 31;
// Leaf 7.0, ECX.
constexpr int L7_ECX_AVX512VBMI = 1;
constexpr int L7_ECX_AVX512BITALG = 12;
constexpr int L7_ECX_AVX512VPOPCNTDQ = 14;
// Leaf 7.0, EDX.
constexpr int L7_EDX_AVX512_4VNNIW = 2;
constexpr int L7_EDX_AVX512_4FMAPS = 3;
constexpr int L7_EDX_AVX512_FP16 = 23;
// Leaf 7.1.
constexpr int L71_EAX_AVX_VNNI = 4;
constexpr int L71_EDX_AVX_VNNI_INT8 = 4;
constexpr int L71_EDX_AVX_VNNI_INT16 = 10;
constexpr int L71_EDX_AVX10 = 19;
constexpr int L71_EDX_APX_F = 21;

// Leaf 0x24.0, EBX: the AVX10 version number and vector lengths.
constexpr std::uint32_t L24_EBX_VERSION_MASK = 0xFF;
constexpr std::uint32_t L24_MIN_VERSION = 2;
constexpr int L24_EBX_AVX10_256 = 17;
constexpr int L24_EBX_AVX10_512 = 18;

// Leaf 0x80000001.
constexpr int LX1_ECX_PREFETCHW = 8;
constexpr int LX1_EDX_LONG_MODE = 29;

// XCR0: the register state the operating system saves.
constexpr std::uint64_t XCR0_SSE_AND_YMM = 0x6;  // bits 1 and 2
constexpr std::uint64_t XCR0_ZMM = 0xE0;         // bits 5, 6 and 7
constexpr std::uint64_t XCR0_APX = 0x80000;      // bit 19

constexpr bool bit(std::uint32_t word, int n) { return (word >> n) & 1u; }

}  // namespace fps::cpuid
