// The real 1-D commit provider, the size query, the initialiser and the
// transform routing of a wide variant, written once.  Included after
// generic/descriptor_layer.h by each wide variant's translation unit; it opens
// fps::FPS_VARIANT and defines that variant's four public FFT bodies.
//
// A specification is, from its first 64-byte boundary on: a 16-byte head
// (kind 7 and the descriptor's address), the descriptor (832 bytes), its
// dimension and batch triples (64 bytes each), the persistent creation
// context (192 bytes), the compute slots (128 bytes) and the power-of-two plan,
// which its initialiser places at the next 64-byte boundary.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "anylen/anylen_plan.h"
#include "core/bodies.h"
#include "core/descriptor.h"
#include "core/scalar_sqrt.h"
#include "core/wide_plans.h"
#include "generic/align64.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

// name_<variant>, e.g. fpsFFTInit_R_32f_avx2.
#define FPS_WIDE_CAT2(a, b) a##_##b
#define FPS_WIDE_CAT(a, b) FPS_WIDE_CAT2(a, b)

namespace fps {
namespace FPS_VARIANT {

namespace {

constexpr int kHighestInitOrder = 28;  // the public initialiser's own limit
constexpr int kClosedFormMaxOrder = 10;

// The size query reports 64 bytes on top of the counted records for the head
// and the plan's re-alignment, and 64 more so that a specification block at
// any address (not only a 64-byte aligned one) holds the whole layout.
constexpr std::int64_t kHeadAndRealignBytes = 64;
constexpr std::int64_t kMisalignmentBytes = 64;

// The longest transform the variant builds: its power-of-two plan's highest
// order, or the longest length the any-length engine takes.  Lengths outside
// 1 .. this are refused before anything is counted or written, as the plans
// refuse the lengths they do not build: the commit reads the length as 32
// bits, which would otherwise turn 2^32 + 5 into a plan of 5 points.
constexpr std::int64_t kLongestLength =
    std::max<std::int64_t>(std::int64_t(1) << WideTraits::highestPlanOrder, AnyLenLimits::lengthLimit - 1);
bool lengthSupported(std::int64_t n) { return n >= 1 && n <= kLongestLength; }
int refusedLength() { return toEngineStatus(STATUS_BAD_LENGTH); }

// Smallest k with 2^k >= n.
int orderOfLength(std::uint32_t n) {
    int k = 0;
    while (k < 32 && (std::uint64_t(1) << k) < n) ++k;
    return k;
}

// Marker scales that make the provider derive the caller's flag: 0.5 stands
// for "scaled", and the plan applies its own 1/N or 1/sqrt(N).
double placeholderForwardScale(int flag) {
    return (flag == FLAG_SCALE_FWD || flag == FLAG_SCALE_SQRT) ? 0.5 : 1.0;
}
double placeholderBackwardScale(int flag) {
    return (flag == FLAG_SCALE_INV || flag == FLAG_SCALE_SQRT) ? 0.5 : 1.0;
}

// The variant's own square root.
double rootOfLength(double n) { return FPS_WIDE_CAT(sqrtDouble, FPS_VARIANT)(n); }

}  // namespace

int scaleFlagFromScales(const DftDescriptor* desc, int* flag) {
    const double f = desc->forwardScale;
    const double b = desc->backwardScale;
    const bool fOne = f == 1.0;
    const bool bOne = b == 1.0;
    if (fOne && bOne) {
        *flag = FLAG_NO_SCALE;
    } else if (fOne) {
        *flag = FLAG_SCALE_INV;
    } else if (bOne) {
        *flag = FLAG_SCALE_FWD;
    } else if (f == b) {
        *flag = FLAG_SCALE_SQRT;
    } else {
        return 0;
    }
    return 1;
}

int commitReal1D(const DescCommitProvider*, DftDescriptor* desc) {
    if (!lengthSupported(desc->dims.triples[0].length)) return refusedLength();
    const std::uint32_t n = static_cast<std::uint32_t>(desc->dims.triples[0].length);
    int flag = 0;
    scaleFlagFromScales(desc, &flag);  // an unsupported pattern leaves 0, which the plans refuse
    const bool powerOfTwo = (n & (n - 1)) == 0;
    const int order = orderOfLength(n);
    DescCreateContext* ctx = desc->context;

    if (ctx->mode == DESC_MODE_COUNTING) {
        ctx->spec->cursor += DESC_COMPUTE_SLOTS_BYTES;
        int s = 0, i = 0, w = 0;
        const int status = powerOfTwo ? pow2GetSize(order, flag, 0, &s, &i, &w)
                                      : anyLenGetSize(static_cast<int>(n), flag, 0, &s, &i, &w);
        if (status != STATUS_OK) return toEngineStatus(status);
        ctx->spec->cursor += round64<std::uintptr_t>(static_cast<std::uint32_t>(s));
        ctx->init->cursor += round64<std::uintptr_t>(static_cast<std::uint32_t>(i));
        ctx->work->cursor += round64<std::uintptr_t>(static_cast<std::uint32_t>(w));
        return ENGINE_OK;
    }

    auto* slots = static_cast<DftComputeSlots*>(carve(ctx->spec, DESC_COMPUTE_SLOTS_BYTES));
    if (!slots) return ENGINE_NO_MEMORY;
    // The slots start cleared: until a plan is built they carry no kind id and
    // no plan, so no transform can follow them into uninitialised memory.
    zeroBytesChecked(slots, DESC_COMPUTE_SLOTS_BYTES);
    auto* planMemory = reinterpret_cast<unsigned char*>(ctx->spec->cursor);
    auto* initBuffer = reinterpret_cast<unsigned char*>(ctx->init->cursor);
    desc->computeSlots = slots;

    int status;
    if (powerOfTwo) {
        ::fps::Pow2RealPlan* plan = nullptr;
        status = pow2Init(&plan, order, flag, 0, planMemory, initBuffer);
        if (status == STATUS_OK) {
            slots->pow2Plan = plan;
            slots->pow2 = {&pow2FwdHalfSpectrum, &pow2InvHalfSpectrum, &pow2FwdPacked,
                           &pow2InvPacked,       &pow2FwdPerm,         &pow2InvPerm};
        }
    } else {
        unsigned char* plan = alignUp64(planMemory);
        status = anyLenInit(static_cast<int>(n), flag, 0, plan, initBuffer);
        if (status == STATUS_OK) {
            slots->anyLenPlan = reinterpret_cast<const AnyLenRealPlan*>(plan);
            slots->anyLen = {&anyLenFwdHalfSpectrum, &anyLenInvHalfSpectrum, &anyLenFwdPacked,
                             &anyLenInvPacked,       &anyLenFwdPerm,         &anyLenInvPerm};
        }
    }
    if (status != STATUS_OK) return toEngineStatus(status);

    slots->kind = KIND_COMPUTE_SLOTS;
    desc->computeFwd = &descComputeFwd;
    desc->computeBwd = &descComputeBwd;
    desc->state = DESC_STATE_COMMITTED;
    return ENGINE_OK;
}

int freeReal1D(const DescCommitProvider* provider, DftDescriptor* desc) {
    if (desc->provider != provider) return ENGINE_LIBRARY_ERROR;
    desc->computeFwd = nullptr;
    desc->computeBwd = nullptr;
    desc->computeSlots = nullptr;
    desc->state = DESC_STATE_UNCOMMITTED;
    return ENGINE_OK;
}

const DescCommitProvider real1DProvider = {&commitReal1D, &freeReal1D};
const DescCommitProvider* const descCommitRegistry[] = {&real1DProvider, nullptr};

namespace {

// Runs the installed entry of the requested layout and direction.
int computeThroughSlots(DftDescriptor* desc, const float* src, float* dst, const std::int64_t* format,
                        unsigned char* work, bool forward) {
    const DftComputeSlots* slots = desc->computeSlots;
    if (!slots) return ENGINE_LIBRARY_ERROR;
    Pow2ComputeFn pow2;
    AnyLenComputeFn anyLen;
    switch (*format) {
        case STORAGE_PERM:
            pow2 = forward ? slots->pow2.fwdPerm : slots->pow2.invPerm;
            anyLen = forward ? slots->anyLen.fwdPerm : slots->anyLen.invPerm;
            break;
        case STORAGE_PACKED:
            pow2 = forward ? slots->pow2.fwdPacked : slots->pow2.invPacked;
            anyLen = forward ? slots->anyLen.fwdPacked : slots->anyLen.invPacked;
            break;
        case STORAGE_HALF_SPECTRUM:
            pow2 = forward ? slots->pow2.fwdHalfSpectrum : slots->pow2.invHalfSpectrum;
            anyLen = forward ? slots->anyLen.fwdHalfSpectrum : slots->anyLen.invHalfSpectrum;
            break;
        default:
            return toEngineStatus(ENGINE_BAD_FORMAT);
    }
    int status;
    if (pow2) {
        status = pow2(src, dst, slots->pow2Plan, work);
    } else if (anyLen) {
        status = anyLen(src, dst, slots->anyLenPlan, work);
    } else {
        return ENGINE_LIBRARY_ERROR;
    }
    return status == STATUS_OK ? ENGINE_OK : toEngineStatus(status);
}

}  // namespace

int descComputeFwd(DftDescriptor* desc, const float* src, float* dst, const std::int64_t* format,
                   void*, unsigned char* work) {
    return computeThroughSlots(desc, src, dst, format, work, true);
}

int descComputeBwd(DftDescriptor* desc, const float* src, float* dst, const std::int64_t* format,
                   void*, unsigned char* work) {
    return computeThroughSlots(desc, src, dst, format, work, false);
}

int descGetSize(const std::int64_t* length, int hint, double forwardScale, double backwardScale,
                std::int64_t* specBytes, std::int64_t* initBytes, std::int64_t* workBytes) {
    if (!lengthSupported(*length)) return refusedLength();
    DescArena specArena = {0, 0}, initArena = {0, 0}, workArena = {0, 0};
    DescCreateContext ctx = {&specArena, &initArena, &workArena, DESC_MODE_COUNTING};
    DftDescriptor scratch = {};
    DescTriple dimTriple = {}, batchTriple = {};
    scratch.dims.triples = &dimTriple;
    scratch.batch.triples = &batchTriple;

    DftDescriptor* desc = &scratch;
    int code = descCreateReal(&desc, *length, &ctx);
    if (code != ENGINE_OK) return code;
    desc->forwardScale = forwardScale;
    desc->backwardScale = backwardScale;
    desc->hint = hint;
    specArena.cursor += DESC_PERSISTENT_CONTEXT_BYTES;
    code = desc->accessors->commit(desc);
    if (code != ENGINE_OK) return code;
    *specBytes = static_cast<std::int64_t>(specArena.cursor);
    *initBytes = static_cast<std::int64_t>(initArena.cursor);
    *workBytes = static_cast<std::int64_t>(workArena.cursor);
    return ENGINE_OK;
}

int descSetupReal1D(const std::int64_t* length, int hint, unsigned char* descMemory,
                    unsigned char* initBuffer) {
    if (!lengthSupported(*length)) return refusedLength();
    const auto descAddr = reinterpret_cast<std::uintptr_t>(descMemory);
    const auto initAddr = reinterpret_cast<std::uintptr_t>(initBuffer);
    DescArena specArena = {descAddr, descAddr};
    DescArena initArena = {initAddr, initAddr};
    DescArena workArena = {0, 0};
    DescCreateContext ctx = {&specArena, &initArena, &workArena, DESC_MODE_ALLOCATING};

    DftDescriptor* desc = nullptr;
    const int code = descCreateReal(&desc, *length, &ctx);
    if (code != ENGINE_OK) return code;

    auto* persistent =
        static_cast<DescPersistentContext*>(carve(&specArena, DESC_PERSISTENT_CONTEXT_BYTES));
    zeroBytesChecked(persistent, DESC_PERSISTENT_CONTEXT_BYTES);
    persistent->specArena = specArena;  // its cursor now points at the compute slots
    persistent->initArena = DescArena{initAddr, initAddr};
    persistent->context.spec = &persistent->specArena;
    persistent->context.init = &persistent->initArena;
    persistent->context.mode = DESC_MODE_ALLOCATING;
    desc->context = &persistent->context;
    desc->hint = hint;
    return ENGINE_OK;
}

namespace {

int getSizeBody(int order, int flag, FpsHintAlgorithm hint, int* specSize, int* initSize,
                int* workSize) {
    if (static_cast<unsigned>(order) > 30u) return STATUS_BAD_ORDER;
    if (!specSize || !initSize || !workSize) return STATUS_NULL_POINTER;
    if (order == 30) return STATUS_BAD_ORDER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;

    if (order <= kClosedFormMaxOrder) {
        *specSize = (9 << order) + 2048;
        *initSize = 0;
        *workSize = order < 6 ? 0 : (4 << order) + 128;
        return STATUS_OK;
    }

    const std::int64_t length = std::int64_t(1) << order;
    std::int64_t spec = 0, init = 0, work = 0;
    const int code = descGetSize(&length, hint, placeholderForwardScale(flag),
                                 placeholderBackwardScale(flag), &spec, &init, &work);
    // The sizes are written before the code is examined: a failed set-up
    // reports 64, 0 and 64.
    const std::int64_t room = code == ENGINE_OK ? kHeadAndRealignBytes + kMisalignmentBytes
                                                : kHeadAndRealignBytes;
    *specSize = static_cast<int>(spec + room);
    *initSize = static_cast<int>(init);
    *workSize = static_cast<int>(work + 64);
    return engineCodeToStatus(code);
}

int initBody(FFTSpec_R_32f** specOut, int order, int flag, FpsHintAlgorithm hint,
             unsigned char* specMemory, unsigned char* initBuffer) {
    if (!specOut) return STATUS_NULL_POINTER;
    if (static_cast<unsigned>(order) > unsigned(kHighestInitOrder)) return STATUS_BAD_ORDER;
    if (!specMemory) return STATUS_NULL_POINTER;
    // Refuse a bad flag, and every order this variant's plan refuses, before
    // anything is written: for those the size query reported no room for a
    // specification.
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    {
        int s = 0, i = 0, w = 0;
        if (pow2GetSize(order, FLAG_NO_SCALE, 0, &s, &i, &w) != STATUS_OK) return STATUS_ENGINE_FAILURE;
    }

    unsigned char* start = alignUp64(specMemory);
    auto* head = reinterpret_cast<WideSpecHead*>(start);
    head->kind = KIND_SPEC;
    head->reserved = 0;
    head->descriptor = nullptr;

    const std::int64_t length = std::int64_t(1) << order;
    int code = descSetupReal1D(&length, hint, start + DESC_SPEC_HEAD_BYTES, initBuffer);
    if (code != ENGINE_OK) return engineCodeToStatus(code);
    auto* desc = reinterpret_cast<DftDescriptor*>(start + DESC_SPEC_HEAD_BYTES);

    const double n = static_cast<double>(length);
    switch (flag) {
        case FLAG_SCALE_FWD: desc->forwardScale = 1.0 / n; break;
        case FLAG_SCALE_INV: desc->backwardScale = 1.0 / n; break;
        case FLAG_SCALE_SQRT:
            desc->forwardScale = 1.0 / rootOfLength(n);
            desc->backwardScale = desc->forwardScale;
            break;
        case FLAG_NO_SCALE: break;
        default: return STATUS_BAD_FLAG;
    }
    desc->configInitWord = DESC_CONFIG_INIT_WORD;

    code = desc->accessors->commit(desc);
    head->descriptor = desc;
    *specOut = reinterpret_cast<FFTSpec_R_32f*>(start);
    return engineCodeToStatus(code);
}

// The forward and inverse bodies: the committed Perm entry straight away, or
// the descriptor's compute operation when no compute slots are installed.
template <bool Forward>
int transformBody(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    if (!spec) return STATUS_NULL_POINTER;
    const auto* head = reinterpret_cast<const WideSpecHead*>(spec);
    if (head->kind != KIND_SPEC) return STATUS_WRONG_KIND;
    if (!src || !dst) return STATUS_NULL_POINTER;
    DftDescriptor* desc = head->descriptor;
    if (!desc) return STATUS_ENGINE_FAILURE;  // set-up stopped before the descriptor was complete
    const DftComputeSlots* slots = desc->computeSlots;
    if (slots && slots->kind == KIND_COMPUTE_SLOTS) {
        return Forward ? slots->pow2.fwdPerm(src, dst, slots->pow2Plan, work)
                       : slots->pow2.invPerm(src, dst, slots->pow2Plan, work);
    }
    // A failed commit installs no compute operation: refuse instead of
    // following an unbuilt plan.
    const DescComputeOp op = Forward ? desc->computeFwd : desc->computeBwd;
    if (!op) return STATUS_ENGINE_FAILURE;
    const std::int64_t format = STORAGE_PERM;
    return engineCodeToStatus(op(desc, src, dst, &format, nullptr, work));
}

// The forward of an input of which only the first `count` samples are read
// (the rest taken as zero): the power-of-two plan's own entry where the
// commit installed it, else the zero-padded input in dst, transformed in place.
int forwardZeroTailBody(const float* src, int count, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    if (!spec) return STATUS_NULL_POINTER;
    const auto* head = reinterpret_cast<const WideSpecHead*>(spec);
    if (head->kind != KIND_SPEC) return STATUS_WRONG_KIND;
    if (!src || !dst) return STATUS_NULL_POINTER;
    DftDescriptor* desc = head->descriptor;
    if (!desc) return STATUS_ENGINE_FAILURE;
    const DftComputeSlots* slots = desc->computeSlots;
    if (slots && slots->kind == KIND_COMPUTE_SLOTS && slots->pow2.fwdPerm == &pow2FwdPerm)
        return pow2FwdPermZeroTail(src, count, dst, slots->pow2Plan, work);
    if (!desc->computeFwd) return STATUS_ENGINE_FAILURE;  // as transformBody: no plan to follow
    const std::int64_t n = desc->dims.triples[0].length;
    if (count < 0 || count > n) return STATUS_BAD_LENGTH;
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(dst + count, 0, sizeof(float) * static_cast<std::size_t>(n - count));
    return transformBody<true>(dst, dst, spec, work);
}

}  // namespace

}  // namespace FPS_VARIANT
}  // namespace fps

extern "C" {

int FPS_WIDE_CAT(fpsFFTFwdZeroTail_RToPerm_32f, FPS_VARIANT)(const float* src, int count, float* dst,
                                                             const FFTSpec_R_32f* spec, unsigned char* work) {
    return fps::FPS_VARIANT::forwardZeroTailBody(src, count, dst, spec, work);
}

int FPS_WIDE_CAT(fpsFFTGetSize_R_32f, FPS_VARIANT)(int order, int flag, FpsHintAlgorithm hint,
                                                   int* specSize, int* initSize, int* workSize) {
    return fps::FPS_VARIANT::getSizeBody(order, flag, hint, specSize, initSize, workSize);
}

int FPS_WIDE_CAT(fpsFFTInit_R_32f, FPS_VARIANT)(FFTSpec_R_32f** spec, int order, int flag,
                                                FpsHintAlgorithm hint, unsigned char* specMemory,
                                                unsigned char* initBuffer) {
    return fps::FPS_VARIANT::initBody(spec, order, flag, hint, specMemory, initBuffer);
}

int FPS_WIDE_CAT(fpsFFTFwd_RToPerm_32f, FPS_VARIANT)(const float* src, float* dst,
                                                     const FFTSpec_R_32f* spec, unsigned char* work) {
    return fps::FPS_VARIANT::transformBody<true>(src, dst, spec, work);
}

int FPS_WIDE_CAT(fpsFFTInv_PermToR_32f, FPS_VARIANT)(const float* src, float* dst,
                                                     const FFTSpec_R_32f* spec, unsigned char* work) {
    return fps::FPS_VARIANT::transformBody<false>(src, dst, spec, work);
}

}  // extern "C"

#undef FPS_WIDE_CAT
#undef FPS_WIDE_CAT2
