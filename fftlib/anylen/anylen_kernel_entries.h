// The pass kernels of the any-length engine one at a time, as the drivers run
// them: the first pass of a factor and the twiddle pass of a radix, each
// direction.  Included by a variant's translation unit after
// anylen_entries.h.
//
// First pass of factor f: for block g < G and leg s < R, the DFT of the f
// interleaved complex values src[offsets[g] + (s + l R) stride], l = 0..f-1,
// written to element (g R + s) f + k of the split output (real parts at dstRe,
// imaginary parts at dstIm); roots is the (cos, -sin) table of an odd factor
// without a compile-time butterfly.
//
// Twiddle pass of radix r on B blocks of r m elements of a split buffer, in
// place: y[k + q m] = sum_t w(t, k) x[k + t m] e^(-+2 pi i tq/r), with the
// twiddle table holding the real parts of w(t, k) = e^(-2 pi i tk/(r m)) at
// (t-1) m + k and the imaginary parts (r-1) m further (the inverse pass
// multiplies by their conjugates); roots as above for a radix without a
// compile-time butterfly.
#pragma once
#include <cstdint>

#include "anylen/anylen_passes.h"

namespace fps {
namespace FPS_VARIANT {

namespace anylen {

template <bool Inv>
void runFirstPass(int f, const float* src, std::int64_t stride, float* dstRe, float* dstIm, int R, int G,
                  const std::int32_t* offsets, const float* roots) {
    MixedRadixLevel lv[2] = {};
    lv[0].radix = R;
    lv[0].legLength = f;
    lv[0].inputStride = static_cast<std::int32_t>(stride);
    lv[1].radix = f;
    lv[1].radixTable = roots;
    const FactorView view{0, lv, offsets};
    const LoadComplex ld{src};
    const FactorDriver<Inv, VecT, LoadComplex, SinkSplit> driver{view, ld, dstRe, dstIm};
    driver.first(0, 0, G, offsets);
}

template <bool Inv>
void runTwiddlePass(int r, float* re, float* im, std::int64_t m, int B, const float* twiddles, const float* roots) {
    MixedRadixLevel lv[2] = {};
    lv[0].radix = r;
    lv[0].legLength = static_cast<std::int32_t>(m);
    lv[0].twiddles = twiddles;
    lv[0].radixTable = roots;
    const FactorView view{0, lv, nullptr};
    const LoadComplex ld{nullptr};
    const FactorDriver<Inv, VecT, LoadComplex, SinkSplit> driver{view, ld, re, im};
    driver.level(0, 0, B, SinkSplit{re, im});
}

}  // namespace anylen

void mixedRadixFirstPass(int f, int direction, const float* src, std::int64_t stride, float* dstRe, float* dstIm,
                         int R, int G, const std::int32_t* offsets, const float* roots) {
    if (direction == 1)
        anylen::runFirstPass<false>(f, src, stride, dstRe, dstIm, R, G, offsets, roots);
    else
        anylen::runFirstPass<true>(f, src, stride, dstRe, dstIm, R, G, offsets, roots);
}

void mixedRadixTwiddlePass(int r, int direction, float* re, float* im, std::int64_t m, int B,
                           const float* twiddles, const float* roots) {
    if (direction == 1)
        anylen::runTwiddlePass<false>(r, re, im, m, B, twiddles, roots);
    else
        anylen::runTwiddlePass<true>(r, re, im, m, B, twiddles, roots);
}

}  // namespace FPS_VARIANT
}  // namespace fps
