// Constants of the SSE variant's real-FFT specification record.
#pragma once

namespace fps {
namespace sse {

// Kind id at the start of every SSE specification.
inline constexpr int kSpecKind = 7;

}  // namespace sse
}  // namespace fps
