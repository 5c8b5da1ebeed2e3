// Small instruction-level routines of the processor layer: single feature
// tests, the processor information record, time-stamp reads, the SSE control
// and status register, the x87 words and double classification.
#pragma once
#include <cstdint>

namespace fps {

// One leaf-1 feature each.
bool cpuHasTsc();
bool cpuHasMmx();
bool cpuHasSse();
bool cpuHasSse2();
bool cpuHasSse3();
bool cpuHasSsse3();
bool cpuHasSse41();
bool cpuHasSse42();
bool cpuHasMovbe();
// More than one logical processor per package (leaf 1 EDX 28 and EBX 16..23 above 1).
bool cpuHasMultipleLogicalProcessors();
// 64-bit mode (leaf 0x80000001 EDX 29; false when that leaf does not exist).
bool cpuHasLongMode();
// Cores per package from leaf 4.0 (1 when the highest leaf is below 4).
int cpuCoresPerPackage();

struct ProcessorInfo {
    int family;
    int model;
    int stepping;
    int type;
    int extendedFamily;
    int extendedModel;
    std::uint32_t featureEdx;  // leaf 1 EDX
    bool tsc, mmx, sse, sse2, sse3, ssse3, sse41, sse42, movbe, multipleLogical, longMode, avx, osxsave;
    int coresPerPackage;
    std::uint32_t leaf2[4];  // eax, ebx, ecx, edx of leaf 2
};
void cpuProcessorInfo(ProcessorInfo* info);

// The 64-bit time-stamp counter: alone; with a serialising leaf-0
// identification before or after it; RDTSCP with the identification before or after.
std::uint64_t readTimeStamp();
std::uint64_t readTimeStampAfterCpuid();
std::uint64_t readTimeStampBeforeCpuid();
std::uint64_t readTimeStampPAfterCpuid();
std::uint64_t readTimeStampPBeforeCpuid();

// SSE control and status register.
unsigned getMxcsr();
void loadMxcsr(unsigned value);
unsigned setMxcsrBits(unsigned value, unsigned mask);  // returns the old value
void setMxcsrRounding(unsigned mode);                  // mode 0..3 into bits 13 and 14, when it differs
unsigned resetMxcsr();                                 // stores 0x1F80, returns the old value

// x87 words.
unsigned getX87Status();
unsigned getX87StatusAndClear();
void setX87ControlBits(unsigned value, unsigned mask);  // only when the bits differ
void loadX87Control(unsigned value);

// Doubles by their encoding.
bool isNanDouble(double x);
bool isFiniteDouble(double x);

// True when the processor supports denormals-are-zero (its saved-state
// MXCSR mask is not 0 and has bit 6 set).
bool cpuSupportsDenormalsAreZero();

}  // namespace fps
