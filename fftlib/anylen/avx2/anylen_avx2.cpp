// The any-length DFT engine of the avx2 variant: the generic engine over
// eight-lane vectors, with this variant's limits.
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"
#include "anylen/anylen_passes.h"

namespace fps::avx2 {

struct AnyLenTraits {
    static constexpr int lengthLimit = 134217728;  // lengths that are not powers of two stay below
    static constexpr int convLimit = 67108864;     // complex lengths of the chirp convolution stay below
    static constexpr int directLimit = 50;         // longest direct DFT
    static constexpr int cfftCodeletOrder = 6;     // power-of-two sub-plans up to 2^6 points are codelets
    static constexpr int streamingFillBytes = 2097152;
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
