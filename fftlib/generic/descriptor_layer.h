// The transform descriptor's operations, written once for the three wide
// variants.  A variant's translation unit defines its WideTraits in
// fps::FPS_VARIANT and then includes this header, which opens the same
// namespace: create, release, destroy, commit, the dimension carving, the
// accessor table and the service table of that variant.
#pragma once
#include <algorithm>
#include <cstdint>

#include "core/descriptor.h"
#include "core/wide_plans.h"
#include "generic/align64.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace {

// Carve n bytes: the cursor when the arena has memory, null when it only counts.
inline void* carve(DescArena* arena, std::uintptr_t n) {
    void* p = arena->base ? reinterpret_cast<void*>(arena->cursor) : nullptr;
    // The cursor moves even when the arena has no base, so a counting pass ends with the total
    // byte need in it. No rounding or bounds check happens here; the caller passes the final size.
    arena->cursor += n;
    return p;
}

// Values differ when they are unequal or either is a NaN.
inline bool scaleDiffers(double a, double b) { return !(a == b); }

// Calls the hook stored in the descriptor, which descCreate takes from WideTraits, instead of
// naming descRelease directly. A null hook makes this a no-op.
void releaseThroughDescriptor(DftDescriptor* desc) {
    if (desc->releaseOp) desc->releaseOp(desc);
}

}  // namespace

// One mutable table shared by every descriptor that descCreate sets up in this variant. It starts
// with all slots null, so readers must test a slot before calling it.
DescServiceTable descServiceTable = {};

std::int64_t serviceQueryDefault(std::int64_t what) { return what == 1 ? 0x8000 : 1; }

int toEngineStatus(int status) {
    switch (status) {
        case STATUS_OK: return ENGINE_OK;
        case STATUS_NO_WORK_AREA: return ENGINE_NO_MEMORY;
        case STATUS_NULL_POINTER: return ENGINE_BAD_ARGUMENT;
        default: return ENGINE_LIBRARY_ERROR;
    }
}

int arenaAllocDims(DescDims* dims, int count, DescCreateContext* context) {
    dims->count = count;
    const std::uintptr_t size = round64(static_cast<std::uintptr_t>(count) * sizeof(DescTriple));
    if (context->mode == DESC_MODE_COUNTING) {
        // The record keeps the scratch triples it was given; only the size is counted.
        if (context->spec) context->spec->cursor += size;
    } else {
        // Both branches add the same rounded size, which keeps the counted total equal to what the
        // carving pass consumes.
        dims->triples = static_cast<DescTriple*>(carve(context->spec, size));
    }
    // In counting mode this tests the scratch pointer the caller supplied; otherwise it tests the
    // carved one, which is null when the arena has no memory.
    return dims->triples ? ENGINE_OK : ENGINE_NO_MEMORY;
}

int descCreate(DftDescriptor** out, int precision, int domain, int rank, const std::int64_t* lengths,
               DescCreateContext* context) {
    // Carved in counting mode too, so that the descriptor's own bytes enter the total; the
    // resulting pointer is replaced below.
    DftDescriptor* desc = static_cast<DftDescriptor*>(carve(context->spec, DESC_BYTES));
    // Fields not assigned below, such as child, provider and commitRegistry, must read as null,
    // because descRelease and descCommit branch on them.
    if (desc) zeroBytesChecked(desc, DESC_BYTES);
    // A counting set-up works on the caller's cleared scratch descriptor, whose
    // dimension records already point at scratch triples.
    if (context->mode == DESC_MODE_COUNTING) desc = *out;
    if (!desc) return ENGINE_NO_MEMORY;

    if (arenaAllocDims(&desc->dims, rank, context) != ENGINE_OK) return ENGINE_NO_MEMORY;
    if (arenaAllocDims(&desc->batch, 1, context) != ENGINE_OK) return ENGINE_NO_MEMORY;

    // Default strides are contiguous with the first dimension fastest, equal for input and output:
    // lengths 4, 3, 2 give strides 1, 4, 12.
    std::int64_t stride = 1;
    for (int i = 0; i < rank; ++i) {
        desc->dims.triples[i] = DescTriple{lengths[i], stride, stride};
        stride *= lengths[i];
    }
    // One transform per call by default; with a single batch entry there is no distance to step,
    // hence the zero strides.
    desc->batch.triples[0] = DescTriple{1, 0, 0};

    desc->context = context;
    desc->precision = precision;
    desc->domain = domain;
    desc->releaseOp = WideTraits::installedRelease;
    desc->destroyOp = &descDestroy;
    desc->accessors = &descAccessorTable;
    desc->services = &descServiceTable;
    desc->rank = rank;
    desc->storageFormat = STORAGE_HALF_SPECTRUM;
    std::copy_n(DESC_CONFIG_WORDS, 3, desc->config);
    desc->configInitWord = DESC_CONFIG_INIT_WORD;
    std::copy_n(DESC_CONFIG_WORDS_2, 3, desc->config2);
    desc->configOne = DESC_CONFIG_ONE;
    desc->configZero = DESC_CONFIG_ZERO;
    desc->magic = DESC_MAGIC;
    desc->state = DESC_STATE_UNCOMMITTED;
    desc->forwardScale = 1.0;
    desc->backwardScale = 1.0;

    *out = desc;
    // A reference into the shared table, so the assignment installs the query for the whole
    // variant. A query already in the slot is kept.
    DescServiceOp& defaultQuery = descServiceTable.slot[DESC_SERVICE_DEFAULT_QUERY];
    if (!defaultQuery) defaultQuery = WideTraits::defaultServiceQuery;
    return ENGINE_OK;
}

// Adds the provider list that descCommit walks. descCreate leaves that list null, and a commit
// without one returns ENGINE_LIBRARY_ERROR.
int descCreateReal(DftDescriptor** out, std::int64_t length, DescCreateContext* context) {
    const int code = descCreate(out, DESC_PRECISION_SINGLE, DESC_DOMAIN_REAL, 1, &length, context);
    if (code == ENGINE_OK) (*out)->commitRegistry = descCommitRegistry;
    return code;
}

// Takes the descriptor back to the uncommitted state while keeping lengths, strides, scales and
// the limit setting, so it can be committed again. Pointers are cleared once used, so a repeated
// call does not release the same child or provider twice.
void descRelease(DftDescriptor* desc) {
    if (desc->child) {
        if (desc->child->destroyOp) desc->child->destroyOp(desc->child);
        desc->child = nullptr;
    }
    if (desc->provider) {
        if (desc->provider->release) desc->provider->release(desc->provider, desc);
        desc->provider = nullptr;
    }
    // The callback runs only when both flag and pointer are set, and both are cleared afterwards
    // so that it runs once.
    if (desc->extraReleaseFlag && desc->extraReleaseCallback) {
        desc->extraReleaseCallback(desc);
        desc->extraReleaseFlag = 0;
        desc->extraReleaseCallback = nullptr;
    }
    desc->releaseOwned[0] = 0;
    desc->releaseOwned[1] = 0;
    desc->releaseOwnedInt = 0;
    desc->state = DESC_STATE_UNCOMMITTED;
    desc->computeFwd = nullptr;
    desc->computeBwd = nullptr;
    // Clears bit 0 alone; the other flag bits survive a release.
    desc->flags &= ~std::uint8_t(1);
}

void descDestroy(DftDescriptor* desc) {
    if (!desc) return;
    // The release hook runs first, while the dimension records it may be handed through the
    // descriptor still exist. The descriptor's own bytes are not freed here, since descCreate
    // carved them from the context's arena.
    releaseThroughDescriptor(desc);
    releaseDims_common(&desc->dims);
    releaseDims_common(&desc->batch);
}

int descCommit(DftDescriptor* desc) {
    // Flattens the current settings into plain fields before any provider sees them. Both triple
    // arrays need at least one entry, as element 0 is read unconditionally. Later edits to the
    // settings do not reach these copies until the next commit.
    desc->dimCountCopy = desc->dims.count;
    desc->firstLength = desc->dims.triples[0].length;
    desc->firstInputStride = desc->dims.triples[0].inputStride;
    desc->firstOutputStride = desc->dims.triples[0].outputStride;
    desc->batchCount = desc->batch.triples[0].length;
    desc->batchInputStride = desc->batch.triples[0].inputStride;
    desc->batchOutputStride = desc->batch.triples[0].outputStride;
    desc->scaleCopies[0] = desc->forwardScale;
    desc->scaleCopies[1] = desc->backwardScale;
    desc->floatScales[0] = static_cast<float>(desc->forwardScale);
    desc->floatScales[1] = static_cast<float>(desc->backwardScale);
    desc->limitWord = 1;

    // Without a provider nothing was committed: that is a failure, not success.
    int code = ENGINE_LIBRARY_ERROR;
    if (desc->commitRegistry) {
        // The list ends with a null entry. Providers are tried in order and the first to return
        // ENGINE_OK wins; if all decline, the last one's code is what remains.
        for (const DescCommitProvider* const* p = desc->commitRegistry; *p; ++p) {
            code = (*p)->commit(*p, desc);
            if (code == ENGINE_OK) return ENGINE_OK;
        }
    }
    return code == ENGINE_PROVIDER_OK ? ENGINE_BAD_ARGUMENT : code;
}

namespace {

// Element 0 holds the offset and the strides follow, so the caller's array needs one entry more
// than the dimension count: three for a two-dimensional transform.
int getStrides(const DftDescriptor* desc, std::int64_t* out, bool input) {
    out[0] = input ? desc->inputOffset : desc->outputOffset;
    for (int i = 0; i < desc->accessorDims.count; ++i) {
        const DescTriple& t = desc->accessorDims.triples[i];
        out[1 + i] = input ? t.inputStride : t.outputStride;
    }
    return ENGINE_OK;
}

int setStrides(DftDescriptor* desc, const std::int64_t* in, bool input) {
    // Released before the edit, and even if the new values equal the old, because committed state
    // was built from the previous strides.
    releaseThroughDescriptor(desc);
    (input ? desc->inputOffset : desc->outputOffset) = in[0];
    for (int i = 0; i < desc->accessorDims.count; ++i) {
        DescTriple& t = desc->accessorDims.triples[i];
        (input ? t.inputStride : t.outputStride) = in[1 + i];
    }
    return ENGINE_OK;
}

int descGetInputStrides(DftDescriptor* d, std::int64_t* out) { return getStrides(d, out, true); }
int descGetOutputStrides(DftDescriptor* d, std::int64_t* out) { return getStrides(d, out, false); }
int descSetInputStrides(DftDescriptor* d, const std::int64_t* in) { return setStrides(d, in, true); }
int descSetOutputStrides(DftDescriptor* d, const std::int64_t* in) { return setStrides(d, in, false); }

int descGetLengths(DftDescriptor* desc, std::int64_t* out) {
    for (int i = 0; i < desc->accessorDims.count; ++i) out[i] = desc->accessorDims.triples[i].length;
    return ENGINE_OK;
}

int descGetName(DftDescriptor* desc, char* out, int count) {
    // At most ten characters are copied and no terminator is written; a zero or negative count
    // copies nothing.
    const int n = count < 10 ? count : 10;
    for (int i = 0; i < n; ++i) out[i] = desc->name[i];
    return ENGINE_OK;
}

int descSetName(DftDescriptor* desc, const char* in, int count, char pad) {
    // The count is clamped to 0 through 10 and the rest is padded: a count of 3 stores three
    // characters and seven pads.
    const int n = count < 0 ? 0 : (count < 10 ? count : 10);
    for (int i = 0; i < n; ++i) desc->name[i] = in[i];
    for (int i = n; i < 10; ++i) desc->name[i] = pad;
    return ENGINE_OK;
}

double* scaleField(DftDescriptor* desc, int selector) {
    if (selector == DESC_SCALE_FORWARD) return &desc->forwardScale;
    if (selector == DESC_SCALE_BACKWARD) return &desc->backwardScale;
    return nullptr;
}

int descGetScale(DftDescriptor* desc, double* out, int selector) {
    const double* field = scaleField(desc, selector);
    if (!field) return ENGINE_BAD_ARGUMENT;
    *out = *field;
    return ENGINE_OK;
}

int descSetScale(DftDescriptor* desc, double value, int selector) {
    double* field = scaleField(desc, selector);
    if (!field) return ENGINE_BAD_ARGUMENT;
    // Setting an equal value keeps the commit alive. A NaN on either side counts as a change,
    // while -0.0 over 0.0 does not and leaves the stored value alone.
    if (scaleDiffers(value, *field)) {
        releaseThroughDescriptor(desc);
        *field = value;
    }
    return ENGINE_OK;
}

int descSetAux0(DftDescriptor* desc, std::int64_t value) {
    if (value == 0 || !desc->aux) return ENGINE_BAD_ARGUMENT;
    desc->aux[0] = value;
    return ENGINE_OK;
}

// The limit accessors consult two service slots; an empty unit-limit slot
// answers 0 and an empty limit-cap slot leaves the limit word as it is.
DescServiceOp serviceSlot(const DftDescriptor* desc, int slot) {
    return desc->services ? desc->services->slot[slot] : nullptr;
}

bool serviceForcesUnitLimit(const DftDescriptor* desc) {
    const DescServiceOp op = serviceSlot(desc, DESC_SERVICE_UNIT_LIMIT);
    return op && op(0) != 0;
}

// Once committed, the answer is the smaller of the limit word and the cap service's reply: 8 with
// a cap of 4 gives 4, with a cap of 16 it stays 8. Before that, the user's setting is reported, or
// 1 if the service forces it.
int descGetLimit(DftDescriptor* desc, std::int64_t* out) {
    if (desc->state == DESC_STATE_COMMITTED) {
        std::int64_t limit = desc->limitWord;
        const DescServiceOp op = serviceSlot(desc, DESC_SERVICE_LIMIT_CAP);
        if (op) {
            const std::int64_t answer = op(0);
            if (answer < limit) limit = answer;
        }
        *out = limit;
    } else {
        *out = serviceForcesUnitLimit(desc) ? 1 : desc->limitSetting;
    }
    return ENGINE_OK;
}

int descSetLimit(DftDescriptor* desc, std::int64_t value) {
    if (value < 0) return ENGINE_BAD_ARGUMENT;
    // A forced unit limit replaces the request without an error: asking for 8 stores 1 and still
    // returns ENGINE_OK.
    desc->limitSetting = serviceForcesUnitLimit(desc) ? 1 : static_cast<int>(value);
    return ENGINE_OK;
}

}  // namespace

// Entries are matched to members by position, so their order must follow the DescAccessorTable
// declaration. Swapping two with the same signature, such as the input and output stride getters,
// would still compile.
const DescAccessorTable descAccessorTable = {
    &descCommit,
    &descCommit,
    &descGetInputStrides,
    &descGetOutputStrides,
    &descSetInputStrides,
    &descSetOutputStrides,
    &descGetLengths,
    &descGetName,
    &descSetName,
    &descGetScale,
    &descSetScale,
    &descUnsupported_common,
    &descGetAux1_common,
    &descGetAux2_common,
    &descGetAux0_common,
    &descSetAux1_common,
    &descSetAux2_common,
    &descSetAux0,
    &descGetLimit,
    &descSetLimit,
    &descGetRank_common,
};

}  // namespace FPS_VARIANT
}  // namespace fps
