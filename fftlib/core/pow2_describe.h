// Test and debugging entries: the stages a variant's power-of-two real
// transform of `order` runs (forward or inverse, in place or out of place to
// an aligned destination, with the plan's scaling `flag`), one per line, by
// the names of the functions that run them; empty for an order or flag the
// plan refuses.  Built from the predicates the transforms themselves ask
// (generic/pow2_describe.h, generic/pow2_wide_describe.h).
#pragma once
#include <string>

namespace fps {
namespace sse {
std::string pow2Describe(int order, int flag, bool inverse, bool inPlace);
}
namespace avx2 {
std::string pow2Describe(int order, int flag, bool inverse, bool inPlace);
}
namespace avx512 {
std::string pow2Describe(int order, int flag, bool inverse, bool inPlace);
}
namespace apx {
std::string pow2Describe(int order, int flag, bool inverse, bool inPlace);
}
}  // namespace fps
