// The parts of the descriptor layer that one body serves for all three wide
// variants: the engine-code table and the accessor slots that do not depend
// on the instruction set.
#include "core/descriptor.h"

namespace fps {

int engineCodeToStatus(int code) {
    switch (code) {
        case ENGINE_OK:
        case ENGINE_PROVIDER_OK:
        case ENGINE_PROVIDER_OK_1:
        case ENGINE_PROVIDER_OK_2:
            return STATUS_OK;
        case ENGINE_NO_MEMORY:
        case ENGINE_BAD_ARGUMENT:
        case ENGINE_NULL_ARGUMENT:
            return STATUS_NULL_POINTER;
        case ENGINE_WRONG_KIND:
            return STATUS_WRONG_KIND;
        default:
            return STATUS_ENGINE_FAILURE;
    }
}

void releaseDims_common(DescDims* dims) {
    if (dims) dims->triples = nullptr;
}

int descUnsupported_common(DftDescriptor*) { return ENGINE_OK; }

// The auxiliary record is never filled by the descriptors built here; a
// descriptor without one answers "bad argument" instead of reading through null.
namespace {
int getAux(const DftDescriptor* desc, int word, std::int64_t* out) {
    if (!desc->aux || !out) return ENGINE_BAD_ARGUMENT;
    *out = desc->aux[word];
    return ENGINE_OK;
}
int setAux(DftDescriptor* desc, int word, std::int64_t value) {
    if (!desc->aux) return ENGINE_BAD_ARGUMENT;
    desc->aux[word] = value;
    return ENGINE_OK;
}
}  // namespace

int descGetAux1_common(DftDescriptor* desc, std::int64_t* out) { return getAux(desc, 1, out); }
int descGetAux2_common(DftDescriptor* desc, std::int64_t* out) { return getAux(desc, 2, out); }
int descGetAux0_common(DftDescriptor* desc, std::int64_t* out) { return getAux(desc, 0, out); }
int descSetAux1_common(DftDescriptor* desc, std::int64_t value) { return setAux(desc, 1, value); }
int descSetAux2_common(DftDescriptor* desc, std::int64_t value) { return setAux(desc, 2, value); }

int descGetRank_common(DftDescriptor* desc, std::int64_t* out) {
    *out = desc->accessorDims.count;
    return ENGINE_OK;
}

}  // namespace fps
