// The any-length DFT engine of the avx2 variant: the generic engine over
// eight-lane vectors, with this variant's limits.
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"
#include "anylen/anylen_passes.h"

namespace fps::avx2 {

struct AnyLenTraits : AnyLenLimits {
    static constexpr int cfftCodeletOrder = 6;  // power-of-two sub-plans up to 2^6 points are codelets
};
using VecT = VecF<8>;

namespace anylen {
template <>
struct HalfLanes<VecF<8>> {
    using type = VecF<4>;
};
}  // namespace anylen

}  // namespace fps::avx2

#include "anylen/anylen_entries.h"
