// The generic power-of-two real FFT over eight-lane AVX vectors (see
// pow2_rfft8_avx2.h).
#include "avx2/rfft/pow2_rfft8_avx2.h"

#include "generic/fft_rfft.h"
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"

namespace fps {
namespace FPS_VARIANT {

namespace {
using V8 = VecF<8>;
using V4 = VecF<4>;
// Null means no work area, either because the plan records no work size or because the caller
// passed none. Otherwise the pointer is rounded up, so it may lie past the start of the caller's
// buffer.
float* workArea(const Pow2RealPlan* plan, unsigned char* work) {
    return plan->workBytes > 0 && work ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
}
}  // namespace

void pow2Sizes8(int m, int* planBytes, int* initBytes, int* workBytes) {
    pow2RealSizes(m, planBytes, initBytes, workBytes);
}

bool pow2SetScaling8(void* plan, int m, int flag) {
    return pow2SetScaling(static_cast<Pow2RealPlan*>(plan), m, flag);
}

// Takes no order argument, so the plan header must be filled before this call.
void pow2BuildTables8(void* plan, unsigned char* initBuffer) {
    pow2BuildTables<V8, V4>(static_cast<Pow2RealPlan*>(plan), initBuffer);
}

void pow2Forward8(const void* plan, const float* src, float* dst, unsigned char* work) {
    const auto* p = static_cast<const Pow2RealPlan*>(plan);
    // Order 6 is 2^6 = 64 real points, which just fills this array, so the caller's buffer is
    // ignored up to there; order 7 would need 128.
    alignas(64) float scratch[64];  // orders up to 6 record no work size
    pow2RealForward<V8, V4>(p, src, dst, p->order <= 6 ? scratch : workArea(p, work));
}

void pow2Inverse8(const void* plan, const float* src, float* dst, unsigned char* work) {
    const auto* p = static_cast<const Pow2RealPlan*>(plan);
    // The array length and the order test below must change together, as in the forward transform.
    alignas(64) float scratch[64];
    pow2RealInverse<V8, V4>(p, src, dst, p->order <= 6 ? scratch : workArea(p, work));
}

}  // namespace FPS_VARIANT
}  // namespace fps
