// The any-length DFT engine over sixteen-lane vectors, shared by the AVX-512
// and APX variants.  Their translation units name the rule parameters in which
// the two differ (AnyLenRuleParams, see anylen_rules.h) and include this.
#pragma once
#include "generic/vecf_avx512.h"
#include "generic/vecf_avx2.h"
#include "anylen/anylen_passes.h"
#include "anylen/anylen_rules.h"

namespace fps {
namespace FPS_VARIANT {

struct AnyLenTraits : AnyLenLimits {
    static constexpr int cfftCodeletOrder = 7;  // power-of-two sub-plans up to 2^7 points are codelets
    using Rules = anylen::WideRules<AnyLenRuleParams>;
};
using VecT = VecF<16>;
static_assert(VecT::width == FPS_VARIANT_LANES, "the 512-bit any-length engine runs on sixteen lanes");

namespace anylen {
template <>
struct HalfLanes<VecF<16>> {
    using type = VecF<8>;
};
template <>
struct CompositeRadices<VecF<16>> {
    static constexpr bool enabled = true;
};
}  // namespace anylen

}  // namespace FPS_VARIANT
}  // namespace fps

#include "anylen/anylen_entries.h"
#include "anylen/anylen_kernel_entries.h"
