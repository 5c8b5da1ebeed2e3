// The implementation records of the vector sine and cosine, their entry
// stubs, and the error-hook indirection the implementations report through.
#include "core/memory.h"
#include "core/vtrig.h"

namespace fps {

TrigImplRecord trigImplRecords[TRIG_RECORD_COUNT] = {
    {vecSinImplA_sse, vecSinImplB_sse, vecSinImplC_sse, 4.6f, 7.98f, 3.86f},
    {vecCosImplA_sse, vecCosImplB_sse, vecCosImplC_sse, 5.35f, 8.41f, 4.35f},
    {vecSinImplA_avx2, vecSinImplB_avx2, vecSinImplC_avx2, 1.492f, 3.004f, 1.237f},
    {vecCosImplA_avx2, vecCosImplB_avx2, vecCosImplC_avx2, 1.822f, 3.019f, 1.477f},
    {vecSinImplA_avx512, vecSinImplB_avx512, vecSinImplC_avx512, 0.746f, 1.481f, 0.674f},
    {vecCosImplA_avx512, vecCosImplB_avx512, vecCosImplC_avx512, 0.815f, 1.563f, 0.737f},
    {vecSinImplA_apx, vecSinImplB_apx, vecSinImplC_apx, 0.77f, 1.57f, 0.689f},
    {vecCosImplA_apx, vecCosImplB_apx, vecCosImplC_apx, 0.858f, 1.699f, 0.766f},
};

namespace {
testing::TrigErrorHook errorHook = trigErrorHook;
}

void reportTrigError(int status, int index, const float* src, float* dst, int* errorWord) {
    errorHook(status, index, src, src, dst, dst, errorWord);
}

// Each variant's lane count, defined with its implementations.
namespace sse { extern const int trigLanes; }
namespace avx2 { extern const int trigLanes; }
namespace avx512 { extern const int trigLanes; }
namespace apx { extern const int trigLanes; }

namespace testing {
void setTrigErrorHook(TrigErrorHook hook) { errorHook = hook ? hook : trigErrorHook; }

int trigLanes(int variant) {
    static const int* const lanes[4] = {&sse::trigLanes, &avx2::trigLanes, &avx512::trigLanes, &apx::trigLanes};
    return variant >= 0 && variant < 4 ? *lanes[variant] : 0;
}
}  // namespace testing

}  // namespace fps

extern "C" {

// Each stub reads its record at every call and reaches the accurate implementation.
#define FPS_TRIG_STUB(name, record) \
    int name(const float* src, float* dst, int len) { return fps::trigImplRecords[fps::record].accurate(src, dst, len); }
FPS_TRIG_STUB(vecSin_sse, TRIG_SIN_SSE)
FPS_TRIG_STUB(vecCos_sse, TRIG_COS_SSE)
FPS_TRIG_STUB(vecSin_avx2, TRIG_SIN_AVX2)
FPS_TRIG_STUB(vecCos_avx2, TRIG_COS_AVX2)
FPS_TRIG_STUB(vecSin_avx512, TRIG_SIN_AVX512)
FPS_TRIG_STUB(vecCos_avx512, TRIG_COS_AVX512)
FPS_TRIG_STUB(vecSin_apx, TRIG_SIN_APX)
FPS_TRIG_STUB(vecCos_apx, TRIG_COS_APX)
#undef FPS_TRIG_STUB

}  // extern "C"
