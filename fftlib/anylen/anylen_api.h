// The any-length engine's functions beyond the six real entries and the real
// plan's size query and initialiser (declared with the other wide plans): its
// complex plan, complex entries, power-of-two complex sub-plan and products.
#pragma once
#include "anylen/anylen_plan.h"

namespace fps {

#define FPS_DECLARE_ANYLEN_ENGINE(v)                                                                   \
    namespace v {                                                                                      \
    int anyLenComplexGetSize(int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes); \
    int anyLenComplexInit(int n, int flag, int hint, AnyLenComplexPlan* plan, unsigned char* initBuffer); \
    int anyLenComplexFwd(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work); \
    int anyLenComplexInv(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work); \
    int cfftPlanFwd(const float* src, float* dst, const CfftPlan* plan, unsigned char* work);         \
    int cfftPlanInv(const float* src, float* dst, const CfftPlan* plan, unsigned char* work);         \
    int complexMul(const float* a, const float* b, float* dst, int count);                           \
    int complexMulInPlace(const float* a, float* b, int count);                                      \
    double cosDouble(double x);                                                                      \
    double sinDouble(double x);                                                                      \
    }

FPS_DECLARE_ANYLEN_ENGINE(avx2)

}  // namespace fps
