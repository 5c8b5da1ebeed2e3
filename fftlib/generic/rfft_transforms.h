// The power-of-two real FFT of the narrow variant: the complex FFT of a plan
// and the forward and inverse real transforms.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/rfft_forward_post.h"
#include "generic/rfft_inverse_pre.h"
#include "generic/rfft_setup.h"
#include "generic/rfft_small.h"

namespace fps {
namespace FPS_VARIANT {

template <class V, class VN, bool Inv>
void pow2ComplexFft(const Pow2RealPlan* P, const float* src, float* dst, float* work, bool doScale) {
    const int c = P->order - 1;
    if (c <= 17) {
        if (vectorKernelCovers<V>(c))
            cfftOrder6to17<V, Inv>(src, dst, c, P->radixTwiddles, P->bitrevTable, work, doScale, P->scale);
        else
            cfftOrder6to17<VN, Inv>(src, dst, c, P->radixTwiddles, P->bitrevTable, work, doScale, P->scale);
    } else {
        const LargeTables T{P->radixTwiddles, P->levelTwiddles, P->workBytes};
        cfftLarge<V, Inv>(T, src, dst, c, work, doScale, P->scale);
    }
}

// Forward real FFT: N real samples to the Perm spectrum.  src == dst allowed;
// work is the 64-aligned work area (null when the plan records none).
template <class V, class VN>
void pow2RealForward(const Pow2RealPlan* P, const float* src, float* dst, float* work) {
    const int m = P->order;
    const bool scaled = P->scaleFwd != 0;
    if (m <= 4) {
        realSmallForward(m, src, dst, P->scale, scaled);
        return;
    }
    const std::int64_t M = std::int64_t(1) << (m - 1);
    if (m <= 6)
        complexSmall<VN, false>(m - 1, src, dst, P->scale, scaled);
    else
        pow2ComplexFft<V, VN, false>(P, src, dst, work, scaled);
    const float a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    if ((M / 2) % V::width == 0)
        realFwdPostPass<V>(dst, M, m, P->fwdRealTwiddles);
    else
        realFwdPostPass<VN>(dst, M, m, P->fwdRealTwiddles);
}

// Inverse real FFT: the Perm spectrum to N real samples.
template <class V, class VN>
void pow2RealInverse(const Pow2RealPlan* P, const float* src, float* dst, float* work) {
    const int m = P->order;
    const bool scaled = P->scaleInv != 0;
    if (m <= 4) {
        realSmallInverse(m, src, dst, P->scale, scaled);
        return;
    }
    const std::int64_t M = std::int64_t(1) << (m - 1);
    const float a = src[0], b = src[1];
    if ((M / 2) % V::width == 0)
        realInvPrePass<V>(src, dst, M, m, P->invRealTwiddles);
    else
        realInvPrePass<VN>(src, dst, M, m, P->invRealTwiddles);
    dst[0] = a + b;
    dst[1] = a - b;
    if (m <= 6)
        complexSmall<VN, true>(m - 1, dst, dst, P->scale, scaled);
    else
        pow2ComplexFft<V, VN, true>(P, dst, dst, work, scaled);
}

}  // namespace FPS_VARIANT
}  // namespace fps
