// The power-of-two plan of a wide variant: the entries.  The Perm transform
// (runPerm), the checked zero-tail forward, the size query and the
// initialiser, and the macro that defines the variant's entries from them.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/pow2_entries.h"
#include "generic/pow2_wide_inverse.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace widepow2 {

// The Perm transform of a plan whose checks passed.
template <class Rules, bool Inverse>
void runPerm(const Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {
    // The test is on the plan, not on the pointer, so a plan without a work area ignores whatever
    // the caller passed. Otherwise the start is rounded up to 64 bytes, which can skip up to 63
    // bytes of the buffer: an offset of 100 becomes 128.
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    // Decided at compile time, so an instantiation for one direction does not pull in the
    // transforms of the other; the split into one translation unit per direction relies on this.
    if constexpr (Inverse)
        inverse<Rules>(plan, src, dst, area);
    else
        forward<Rules>(plan, src, dst, area);
}

// The checked entry of forwardZeroTail: the Perm entries' checks, then a
// count outside 0..N is refused.
template <class Rules>
int fwdPermZeroTail(const float* src, int count, float* dst, const Pow2RealPlan* plan, unsigned char* work) {
    // Must come before the count test, which reads plan->order and so needs a plan that has passed
    // the checks.
    const int status = pow2entries::check(src, dst, plan, work, Rules::codeletOrder);
    if (status != STATUS_OK) return status;
    // Both ends are accepted. At order 8, a count of 256 runs the plain forward and 257 is
    // refused; a count of 0 reads no sample and transforms zeros.
    if (count < 0 || count > (1 << plan->order)) return STATUS_BAD_LENGTH;
    float* area = plan->workBytes > 0 ? reinterpret_cast<float*>(alignUp64(work)) : nullptr;
    forwardZeroTail<Rules>(plan, src, count, dst, area);
    return STATUS_OK;
}

// The third parameter, the hint, is unnamed because the sizes do not depend on it. The order of
// the checks decides which status a call with several bad arguments gets, and the three outputs
// are left alone on every refusal.
template <class Rules>
int getSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    // The cast turns a negative order into a huge unsigned value, so one comparison covers both
    // ends: -1 becomes 4294967295.
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    // Kept apart from the first order test so that orders from 0 to 30 have their pointers and
    // flag checked first: order 30 with a null output reports the null pointer, order 31 reports
    // the order.
    if (order == 30 || order > Rules::highestOrder) return STATUS_BAD_ORDER;
    sizes<Rules>(order, specBytes, initBytes, workBytes);
    return STATUS_OK;
}

// Builds the plan.  A plan whose initialisation fails carries kind 0, so no
// compute entry accepts it, even where the memory held a valid plan before.
template <class Rules>
int init(Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory, unsigned char* initBuffer) {
    if (!out) return STATUS_NULL_POINTER;
    // The order is checked before planMemory, and the cast again refuses negative values. Unlike
    // in getSize, an order above the variant's highest is refused here before the flag is looked
    // at.
    if (static_cast<unsigned>(order) > unsigned(Rules::highestOrder)) return STATUS_BAD_ORDER;
    if (!planMemory) return STATUS_NULL_POINTER;
    // The plan lies inside the caller's memory, up to 63 bytes past its start, so the pointer
    // returned in out may differ from planMemory. The caller has to keep planMemory itself for
    // releasing the block.
    auto* plan = reinterpret_cast<Pow2RealPlan*>(alignUp64(planMemory));
    // Clearing comes before any field is set, so whatever the steps below do not write stays zero,
    // such as the table fields of a header-only plan.
    zeroBytesChecked(plan, POW2_PLAN_HEADER_BYTES);
    plan->order = order;
    plan->hint = hint;
    // Sets the scaling fields and validates the flag in one step, ahead of the table building, so
    // a bad flag costs no table work.
    if (!pow2SetScaling(plan, order, flag)) return STATUS_BAD_FLAG;
    // Below kSineFromOrder a null init buffer is accepted and may be passed on to buildTables,
    // which therefore must not touch it at those orders.
    if (order >= kSineFromOrder && !initBuffer) return STATUS_NULL_POINTER;
    // Zero work bytes make runPerm and fwdPermZeroTail pass a null work area, so the header-only
    // paths have to do without one.
    if (order <= Rules::headerOnlyOrder)
        plan->workBytes = 0;
    else
        buildTables<Rules>(plan, initBuffer);
    // Set last, once the tables are complete, because this value is what makes the compute entries
    // accept the plan. The pointer in out is likewise written on success alone.
    plan->kind = KIND_POW2_PLAN;
    *out = plan;
    return STATUS_OK;
}

}  // namespace widepow2

// The variant's size query, initialiser and six entries, over its rules.  A
// variant's plan compiles in three translation units, so that the builds
// spread over the cores: the size query and the initialiser
// (FPS_DEFINE_WIDE_POW2_SETUP), and each direction's entries with the
// transforms under them (FPS_DEFINE_WIDE_POW2_DIRECTION(Rules, Inverse)).
#define FPS_DEFINE_WIDE_POW2_SETUP(Rules)                                                                    \
    int pow2GetSize(int order, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {         \
        return widepow2::getSize<Rules>(order, flag, hint, specBytes, initBytes, workBytes);                 \
    }                                                                                                        \
    int pow2Init(::fps::Pow2RealPlan** out, int order, int flag, int hint, unsigned char* planMemory,        \
                 unsigned char* initBuffer) {                                                                \
        return widepow2::init<Rules>(out, order, flag, hint, planMemory, initBuffer);                        \
    }                                                                                                        \
    std::string pow2Describe(int order, int flag, bool inverse, bool inPlace) {                              \
        return widepow2::describe<Rules>(order, flag, inverse, inPlace);                                     \
    }
// Inverse is pasted onto a macro name, so it must be the literal word false or true, not an
// expression or a constant. runWidePerm binds Rules and leaves the direction as its one template
// parameter, the form in which the entry macros receive it; being a template, it can be defined in
// both direction units without clashing at link time.
#define FPS_DEFINE_WIDE_POW2_DIRECTION(Rules, Inverse)                                                       \
    template <bool Inv>                                                                                      \
    void runWidePerm(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, unsigned char* work) {   \
        widepow2::runPerm<Rules, Inv>(plan, src, dst, work);                                                 \
    }                                                                                                        \
    FPS_WIDE_POW2_DIRECTION_##Inverse(Rules)
// The two work arguments differ: cfftFwdLarge takes bytes that largeComplexFft aligns to 64, while
// cfftFwdRadix uses its float pointer as it comes. Neither returns a status, and cfftFwdRadix
// leaves dst untouched when n is not a power of two or lies outside the radix range. The zero-tail
// entry belongs to this direction alone and does its own checks.
#define FPS_WIDE_POW2_DIRECTION_false(Rules)                                                                 \
    void cfftFwdRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, false>(src, dst, n, layout, bitrev, work);                          \
    }                                                                                                        \
    void cfftFwdLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, false>(plan, src, dst, k, work);                                    \
    }                                                                                                        \
    int pow2FwdPermZeroTail(const float* src, int count, float* dst, const ::fps::Pow2RealPlan* plan,         \
                            unsigned char* work) {                                                           \
        return widepow2::fwdPermZeroTail<Rules>(src, count, dst, plan, work);                                \
    }                                                                                                        \
    FPS_DEFINE_POW2_FORWARD_ENTRIES(runWidePerm, Rules::codeletOrder)
// The same two complex entries with the inverse flag set, under the same rules for n and work.
// cfftInvLarge scales by the plan's inverse setting, whereas cfftInvRadix is unscaled whatever
// flag a plan was built with.
#define FPS_WIDE_POW2_DIRECTION_true(Rules)                                                                  \
    void cfftInvRadix(const float* src, float* dst, int n, const float* layout, const std::int32_t* bitrev,   \
                      float* work) {                                                                         \
        widepow2::radixComplexFft<Rules, true>(src, dst, n, layout, bitrev, work);                           \
    }                                                                                                        \
    void cfftInvLarge(const ::fps::Pow2RealPlan* plan, const float* src, float* dst, int k,                \
                      unsigned char* work) {                                                                 \
        widepow2::largeComplexFft<Rules, true>(plan, src, dst, k, work);                                     \
    }                                                                                                        \
    FPS_DEFINE_POW2_INVERSE_ENTRIES(runWidePerm, Rules::codeletOrder)

}  // namespace FPS_VARIANT
}  // namespace fps
