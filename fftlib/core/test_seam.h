// Test-only seam of the processor-feature layer: lets tests and benchmarks
// replace the CPUID/XGETBV source, reset the cached choices and force any
// variant (0 SSE, 1 AVX2, 2 AVX-512, 3 APX) in their own process.
#pragma once
#include <cstdint>

namespace fps::testing {

// Make every dispatched public function use `variant` from now on.
void forceVariant(int variant);

// Forget the chosen variant and every cached processor feature, so that the
// next public call (or dispatchInit) chooses again.
void resetDispatch();

// Stand-ins for the identification instruction (leaf, subleaf -> eax, ebx,
// ecx, edx) and for XGETBV; `context` is handed back to both.  Null functions
// restore the processor's own.  Call resetDispatch() afterwards so that no
// cached answer survives.
using CpuidFunction = void (*)(void* context, std::uint32_t leaf, std::uint32_t subleaf,
                               std::uint32_t out[4]);
using XgetbvFunction = std::uint64_t (*)(void* context, std::uint32_t index);
void setProcessorSource(CpuidFunction cpuid, XgetbvFunction xgetbv, void* context);

// Forget the cached feature mask, enabled mask and cache size (resetDispatch
// does this too).
void resetFeatureCaches();

// Whether this processor (the real one, not a stand-in) can run the code of
// `variant`: tests skip the variants the machine cannot execute.  In the
// emulated test build (LURVANTO_EMULATE_WIDE) the AVX-512 and APX variants run
// wherever the AVX2 variant runs.
bool variantRunsHere(int variant);

}  // namespace fps::testing
