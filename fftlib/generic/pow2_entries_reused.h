// A variant whose power-of-two plan would compile to another variant's
// instructions runs that variant's plan: its size query, initialiser, map and
// entries forward to the other's, whose rules must be the same.
#pragma once
#include <string>

#include "core/pow2_describe.h"
#include "core/wide_plans.h"

// Here `from` is the name of a namespace inside fps, and the macro is expanded inside the
// namespace of the variant that borrows. The calls are qualified with ::fps::from because an
// unqualified name would find the function being defined and call it without end. Sizes, plan
// contents and stage listing all come from `from`, and its status codes are returned unchanged. A
// plan initialised here is therefore laid out by the other variant's pow2Init, so the compute
// entries must be taken from that same variant.
#define FPS_REUSE_POW2_SETUP(from)                                                                           \
    int pow2GetSize(int order, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {         \
        return ::fps::from::pow2GetSize(order, flag, hint, specBytes, initBytes, workBytes);                 \
    }                                                                                                        \
    int pow2Init(::fps::Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory,        \
                 unsigned char* initBuffer) {                                                                \
        return ::fps::from::pow2Init(out, order, flag, hint, planMemory, initBuffer);                        \
    }                                                                                                        \
    std::string pow2Describe(int order, int flag, bool inverse, bool inPlace) {                              \
        return ::fps::from::pow2Describe(order, flag, inverse, inPlace);                                     \
    }

// The second argument is pasted onto the macro name, so it must be the literal word false or true;
// a constant or another macro that stands for one of them would be pasted by its own name and
// match nothing. For example, (other, true) becomes FPS_REUSE_POW2_DIRECTION_true(other), which
// defines the inverse functions. The choice is made by the preprocessor because the two directions
// define functions with different names.
#define FPS_REUSE_POW2_DIRECTION(from, Inverse) FPS_REUSE_POW2_DIRECTION_##Inverse(from)
// The forward half. The three layout entries and pow2FwdPermZeroTail hand back the other variant's
// status, so whatever checks and work-area limit that variant applies hold here too; nothing is
// tested before the call. cfftFwdRadix receives no plan, only bare layout and bitrev tables, so
// its caller must supply tables in the form the other variant's kernel reads, such as those of a
// plan built by the same variant.
#define FPS_REUSE_POW2_DIRECTION_false(from)                                                                 \
    void cfftFwdRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        ::fps::from::cfftFwdRadix(src, dst, n, layout, bitrev, work);                                        \
    }                                                                                                        \
    void cfftFwdLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        ::fps::from::cfftFwdLarge(plan, src, dst, k, work);                                                  \
    }                                                                                                        \
    int pow2FwdPermZeroTail(const float* src, int count, float* dst, const ::fps::Pow2RealPlan* plan,       \
                            unsigned char* work) {                                                           \
        return ::fps::from::pow2FwdPermZeroTail(src, count, dst, plan, work);                                \
    }                                                                                                        \
    int pow2FwdPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {    \
        return ::fps::from::pow2FwdPerm(src, dst, plan, work);                                               \
    }                                                                                                        \
    int pow2FwdPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {  \
        return ::fps::from::pow2FwdPacked(src, dst, plan, work);                                             \
    }                                                                                                        \
    int pow2FwdHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                   \
                            unsigned char* work) {                                                           \
        return ::fps::from::pow2FwdHalfSpectrum(src, dst, plan, work);                                       \
    }
// The inverse half, which has no counterpart to pow2FwdPermZeroTail. pow2InvPacked and
// pow2InvHalfSpectrum call the other variant's entries of the same name and do not convert here
// before calling pow2InvPerm, so checks, conversion and transform all stay on one side. To borrow
// both directions, expand both halves with the same `from` as the setup macro, since a plan from
// one variant's pow2Init would otherwise reach another variant's transforms.
#define FPS_REUSE_POW2_DIRECTION_true(from)                                                                  \
    void cfftInvRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        ::fps::from::cfftInvRadix(src, dst, n, layout, bitrev, work);                                        \
    }                                                                                                        \
    void cfftInvLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        ::fps::from::cfftInvLarge(plan, src, dst, k, work);                                                  \
    }                                                                                                        \
    int pow2InvPerm(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {    \
        return ::fps::from::pow2InvPerm(src, dst, plan, work);                                               \
    }                                                                                                        \
    int pow2InvPacked(const float* src, float* dst, const ::fps::Pow2RealPlan* plan, unsigned char* work) {  \
        return ::fps::from::pow2InvPacked(src, dst, plan, work);                                             \
    }                                                                                                        \
    int pow2InvHalfSpectrum(const float* src, float* dst, const ::fps::Pow2RealPlan* plan,                   \
                            unsigned char* work) {                                                           \
        return ::fps::from::pow2InvHalfSpectrum(src, dst, plan, work);                                       \
    }
