// Small instruction-level routines of the processor layer (see cpu_routines.h).
#include "core/cpu_routines.h"

#include <cstring>

#include "core/cpu_features.h"
#include "core/cpuid_bits.h"

namespace fps {

namespace {

using namespace cpuid;

CpuidRegs leaf(std::uint32_t l) {
    CpuidRegs r;
    cpuidQuery(l, 0, &r);
    return r;
}
bool leaf1Edx(int n) { return bit(leaf(LEAF_FEATURES).edx, n); }
bool leaf1Ecx(int n) { return bit(leaf(LEAF_FEATURES).ecx, n); }

void serialise() {
    std::uint32_t a = 0, b, c = 0, d;
    __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d) : : "memory");
}
std::uint64_t rdtsc() {
    std::uint32_t lo, hi;
    __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}
std::uint64_t rdtscp() {
    std::uint32_t lo, hi, aux;
    __asm__ volatile("rdtscp" : "=a"(lo), "=d"(hi), "=c"(aux));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

}  // namespace

bool cpuHasTsc() { return leaf1Edx(L1_EDX_TSC); }
bool cpuHasMmx() { return leaf1Edx(L1_EDX_MMX); }
bool cpuHasSse() { return leaf1Edx(L1_EDX_SSE); }
bool cpuHasSse2() { return leaf1Edx(L1_EDX_SSE2); }
bool cpuHasSse3() { return leaf1Ecx(L1_ECX_SSE3); }
bool cpuHasSsse3() { return leaf1Ecx(L1_ECX_SSSE3); }
bool cpuHasSse41() { return leaf1Ecx(L1_ECX_SSE41); }
bool cpuHasSse42() { return leaf1Ecx(L1_ECX_SSE42); }
bool cpuHasMovbe() { return leaf1Ecx(L1_ECX_MOVBE); }

bool cpuHasMultipleLogicalProcessors() {
    const CpuidRegs r = leaf(LEAF_FEATURES);
    const std::uint32_t logicalProcessors = (r.ebx >> 16) & 0xFF;
    return bit(r.edx, L1_EDX_HTT) && logicalProcessors > 1;
}

bool cpuHasLongMode() {
    if (leaf(LEAF_EXTENDED_MAX).eax < LEAF_EXTENDED_INFO) return false;
    return bit(leaf(LEAF_EXTENDED_INFO).edx, LX1_EDX_LONG_MODE);
}

int cpuCoresPerPackage() {
    if (cpuidMaxLeaf() < LEAF_CACHE_PARAMETERS) return 1;
    // Bits 26 to 31 hold the count minus one: an EAX of 0x1C000000 gives 7 + 1 = 8.
    return static_cast<int>(leaf(LEAF_CACHE_PARAMETERS).eax >> 26) + 1;
}

// Family and model stay raw, with their extended parts in separate fields. A leaf-1 EAX of
// 0x000906EA gives stepping 10, model 14, family 6, type 0, extendedModel 9 and extendedFamily 0.
void cpuProcessorInfo(ProcessorInfo* info) {
    const CpuidRegs r = leaf(LEAF_FEATURES);
    ProcessorInfo p{};
    p.stepping = r.eax & 0xF;
    p.model = (r.eax >> 4) & 0xF;
    p.family = (r.eax >> 8) & 0xF;
    p.type = (r.eax >> 12) & 0x3;
    p.extendedModel = (r.eax >> 16) & 0xF;
    p.extendedFamily = (r.eax >> 20) & 0xFF;
    p.featureEdx = r.edx;
    p.tsc = cpuHasTsc();
    p.mmx = cpuHasMmx();
    p.sse = cpuHasSse();
    p.sse2 = cpuHasSse2();
    p.sse3 = cpuHasSse3();
    p.ssse3 = cpuHasSsse3();
    p.sse41 = cpuHasSse41();
    p.sse42 = cpuHasSse42();
    p.movbe = cpuHasMovbe();
    p.multipleLogical = cpuHasMultipleLogicalProcessors();
    p.longMode = cpuHasLongMode();
    // This is the processor's report alone; it does not say that the operating system saves YMM
    // state.
    p.avx = bit(r.ecx, L1_ECX_AVX);
    p.osxsave = bit(r.ecx, L1_ECX_OSXSAVE);
    p.coresPerPackage = cpuCoresPerPackage();
    const CpuidRegs l2 = leaf(LEAF_CACHE_DESCRIPTORS);
    p.leaf2[0] = l2.eax;
    p.leaf2[1] = l2.ebx;
    p.leaf2[2] = l2.ecx;
    p.leaf2[3] = l2.edx;
    *info = p;
}

std::uint64_t readTimeStamp() { return rdtsc(); }
// Serialising first lets earlier instructions finish before the counter is read. The variants that
// read first keep later instructions from starting before the reading.
std::uint64_t readTimeStampAfterCpuid() { serialise(); return rdtsc(); }
std::uint64_t readTimeStampBeforeCpuid() { const std::uint64_t t = rdtsc(); serialise(); return t; }
std::uint64_t readTimeStampPAfterCpuid() { serialise(); return rdtscp(); }
std::uint64_t readTimeStampPBeforeCpuid() { const std::uint64_t t = rdtscp(); serialise(); return t; }

unsigned getMxcsr() {
    unsigned v;
    __asm__ volatile("stmxcsr %0" : "=m"(v) : : "memory");
    return v;
}
void loadMxcsr(unsigned value) { __asm__ volatile("ldmxcsr %0" : : "m"(value) : "memory"); }
unsigned setMxcsrBits(unsigned value, unsigned mask) {
    const unsigned old = getMxcsr();
    loadMxcsr((old & ~mask) | (value & mask));
    return old;
}
void setMxcsrRounding(unsigned mode) {
    const unsigned old = getMxcsr();
    // Mode 3 turns 0x1F80 into 0x7F80; bits of mode above the low two are ignored.
    const unsigned wanted = (old & ~0x6000u) | ((mode & 3u) << 13);
    if (wanted != old) loadMxcsr(wanted);
}
unsigned resetMxcsr() {
    const unsigned old = getMxcsr();
    loadMxcsr(0x1F80);
    return old;
}

unsigned getX87Status() {
    unsigned short sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
unsigned getX87StatusAndClear() {
    unsigned short sw;
    // The status is stored before the exception flags are cleared; the other order would lose
    // them.
    __asm__ volatile("fnstsw %0\n\tfnclex" : "=m"(sw) : : "memory");
    return sw;
}
void setX87ControlBits(unsigned value, unsigned mask) {
    const unsigned old = getX87Control();
    if (((old ^ value) & mask) != 0) setX87Control(value, mask);
}
void loadX87Control(unsigned value) {
    const auto cw = static_cast<unsigned short>(value);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

bool isNanDouble(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, 8);
    // An exponent of all ones means infinity or NaN, and the fraction separates them:
    // 0x7FF0000000000000 gives false, 0x7FF8000000000000 true. The sign bit is ignored.
    return (b & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (b & 0xFFFFFFFFFFFFFull) != 0;
}
bool isFiniteDouble(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, 8);
    return (b & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
}

bool cpuSupportsDenormalsAreZero() {
    // FXSAVE needs 512 bytes on a 16-byte boundary and faults on a misaligned area. Zeroing it
    // first makes a mask field the processor leaves unwritten read as 0, which gives false.
    alignas(16) unsigned char area[512];
    std::memset(area, 0, sizeof area);
    __asm__ volatile("fxsave %0" : "=m"(area));
    std::uint32_t mask;
    std::memcpy(&mask, area + 28, 4);  // MXCSR_MASK of the saved state
    return mask != 0 && (mask & 0x40u) != 0;
}

}  // namespace fps
