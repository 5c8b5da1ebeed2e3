// The header of a power-of-two real-FFT plan: the SSE specification (kind
// id 7) and the wide variants' plans (kind id 6) share it.  The tables follow
// it in the same block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fps {

constexpr int POW2_PLAN_HEADER_BYTES = 144;

struct Pow2RealPlan {
    std::int32_t kind;
    std::int32_t order;
    std::int32_t scaleFwd;
    std::int32_t scaleInv;
    float scale;
    std::int32_t hint;
    std::int32_t workBytes;  // 0: the transforms need no work buffer
    std::int32_t reserved;
    const std::int32_t* bitrevTable;
    const float* radixTwiddles;
    const float* fwdRealTwiddles;
    const float* invRealTwiddles;
    const float* levelTwiddles[3];
    unsigned char pad[POW2_PLAN_HEADER_BYTES - 88];
};
static_assert(sizeof(Pow2RealPlan) == POW2_PLAN_HEADER_BYTES, "the plan header is 144 bytes");
static_assert(offsetof(Pow2RealPlan, workBytes) == 24 && offsetof(Pow2RealPlan, bitrevTable) == 32,
              "plan header field places");

}  // namespace fps
