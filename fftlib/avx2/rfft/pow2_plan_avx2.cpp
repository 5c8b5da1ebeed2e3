// The AVX2 variant's power-of-two real-FFT plan: the wide plan of
// generic/pow2_wide.h over eight-lane vectors, with this variant's bands.
#include "core/vtrig.h"
#include "core/wide_limits.h"
#include "generic/vecf_avx2.h"
#include "generic/pow2_wide.h"
#include "avx2/rfft/pressure_scheduled.h"

namespace fps {
namespace avx2 {

// compiled in pressure_scheduled.cpp
#define FPS_DECLARE_RADIX8_COLUMN(...) extern template FPS_AVX2_RADIX8_COLUMN(__VA_ARGS__)
FPS_AVX2_RADIX8_COLUMNS(FPS_DECLARE_RADIX8_COLUMN)
#undef FPS_DECLARE_RADIX8_COLUMN
#define FPS_DECLARE_FIRST_PASS(...) extern template FPS_AVX2_FIRST_PASS(__VA_ARGS__)
FPS_AVX2_FIRST_PASSES(FPS_DECLARE_FIRST_PASS)
#undef FPS_DECLARE_FIRST_PASS

namespace {

struct Pow2Rules {
    using Vec = VecF<8>;
    static constexpr int headerOnlyOrder = PlanLimitsAvx2::headerOnlyOrder;  // real codelets up to here
    static constexpr int codeletOrder = PlanLimitsAvx2::workFreeOrder;       // complex codelets up to here
    static constexpr int radixOrder = 19;                                    // radix kernel up to here
    static constexpr int twoLevelFrom = 19;
    static constexpr int highestOrder = PlanLimitsAvx2::highestPlanOrder;
    static void sineTable(int m, float* table) { sineTableFromVectorTrig(m, table, vecSin_avx2, vecCos_avx2); }
};
static_assert(Pow2Rules::Vec::width == 8, "the AVX2 plan runs on eight lanes");

}  // namespace

FPS_DEFINE_WIDE_POW2_ENTRIES(Pow2Rules)

}  // namespace avx2
}  // namespace fps
