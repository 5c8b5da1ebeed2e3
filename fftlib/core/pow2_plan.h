// The power-of-two real-FFT plan of the wide variants.  Its header has the
// fields, order and size of the SSE specification's header; only the kind id
// differs (6 here).
#pragma once
#include <cstdint>

namespace fps {

constexpr int POW2_PLAN_HEADER_BYTES = 144;

struct Pow2RealPlan {
    std::int32_t kind;  // KIND_POW2_PLAN
    std::int32_t order;
    std::int32_t scaleFwd;
    std::int32_t scaleInv;
    float scale;
    std::int32_t hint;
    std::int32_t workBytes;  // 0: the transforms need no work buffer
    const std::int32_t* bitrevTable;
    const float* radixTwiddles;
    const float* fwdRealTwiddles;
    const float* invRealTwiddles;
    const float* levelTwiddles[3];
};
static_assert(sizeof(Pow2RealPlan) <= POW2_PLAN_HEADER_BYTES);

}  // namespace fps
