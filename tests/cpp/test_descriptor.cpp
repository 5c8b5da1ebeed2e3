// The transform descriptor of the wide variants: create, commit through the
// provider registry, release, destroy, the accessor slots and the engine-code
// tables, for each of the three variant builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "wide_variants.h"

namespace {

using namespace fps;
using widetest::WideVariant;

// Runs each test once per variant build, with the functions and tables of that build taken from
// the parameter. The fixture owns the memory and the context, because a created descriptor lives
// in mem and keeps a pointer to ctx.
class Descriptor : public ::testing::TestWithParam<WideVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }

    // Creates a real descriptor of `length` in `mem` (allocating mode).
    DftDescriptor* create(unsigned char* mem, std::int64_t length) {
        // The arena cursor is an address in allocating mode, so it starts at mem and the
        // descriptor is carved from there. A second create() in the same test reuses the memory
        // and replaces the earlier descriptor.
        const auto base = reinterpret_cast<std::uintptr_t>(mem);
        specArena = {base, base};
        ctx = {&specArena, &initArena, &workArena, DESC_MODE_ALLOCATING};
        DftDescriptor* d = nullptr;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(GetParam().createReal(&d, length, &ctx), ENGINE_OK);
        return d;
    }

    DescArena specArena{}, initArena{}, workArena{};
    DescCreateContext ctx{};
    // 64-byte alignment lets the first piece start exactly at mem. A descriptor takes 960 bytes in
    // all, well within the array.
    alignas(64) unsigned char mem[2048];
};

TEST_P(Descriptor, CreateCarvesAndFillsTheDescriptor) {
    const WideVariant& v = GetParam();
    // A pattern other than zero, so that a field create forgets to clear does not pass for an
    // empty one.
    std::memset(mem, 0xCD, sizeof mem);
    DftDescriptor* d = create(mem, 1024);
    ASSERT_EQ(reinterpret_cast<unsigned char*>(d), mem);
    // Three pieces in order: the descriptor at offset 0, the length triple at 832 and the batch
    // triple at 896, which leaves the cursor at 960.
    EXPECT_EQ(specArena.cursor - reinterpret_cast<std::uintptr_t>(mem), 832u + 64u + 64u);

    EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);
    EXPECT_EQ(std::memcmp(&d->magic, "DFT\0", 4), 0);
    EXPECT_EQ(d->forwardScale, 1.0);
    EXPECT_EQ(d->backwardScale, 1.0);
    EXPECT_EQ(d->storageFormat, STORAGE_HALF_SPECTRUM);
    EXPECT_EQ(d->rank, 1);
    EXPECT_EQ(d->domain, DESC_DOMAIN_REAL);
    EXPECT_EQ(d->precision, DESC_PRECISION_SINGLE);
    ASSERT_EQ(d->dims.count, 1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(d->dims.triples), mem + 832);
    EXPECT_EQ(d->dims.triples[0].length, 1024);
    EXPECT_EQ(d->dims.triples[0].inputStride, 1);
    EXPECT_EQ(d->dims.triples[0].outputStride, 1);
    ASSERT_EQ(d->batch.count, 1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(d->batch.triples), mem + 896);
    // A single transform has batch length 1 and strides 0, as there is no second one to step to.
    EXPECT_EQ(d->batch.triples[0].length, 1);
    EXPECT_EQ(d->batch.triples[0].inputStride, 0);
    EXPECT_EQ(d->batch.triples[0].outputStride, 0);
    const int config[] = {39, 42, 40}, config2[] = {51, 48, 53};
    EXPECT_EQ(std::memcmp(d->config, config, sizeof config), 0);
    EXPECT_EQ(d->configInitWord, 43);
    EXPECT_EQ(std::memcmp(d->config2, config2, sizeof config2), 0);
    EXPECT_EQ(d->configOne, 1);
    EXPECT_EQ(d->releaseOp, v.installedRelease);
    EXPECT_EQ(d->destroyOp, v.destroy);
    EXPECT_EQ(d->accessors, v.accessors);
    EXPECT_EQ(d->services, v.services);
    EXPECT_EQ(d->commitRegistry, v.registry);
    EXPECT_EQ(d->context, &ctx);
    // Everything else was cleared, whatever the memory held.
    EXPECT_EQ(d->computeFwd, nullptr);
    EXPECT_EQ(d->computeSlots, nullptr);
    EXPECT_EQ(d->provider, nullptr);
    EXPECT_EQ(d->flags, 0);
    EXPECT_EQ(d->accessorDims.count, 0);

    // The registry lists the one real 1-D provider; service slot 5 is filled.
    ASSERT_NE(v.registry[0], nullptr);
    EXPECT_EQ(v.registry[1], nullptr);
    ASSERT_NE(v.services->slot[5], nullptr);
    EXPECT_EQ(v.services->slot[5](1), 0x8000);
    EXPECT_EQ(v.services->slot[5](2), 1);
    EXPECT_EQ(v.services->slot[2], nullptr);
    EXPECT_EQ(v.services->slot[12], nullptr);
}

TEST_P(Descriptor, CountingCreateUsesTheScratchDescriptorAndOnlyCounts) {
    // All cursors start at 0, so after the call each one is simply the number of bytes needed: the
    // same 960 as in allocating mode.
    DescArena spec{0, 0}, init{0, 0}, work{0, 0};
    DescCreateContext counting{&spec, &init, &work, DESC_MODE_COUNTING};
    DftDescriptor scratch{};
    DescTriple dim{}, batch{};
    // Counting mode carves nothing, so the caller must supply the triples. Create writes the
    // length and the batch into them and has to leave the pointers alone.
    scratch.dims.triples = &dim;
    scratch.batch.triples = &batch;
    DftDescriptor* d = &scratch;
    ASSERT_EQ(GetParam().createReal(&d, 4096, &counting), ENGINE_OK);
    EXPECT_EQ(d, &scratch);
    EXPECT_EQ(spec.cursor, 832u + 64u + 64u);
    EXPECT_EQ(init.cursor, 0u);
    EXPECT_EQ(dim.length, 4096);
    EXPECT_EQ(batch.length, 1);
    EXPECT_EQ(scratch.dims.triples, &dim);
}

TEST_P(Descriptor, CreateWithoutMemoryFailsWithoutWriting) {
    DescArena spec{0, 0}, init{0, 0}, work{0, 0};
    // The same zero arenas as in the counting test, but in allocating mode, where a zero base
    // means that there is no memory to carve from.
    DescCreateContext noMemory{&spec, &init, &work, DESC_MODE_ALLOCATING};
    DftDescriptor* d = nullptr;
    EXPECT_EQ(GetParam().createReal(&d, 64, &noMemory), ENGINE_NO_MEMORY);
    EXPECT_EQ(d, nullptr);
}

// Test providers that count their calls.
int providerCalls[4];
int providerReleases;
// Marks the descriptor committed itself; the commit test reads that state afterwards. Each
// provider has its own element of providerCalls.
int commitOk(const DescCommitProvider*, DftDescriptor* d) { ++providerCalls[0]; d->state = DESC_STATE_COMMITTED; return 0; }
// The codes 7 and 3 differ so that the tests can tell which provider's failure is reported.
int commitFail7(const DescCommitProvider*, DftDescriptor*) { ++providerCalls[1]; return 7; }
int commitFail3(const DescCommitProvider*, DftDescriptor*) { ++providerCalls[2]; return 3; }
int commit100(const DescCommitProvider*, DftDescriptor*) { ++providerCalls[3]; return 100; }
int countRelease(const DescCommitProvider*, DftDescriptor*) { ++providerReleases; return 0; }
// Only ok has a release function, which ReleaseUndoesTheCommitButKeepsTheSlots uses to count
// provider releases.
const DescCommitProvider ok{commitOk, countRelease}, fail7{commitFail7, nullptr},
    fail3{commitFail3, nullptr}, answers100{commit100, nullptr};

TEST_P(Descriptor, CommitWalksTheRegistryUntilAProviderSucceeds) {
    struct Case {
        std::vector<const DescCommitProvider*> providers;
        bool nullRegistry;
        int code;
        int calls[4];
    };
    // The walk stops at the first success. If all fail, the code of the last one is returned: 7
    // then 3 gives 3, and 3 then 7 gives 7. An answer of 100 from the sole provider comes back as
    // a bad argument.
    const Case cases[] = {
        {{}, false, ENGINE_LIBRARY_ERROR, {0, 0, 0, 0}},  // nothing committed is a failure
        {{}, true, ENGINE_LIBRARY_ERROR, {0, 0, 0, 0}},
        {{&answers100}, false, ENGINE_BAD_ARGUMENT, {0, 0, 0, 1}},
        {{&fail7, &ok}, false, ENGINE_OK, {1, 1, 0, 0}},
        {{&ok, &fail7}, false, ENGINE_OK, {1, 0, 0, 0}},
        {{&fail3, &fail7}, false, 7, {0, 1, 1, 0}},
        {{&fail7, &fail3}, false, 3, {0, 1, 1, 0}},
    };
    for (const Case& k : cases) {
        DftDescriptor* d = create(mem, 256);
        // Two different scales, so that swapped working copies would be noticed.
        d->forwardScale = 0.25;
        d->backwardScale = 2.0;
        std::vector<const DescCommitProvider*> registry = k.providers;
        // The registry has no count; a null entry ends it, and an empty list is just that entry.
        registry.push_back(nullptr);
        d->commitRegistry = k.nullRegistry ? nullptr : registry.data();
        std::memset(providerCalls, 0, sizeof providerCalls);
        EXPECT_EQ(d->accessors->commit(d), k.code);
        EXPECT_EQ(std::memcmp(providerCalls, k.calls, sizeof providerCalls), 0) << k.providers.size();
        EXPECT_EQ(d->state, k.code == ENGINE_OK ? DESC_STATE_COMMITTED : DESC_STATE_UNCOMMITTED);
        // The working copies are taken before the providers run.
        EXPECT_EQ(d->firstLength, 256);
        EXPECT_EQ(d->firstInputStride, 1);
        EXPECT_EQ(d->batchCount, 1);
        EXPECT_EQ(d->dimCountCopy, 1);
        EXPECT_EQ(d->scaleCopies[0], 0.25);
        EXPECT_EQ(d->floatScales[1], 2.0f);
        EXPECT_EQ(d->limitWord, 1);
    }
    // Both table slots hold the same function, so the cases above cover commitAgain as well.
    EXPECT_EQ(GetParam().accessors->commitAgain, GetParam().accessors->commit);
}

int childDestroyed;
void countDestroy(DftDescriptor*) { ++childDestroyed; }
int callbackCalls;
void countCallback(DftDescriptor*) { ++callbackCalls; }

TEST_P(Descriptor, ReleaseUndoesTheCommitButKeepsTheSlots) {
    // The descriptor is put by hand into a committed state with each releasable field set. The
    // counters then show whether release called the provider, the child and the callback exactly
    // once.
    DftDescriptor* d = create(mem, 64);
    // The child lives on the stack and its destroy function only counts, so the test can release
    // it without giving up memory.
    DftDescriptor child{};
    child.destroyOp = countDestroy;
    DftComputeSlots slots{};
    d->computeFwd = GetParam().computeFwd;
    d->computeBwd = GetParam().computeBwd;
    d->computeSlots = &slots;
    d->state = DESC_STATE_COMMITTED;
    d->flags = 0xFF;
    d->provider = &ok;
    d->child = &child;
    d->extraReleaseFlag = 1;
    d->extraReleaseCallback = countCallback;
    d->releaseOwned[0] = d->releaseOwned[1] = 5;
    d->releaseOwnedInt = 5;
    providerReleases = childDestroyed = callbackCalls = 0;

    d->releaseOp(d);
    EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);
    EXPECT_EQ(d->computeFwd, nullptr);
    EXPECT_EQ(d->computeBwd, nullptr);
    // Release itself leaves the compute slots in place. Clearing them is up to the provider, and
    // countRelease does not do it; the library's own provider does, as the next test shows.
    EXPECT_EQ(d->computeSlots, &slots);
    // Only bit 0 is cleared; the other flag bits survive a release.
    EXPECT_EQ(d->flags, 0xFE);
    EXPECT_EQ(d->provider, nullptr);
    EXPECT_EQ(d->child, nullptr);
    EXPECT_EQ(d->extraReleaseCallback, nullptr);
    EXPECT_EQ(d->extraReleaseFlag, 0);
    EXPECT_EQ(d->releaseOwned[0] | d->releaseOwned[1] | d->releaseOwnedInt, 0);
    EXPECT_EQ(providerReleases, 1);
    EXPECT_EQ(childDestroyed, 1);
    EXPECT_EQ(callbackCalls, 1);

    // Destroy releases again (nothing left to call) and forgets the triples.
    d->destroyOp(d);
    EXPECT_EQ(d->dims.triples, nullptr);
    EXPECT_EQ(d->batch.triples, nullptr);
    EXPECT_EQ(providerReleases, 1);
    // A null descriptor is accepted. Reading destroyOp from d is still possible because destroy
    // does not free the descriptor, which lives in mem.
    d->destroyOp(nullptr);
}

TEST_P(Descriptor, ProviderReleaseRefusesAStranger) {
    DftDescriptor* d = create(mem, 64);
    // The library's own provider, which releases a descriptor only if the descriptor names it as
    // its provider.
    const DescCommitProvider* own = GetParam().registry[0];
    DftComputeSlots slots{};
    d->computeSlots = &slots;
    d->computeFwd = GetParam().computeFwd;
    d->state = DESC_STATE_COMMITTED;
    EXPECT_EQ(own->release(own, d), ENGINE_LIBRARY_ERROR);  // provider field not set
    // The refused call has changed nothing, so the same descriptor can be used for the accepted
    // one.
    EXPECT_EQ(d->computeSlots, &slots);
    d->provider = own;
    EXPECT_EQ(own->release(own, d), ENGINE_OK);
    EXPECT_EQ(d->computeSlots, nullptr);
    EXPECT_EQ(d->computeFwd, nullptr);
    EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);
}

TEST_P(Descriptor, ScaleAccessors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int selector;
        double stored, value;
        int code;
        bool releases;
    };
    // Setting a scale releases the commit only if the new value compares unequal to the stored
    // one: 1.0 over 1.0 keeps it, 0.5 over 1.0 drops it. NaN is unequal to itself, so storing NaN
    // over NaN releases too. Selectors 6 and 3 answer code 3 and leave the commit alone.
    const Case cases[] = {
        {DESC_SCALE_FORWARD, 1.0, 1.0, 0, false}, {DESC_SCALE_FORWARD, 1.0, 0.5, 0, true},
        {DESC_SCALE_BACKWARD, 0.5, 0.5, 0, false}, {DESC_SCALE_BACKWARD, 0.5, 2.0, 0, true},
        {DESC_SCALE_FORWARD, nan, nan, 0, true},   {DESC_SCALE_BACKWARD, 1.0, nan, 0, true},
        {6, 1.0, 0.5, 3, false},                   {3, 1.0, 0.5, 3, false},
    };
    for (const Case& k : cases) {
        DftDescriptor* d = create(mem, 64);
        (k.selector == DESC_SCALE_BACKWARD ? d->backwardScale : d->forwardScale) = k.stored;
        d->state = DESC_STATE_COMMITTED;
        d->computeFwd = GetParam().computeFwd;
        EXPECT_EQ(d->accessors->setScale(d, k.value, k.selector), k.code);
        EXPECT_EQ(d->state, k.releases ? DESC_STATE_UNCOMMITTED : DESC_STATE_COMMITTED);
        EXPECT_EQ(d->computeFwd == nullptr, k.releases);
        // A marker that shows whether getScale wrote its output.
        double out = -7.0;
        EXPECT_EQ(d->accessors->getScale(d, &out, k.selector), k.code);
        if (k.code == 0) {
            EXPECT_TRUE(out == k.value || (std::isnan(out) && std::isnan(k.value)));
        } else {
            EXPECT_EQ(out, -7.0);  // a bad selector changes nothing
        }
    }
}

TEST_P(Descriptor, NameAccessors) {
    struct Case {
        int count;
        const char* expected;  // the 10 name characters afterwards
    };
    // The field holds 10 characters without a terminator. Shorter names are filled up with the pad
    // character, 12 characters are cut to 10, and a count of 0 gives nothing but padding.
    const Case cases[] = {{3, "abc#######"}, {12, "abcdefghij"}, {10, "abcdefghij"}, {0, "##########"}};
    for (const Case& k : cases) {
        DftDescriptor* d = create(mem, 64);
        EXPECT_EQ(d->accessors->setName(d, "abcdefghijkl", k.count, '#'), 0);
        EXPECT_EQ(std::memcmp(d->name, k.expected, 10), 0) << k.count;
        char out[12];
        // The dots show how far getName writes: asked for 4 characters, it must leave the fifth
        // alone.
        std::memset(out, '.', sizeof out);
        EXPECT_EQ(d->accessors->getName(d, out, 4), 0);
        EXPECT_EQ(std::memcmp(out, k.expected, 4), 0);
        EXPECT_EQ(out[4], '.');
    }
}

TEST_P(Descriptor, StrideLengthRankAuxAndLimitAccessors) {
    DftDescriptor* d = create(mem, 64);
    const DescAccessorTable& a = *d->accessors;

    // The accessor dimensions are empty: only the offsets are reported.
    std::int64_t out[3] = {-1, -1, -1};
    // The first element of a stride array is the offset. The input call reads 5, and the output
    // call, starting one element later, reads 9.
    const std::int64_t in[] = {5, 9};
    d->state = DESC_STATE_COMMITTED;
    EXPECT_EQ(a.setInputStrides(d, in), 0);
    EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);  // setting strides releases first
    EXPECT_EQ(a.setOutputStrides(d, in + 1), 0);
    EXPECT_EQ(a.getInputStrides(d, out), 0);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(a.getOutputStrides(d, out), 0);
    EXPECT_EQ(out[0], 9);
    // With no accessor dimensions there are no lengths to write, so the marker -1 must remain.
    EXPECT_EQ(a.getLengths(d, out + 2), 0);
    EXPECT_EQ(out[2], -1);
    // The rank reported here is the count of the accessor dimensions, 0, and not the descriptor's
    // own rank field, which create set to 1.
    EXPECT_EQ(a.getRank(d, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(a.unsupported(d), 0);

    // Without an auxiliary record the auxiliary slots refuse instead of crashing.
    EXPECT_EQ(a.getAux0(d, out), ENGINE_BAD_ARGUMENT);
    EXPECT_EQ(a.setAux1(d, 4), ENGINE_BAD_ARGUMENT);
    // Three words, one for each auxiliary slot. The different values 11, 22 and 33 would expose
    // slots that share a word.
    std::int64_t aux[3] = {0, 0, 0};
    d->aux = aux;
    EXPECT_EQ(a.setAux0(d, 0), ENGINE_BAD_ARGUMENT);  // a null value
    EXPECT_EQ(a.setAux0(d, 11), 0);
    EXPECT_EQ(a.setAux1(d, 22), 0);
    EXPECT_EQ(a.setAux2(d, 33), 0);
    for (auto [get, expected] : {std::pair{a.getAux0, 11}, {a.getAux1, 22}, {a.getAux2, 33}}) {
        EXPECT_EQ(get(d, out), 0);
        EXPECT_EQ(out[0], expected);
    }

    // Limits: with no service answering, the setting (uncommitted) or the
    // limit word (committed) is reported; a negative limit is refused.
    EXPECT_EQ(a.setLimit(d, -1), ENGINE_BAD_ARGUMENT);
    EXPECT_EQ(a.setLimit(d, 6), 0);
    EXPECT_EQ(a.getLimit(d, out), 0);
    EXPECT_EQ(out[0], 6);
    // The setting is still 6, so reading 1 after the state change proves that the limit word is
    // now the source.
    d->limitWord = 1;
    d->state = DESC_STATE_COMMITTED;
    EXPECT_EQ(a.getLimit(d, out), 0);
    EXPECT_EQ(out[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Wide, Descriptor, ::testing::ValuesIn(widetest::wideVariants()),
                         widetest::variantName);

// Needs no descriptor memory or context: these tests call pure mapping functions of each variant
// build.
class DescriptorTables : public ::testing::TestWithParam<WideVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }
};

TEST_P(DescriptorTables, LibraryStatusToEngineCode) {
    // The mapping loses detail: apart from 0, -9 and -8, the statuses tried here, including the
    // positive 19, become 7.
    const std::pair<int, int> cases[] = {{0, 0}, {-9, 1}, {-8, 3}, {-2, 7}, {-13, 7}, {-17, 7}, {-18, 7}, {19, 7}};
    for (auto [status, code] : cases) EXPECT_EQ(GetParam().toEngineStatus(status), code) << status;
}

TEST_P(DescriptorTables, ScalePatternsGiveTheFlag) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double f, b;
        int result, flag;
    };
    // The flags are 8 for both scales 1, 2 for forward 1 only, 1 for backward 1 only and 4 for
    // equal scales other than 1. Two different scales such as 0.25 and 0.5 match no pattern: the
    // result is 0 and the flag keeps its -1. Two NaNs fail in the same way, as they do not compare
    // equal.
    const Case cases[] = {{1.0, 1.0, 1, 8},  {1.0, 0.5, 1, 2},  {0.5, 1.0, 1, 1}, {0.5, 0.5, 1, 4},
                          {0.25, 0.5, 0, -1}, {nan, nan, 0, -1}, {nan, 1.0, 1, 1}, {1.0, nan, 1, 2}};
    for (const Case& k : cases) {
        DftDescriptor d{};
        d.forwardScale = k.f;
        d.backwardScale = k.b;
        int flag = -1;
        EXPECT_EQ(GetParam().scaleFlagFromScales(&d, &flag), k.result) << k.f << " " << k.b;
        EXPECT_EQ(flag, k.flag) << k.f << " " << k.b;
    }
}

INSTANTIATE_TEST_SUITE_P(Wide, DescriptorTables, ::testing::ValuesIn(widetest::wideVariants()),
                         widetest::variantName);

TEST(EngineCodes, MapToLibraryStatuses) {
    // Not the inverse of the table above: status -13 becomes code 7, and code 7 becomes -2. Codes
    // 100 to 102 count as success, while their neighbours 99 and 103 and the negative code fall to
    // -2.
    const std::pair<int, int> cases[] = {{0, 0},   {1, -8},   {2, -13},  {3, -8},  {4, -2},  {5, -8},
                                         {6, -2},  {7, -2},   {100, 0},  {101, 0}, {102, 0}, {103, -2},
                                         {99, -2}, {-1, -2}};
    for (auto [code, status] : cases) EXPECT_EQ(engineCodeToStatus(code), status) << code;
}

}  // namespace
