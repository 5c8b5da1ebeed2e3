// Transform descriptor of the wide variants (AVX2, AVX-512, APX).
//
// The wide variants describe a real transform in a DftDescriptor, carve every
// record they need from caller memory through bump arenas and commit the
// descriptor, which asks a registry of commit providers to build a plan and
// install the compute functions.  The same set-up run with arenas that only
// count answers the size query.
//
// The record layouts here are shared by the three variants; the operations are
// written once (generic/descriptor_layer.h, generic/real1d_routing.h) and
// compiled once per variant inside fps::avx2, fps::avx512 and fps::apx.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fps/fps.h"

namespace fps {

struct DftDescriptor;
struct DftComputeSlots;
struct Pow2RealPlan;
struct AnyLenRealPlan;

// ---- constants ----
constexpr std::uint32_t DESC_MAGIC = 0x00544644u;  // "DFT" and a zero byte
constexpr int DESC_STATE_COMMITTED = 30;
constexpr int DESC_STATE_UNCOMMITTED = 31;
constexpr int DESC_DOMAIN_REAL = 33;
constexpr int DESC_PRECISION_SINGLE = 35;
constexpr int DESC_SCALE_FORWARD = 4;
constexpr int DESC_SCALE_BACKWARD = 5;
constexpr int STORAGE_HALF_SPECTRUM = 54;
constexpr int STORAGE_PACKED = 55;
constexpr int STORAGE_PERM = 56;
constexpr int DESC_MODE_COUNTING = 1;
constexpr int DESC_MODE_ALLOCATING = 2;

constexpr int KIND_SPEC = 7;
constexpr int KIND_POW2_PLAN = 6;
constexpr int KIND_COMPUTE_SLOTS = 3;
constexpr int KIND_ANYLEN_PLAN = 15;

// Configuration words that create stores and nothing in this library reads;
// the real Init stores the init word again before it commits.
constexpr int DESC_CONFIG_WORDS[3] = {39, 42, 40};
constexpr int DESC_CONFIG_INIT_WORD = 43;
constexpr int DESC_CONFIG_WORDS_2[3] = {51, 48, 53};
constexpr int DESC_CONFIG_ONE = 1;
constexpr int DESC_CONFIG_ZERO = 0;

// Carve sizes of the records the layer places in caller memory.
constexpr int DESC_BYTES = 832;
constexpr int DESC_PERSISTENT_CONTEXT_BYTES = 192;
constexpr int DESC_COMPUTE_SLOTS_BYTES = 128;
constexpr int DESC_SPEC_HEAD_BYTES = 16;

// Engine codes: what descriptor operations and commit providers return.
// engineCodeToStatus maps them to library statuses at the public boundary.
enum : int {
    ENGINE_OK = 0,
    ENGINE_NO_MEMORY = 1,       // a record could not be carved; library status -9
    ENGINE_WRONG_KIND = 2,
    ENGINE_BAD_ARGUMENT = 3,    // bad selector, null or negative value; library status -8
    ENGINE_FAILURE = 4,
    ENGINE_NULL_ARGUMENT = 5,
    ENGINE_BAD_FORMAT = 6,      // storage format other than 54, 55, 56
    ENGINE_LIBRARY_ERROR = 7,   // any other library status; a provider asked to release a stranger
    ENGINE_PROVIDER_OK = 100,   // success codes reserved for providers
    ENGINE_PROVIDER_OK_1 = 101,
    ENGINE_PROVIDER_OK_2 = 102
};

// The one table from engine codes to library statuses.
int engineCodeToStatus(int code);

// ---- records ----

// Bump arena {cursor, base}.  With a null base it only counts: the cursor
// starts at 0 and ends as the number of bytes the same set-up would need.
struct DescArena {
    std::uintptr_t cursor;
    std::uintptr_t base;
};

struct DescCreateContext {
    DescArena* spec;
    DescArena* init;
    DescArena* work;
    int mode;  // DESC_MODE_COUNTING or DESC_MODE_ALLOCATING
};

// The context that a committed descriptor keeps, with its own arena copies.
struct DescPersistentContext {
    DescCreateContext context;
    DescArena specArena;
    DescArena initArena;
};
static_assert(sizeof(DescPersistentContext) <= DESC_PERSISTENT_CONTEXT_BYTES);

struct DescTriple {
    std::int64_t length;
    std::int64_t inputStride;
    std::int64_t outputStride;
};

struct DescDims {
    int count;
    DescTriple* triples;
};

struct DescCommitProvider {
    int (*commit)(const DescCommitProvider* provider, DftDescriptor* desc);
    int (*release)(const DescCommitProvider* provider, DftDescriptor* desc);
};

// Compute operation: (descriptor, source, destination, storage-format word,
// an ignored argument, work buffer) -> engine code.
using DescComputeOp = int (*)(DftDescriptor*, const float*, float*, const std::int64_t*, void*,
                              unsigned char*);
using DescDescriptorOp = void (*)(DftDescriptor*);

// Service slots: create fills the default query once; the limit accessors
// consult the limit cap (committed) and the unit-limit switch (uncommitted).
using DescServiceOp = std::int64_t (*)(std::int64_t);
constexpr int DESC_SERVICE_SLOTS = 16;
constexpr int DESC_SERVICE_LIMIT_CAP = 2;
constexpr int DESC_SERVICE_DEFAULT_QUERY = 5;
constexpr int DESC_SERVICE_UNIT_LIMIT = 12;
struct DescServiceTable {
    DescServiceOp slot[DESC_SERVICE_SLOTS];
};

// The 21 accessor slots, in slot order; each takes the descriptor first and
// returns an engine code.
struct DescAccessorTable {
    int (*commit)(DftDescriptor*);                                   // 0
    int (*commitAgain)(DftDescriptor*);                              // 1
    int (*getInputStrides)(DftDescriptor*, std::int64_t* out);       // 2
    int (*getOutputStrides)(DftDescriptor*, std::int64_t* out);      // 3
    int (*setInputStrides)(DftDescriptor*, const std::int64_t* in);  // 4
    int (*setOutputStrides)(DftDescriptor*, const std::int64_t* in); // 5
    int (*getLengths)(DftDescriptor*, std::int64_t* out);            // 6
    int (*getName)(DftDescriptor*, char* out, int count);            // 7
    int (*setName)(DftDescriptor*, const char* in, int count, char pad);  // 8
    int (*getScale)(DftDescriptor*, double* out, int selector);      // 9
    int (*setScale)(DftDescriptor*, double value, int selector);     // 10
    int (*unsupported)(DftDescriptor*);                              // 11
    int (*getAux1)(DftDescriptor*, std::int64_t* out);               // 12
    int (*getAux2)(DftDescriptor*, std::int64_t* out);               // 13
    int (*getAux0)(DftDescriptor*, std::int64_t* out);               // 14
    int (*setAux1)(DftDescriptor*, std::int64_t value);              // 15
    int (*setAux2)(DftDescriptor*, std::int64_t value);              // 16
    int (*setAux0)(DftDescriptor*, std::int64_t value);              // 17
    int (*getLimit)(DftDescriptor*, std::int64_t* out);              // 18
    int (*setLimit)(DftDescriptor*, std::int64_t value);             // 19
    int (*getRank)(DftDescriptor*, std::int64_t* out);               // 20
};
static_assert(sizeof(DescAccessorTable) == 21 * sizeof(void*));

// The transform descriptor (832 bytes, fields in this order).
struct DftDescriptor {
    DescComputeOp computeFwd;
    DescComputeOp computeBwd;
    const DescCommitProvider* provider;
    DftComputeSlots* computeSlots;
    DescCreateContext* context;
    const DescCommitProvider* const* commitRegistry;
    std::uint8_t flags;
    std::uint32_t magic;
    int state;
    DescDims accessorDims;
    std::int64_t* aux;  // three words
    int rank;
    int dimCountCopy;
    DescDims dims;
    DescDims batch;
    DescDescriptorOp releaseOp;
    DescDescriptorOp destroyOp;
    const DescAccessorTable* accessors;
    DescServiceTable* services;
    char name[10];
    int domain;
    int precision;
    std::int64_t batchCount;
    int config[3];       // DESC_CONFIG_WORDS
    int configInitWord;  // DESC_CONFIG_INIT_WORD
    int storageFormat;
    std::int64_t firstInputStride;
    std::int64_t firstOutputStride;
    int config2[3];  // DESC_CONFIG_WORDS_2
    std::int64_t firstLength;
    double scaleCopies[2];
    float floatScales[2];
    double forwardScale;
    double backwardScale;
    std::int64_t inputOffset;
    std::int64_t outputOffset;
    std::int64_t batchInputStride;
    std::int64_t batchOutputStride;
    DftDescriptor* child;
    int hint;
    std::int64_t releaseOwned[2];
    int configOne;   // DESC_CONFIG_ONE
    int limitWord;
    int limitSetting;
    int configZero;  // DESC_CONFIG_ZERO
    int releaseOwnedInt;
    std::int64_t extraReleaseFlag;
    DescDescriptorOp extraReleaseCallback;
};
static_assert(sizeof(DftDescriptor) <= DESC_BYTES);

// One compute entry of a plan: (source, destination, plan, work) -> status.
using Pow2ComputeFn = int (*)(const float*, float*, const Pow2RealPlan*, unsigned char*);
using AnyLenComputeFn = int (*)(const float*, float*, const AnyLenRealPlan*, unsigned char*);

// The six entries of one plan family, in slot order.
template <class Fn>
struct ComputeEntries {
    Fn fwdHalfSpectrum;
    Fn invHalfSpectrum;
    Fn fwdPacked;
    Fn invPacked;
    Fn fwdPerm;
    Fn invPerm;
};

// What a commit installs: the plan and the forward and inverse entries of the
// three spectrum layouts, either for a power-of-two length or for another one.
struct DftComputeSlots {
    int kind;  // KIND_COMPUTE_SLOTS once a commit succeeded
    const Pow2RealPlan* pow2Plan;
    const AnyLenRealPlan* anyLenPlan;
    ComputeEntries<Pow2ComputeFn> pow2;
    ComputeEntries<AnyLenComputeFn> anyLen;
};
static_assert(sizeof(DftComputeSlots) <= DESC_COMPUTE_SLOTS_BYTES);

// Head of a wide variant's specification, at its first 64-byte boundary.
struct WideSpecHead {
    int kind;  // KIND_SPEC
    int reserved;
    DftDescriptor* descriptor;
};
static_assert(sizeof(WideSpecHead) == DESC_SPEC_HEAD_BYTES);

// ---- operations shared by the three variants ----
void releaseDims_common(DescDims* dims);
int descUnsupported_common(DftDescriptor* desc);
int descGetAux1_common(DftDescriptor* desc, std::int64_t* out);
int descGetAux2_common(DftDescriptor* desc, std::int64_t* out);
int descGetAux0_common(DftDescriptor* desc, std::int64_t* out);
int descSetAux1_common(DftDescriptor* desc, std::int64_t value);
int descSetAux2_common(DftDescriptor* desc, std::int64_t value);
int descGetRank_common(DftDescriptor* desc, std::int64_t* out);

// ---- operations of each wide variant (fps::avx2, fps::avx512, fps::apx) ----
#define FPS_DECLARE_DESCRIPTOR_LAYER(v)                                                        \
    namespace v {                                                                              \
    extern const DescAccessorTable descAccessorTable;                                          \
    extern DescServiceTable descServiceTable;                                                  \
    extern const DescCommitProvider real1DProvider;                                            \
    extern const DescCommitProvider* const descCommitRegistry[];                               \
    int descCreate(DftDescriptor** out, int precision, int domain, int rank,                   \
                   const std::int64_t* lengths, DescCreateContext* context);                   \
    int descCreateReal(DftDescriptor** out, std::int64_t length, DescCreateContext* context);  \
    void descRelease(DftDescriptor* desc);                                                     \
    void descDestroy(DftDescriptor* desc);                                                     \
    int descCommit(DftDescriptor* desc);                                                       \
    int arenaAllocDims(DescDims* dims, int count, DescCreateContext* context);                 \
    int toEngineStatus(int status);                                                            \
    std::int64_t serviceQueryDefault(std::int64_t what);                                       \
    int commitReal1D(const DescCommitProvider* provider, DftDescriptor* desc);                 \
    int freeReal1D(const DescCommitProvider* provider, DftDescriptor* desc);                   \
    int descComputeFwd(DftDescriptor* desc, const float* src, float* dst,                      \
                       const std::int64_t* format, void* ignored, unsigned char* work);        \
    int descComputeBwd(DftDescriptor* desc, const float* src, float* dst,                      \
                       const std::int64_t* format, void* ignored, unsigned char* work);        \
    int scaleFlagFromScales(const DftDescriptor* desc, int* flag);                             \
    int descGetSize(const std::int64_t* length, int hint, double forwardScale,                 \
                    double backwardScale, std::int64_t* specBytes, std::int64_t* initBytes,    \
                    std::int64_t* workBytes);                                                  \
    int descSetupReal1D(const std::int64_t* length, int hint, unsigned char* descMemory,       \
                        unsigned char* initBuffer);                                            \
    }

FPS_DECLARE_DESCRIPTOR_LAYER(avx2)
FPS_DECLARE_DESCRIPTOR_LAYER(avx512)
FPS_DECLARE_DESCRIPTOR_LAYER(apx)


}  // namespace fps
