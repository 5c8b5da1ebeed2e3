// Test-only seam of the processor-feature layer: lets tests and benchmarks
// replace the CPUID/XGETBV source, reset the cached choices and force any
// variant (0 SSE, 1 AVX2, 2 AVX-512, 3 APX) in their own process.
#pragma once

namespace fps::testing {

// Make every dispatched public function use `variant` from now on.
void forceVariant(int variant);

// Forget the chosen variant and every cached processor feature, so that the
// next public call (or dispatchInit) chooses again.
void resetDispatch();

}  // namespace fps::testing
