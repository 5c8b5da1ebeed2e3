// Tests of a wide variant's FFT bodies (size query, initialiser, transforms)
// written once over a WideVariant; a test file includes this header and
// instantiates the suite `WideFft` over the variants it carries.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/pow2_plan.h"
#include "guarded_block.h"
#include "ref_dft.h"
#include "rfft_reference.h"
#include "wide_variants.h"

namespace widetest {

using namespace fps;

constexpr int kFlags[] = {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE};

inline std::int64_t round64(std::int64_t n) { return (n + 63) & ~std::int64_t(63); }

// ---- transforms against the double-precision reference ----

constexpr double kEps = 5.9604645e-8;  // 2^-24
// Relative RMS error allowed at order m: single-precision level, growing at
// most linearly in log2 N.
inline double errorBound(int m) { return kEps * (1.0 + 0.25 * m); }

// The forward and inverse scale factors of a flag, as powers of 1/N.
struct FlagScaling {
    double fwd, inv;
};
inline FlagScaling scalingOf(int flag) {
    switch (flag) {
        case FLAG_SCALE_FWD: return {1.0, 0.0};
        case FLAG_SCALE_INV: return {0.0, 1.0};
        case FLAG_SCALE_SQRT: return {0.5, 0.5};
        default: return {0.0, 0.0};
    }
}

using rfftref::Reference;
using rfftref::reference;
using rfftref::largeFftTestsEnabled;

// The four functions of one variant's real FFT.
struct FftFunctions {
    GetSizeFn getSize;
    InitFn init;
    TransformFn fwd, inv;
};

// A specification built through `f` in blocks of exactly the reported sizes,
// each starting `misalign` bytes past a 64-byte boundary.
struct BuiltSpec {
    Sizes sizes;
    std::unique_ptr<GuardedBlock> spec, init, work;
    FFTSpec_R_32f* handle = nullptr;

    BuiltSpec(const FftFunctions& f, int order, int flag, std::size_t misalign) {
        EXPECT_EQ(f.getSize(order, flag, FPS_ALG_HINT_NONE, &sizes.spec, &sizes.init, &sizes.work), STATUS_OK);
        spec = std::make_unique<GuardedBlock>(sizes.spec, misalign);
        init = std::make_unique<GuardedBlock>(sizes.init, misalign);
        work = std::make_unique<GuardedBlock>(sizes.work, misalign);
        EXPECT_EQ(f.init(&handle, order, flag, FPS_ALG_HINT_NONE, spec->data(), init->data()), STATUS_OK);
    }
    bool guardsIntact() const {
        return spec->firstTouchedGuard() < 0 && init->firstTouchedGuard() < 0 && work->firstTouchedGuard() < 0;
    }
};

// Forward against the reference, and the round trip back to the signal, for
// one order and flag; the buffers stay inside their reported sizes.
inline void checkTransforms(const FftFunctions& f, int order, int flag) {
    SCOPED_TRACE(::testing::Message() << "order " << order << " flag " << flag);
    const Reference& ref = reference(order);
    const double n = std::ldexp(1.0, order);
    const FlagScaling sc = scalingOf(flag);
    BuiltSpec s(f, order, flag, std::size_t(order * 7) % 64);
    ASSERT_NE(s.handle, nullptr);
    std::vector<float> y(ref.x.size()), z(ref.x.size());
    ASSERT_EQ(f.fwd(ref.x.data(), y.data(), s.handle, s.work->data()), STATUS_OK);
    EXPECT_LE(refdft::relRms(y.data(), ref.spectrum(), std::pow(n, -sc.fwd)), errorBound(order));
    ASSERT_EQ(f.inv(y.data(), z.data(), s.handle, s.work->data()), STATUS_OK);
    EXPECT_LE(refdft::relRms(z.data(), ref.xd, std::pow(n, 1.0 - sc.fwd - sc.inv)), 2 * errorBound(order));
    EXPECT_TRUE(s.guardsIntact());
}

// Very large orders: spot bins against direct sums and the round trip.
inline void checkLargeOrder(const FftFunctions& f, int order) {
    SCOPED_TRACE(::testing::Message() << "order " << order);
    const std::size_t n = std::size_t(1) << order;
    std::vector<float> x(n), y(n);
    std::mt19937 rng(77 + order);
    refdft::UniformFloats u{-1.0f, 1.0f};
    for (float& v : x) v = u(rng);
    BuiltSpec s(f, order, FLAG_SCALE_INV, 0);
    ASSERT_NE(s.handle, nullptr);
    ASSERT_EQ(f.fwd(x.data(), y.data(), s.handle, s.work->data()), STATUS_OK);
    double num = 0, den = 0;
    for (std::int64_t k : {std::int64_t(1), std::int64_t(3), std::int64_t(n / 4), std::int64_t(n / 2 - 1),
                           std::int64_t(n / 3), std::int64_t(12345)}) {
        const refdft::cd X = refdft::realDftBin(x.data(), std::int64_t(n), k);
        const double dr = y[2 * k] - X.real(), di = y[2 * k + 1] - X.imag();
        num += dr * dr + di * di;
        den += std::norm(X);
    }
    EXPECT_LE(std::sqrt(num / den), 4 * errorBound(order));
    ASSERT_EQ(f.inv(y.data(), y.data(), s.handle, s.work->data()), STATUS_OK);
    const std::vector<double> xd(x.begin(), x.end());
    EXPECT_LE(refdft::relRms(y.data(), xd), 2 * errorBound(order));
}

class WideFft : public ::testing::TestWithParam<WideVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }

    int getSize(int order, int flag, Sizes* s) {
        return GetParam().getSize(order, flag, FPS_ALG_HINT_NONE, &s->spec, &s->init, &s->work);
    }
};

// Orders 0 to 10 follow the closed form whatever the flag; the plan's own
// needs fit inside it even when the specification memory is misaligned.
TEST_P(WideFft, SizeQueryClosedFormUpToOrder10) {
    const WideVariant& v = GetParam();
    struct Row {
        int order, spec, init, work;
    };
    const Row rows[] = {{0, 2057, 0, 0}, {5, 2336, 0, 0}, {6, 2624, 0, 384}, {10, 11264, 0, 4224}};
    for (const Row& r : rows) {
        Sizes s;
        ASSERT_EQ(getSize(r.order, FLAG_SCALE_INV, &s), STATUS_OK);
        EXPECT_EQ(s.spec, r.spec) << r.order;
        EXPECT_EQ(s.init, r.init) << r.order;
        EXPECT_EQ(s.work, r.work) << r.order;
    }
    for (int order = 0; order <= 10; ++order) {
        for (int flag : kFlags) {
            Sizes s;
            ASSERT_EQ(getSize(order, flag, &s), STATUS_OK);
            EXPECT_EQ(s.spec, (9 << order) + 2048);
            EXPECT_EQ(s.init, 0);
            EXPECT_EQ(s.work, order < 6 ? 0 : (4 << order) + 128);
            int ps = 0, pi = 0, pw = 0;
            ASSERT_EQ(v.pow2GetSize(order, flag, 0, &ps, &pi, &pw), STATUS_OK);
            EXPECT_LE(1344 + 63 + round64(ps), s.spec) << order;
            EXPECT_EQ(pi, 0);
            EXPECT_LE(pw, s.work) << order;
        }
    }
}

// From order 11 the counting set-up gives the records, the plan's sizes
// rounded to 64, 64 bytes for the head and re-alignment and 64 for any
// misalignment of the specification memory.
TEST_P(WideFft, SizeQueryCountsTheSetUpFromOrder11) {
    const WideVariant& v = GetParam();
    for (int order = 11; order <= v.highestPlanOrder; ++order) {
        for (int flag : kFlags) {
            Sizes s;
            ASSERT_EQ(getSize(order, flag, &s), STATUS_OK) << order;
            int ps = 0, pi = 0, pw = 0;
            ASSERT_EQ(v.pow2GetSize(order, flag, 0, &ps, &pi, &pw), STATUS_OK);
            EXPECT_EQ(s.spec, 1408 + round64(ps)) << order;
            EXPECT_EQ(s.init, round64(pi)) << order;
            EXPECT_EQ(s.work, round64(pw) + 64) << order;
        }
    }
}

TEST_P(WideFft, SizeQueryBoundaries) {
    const WideVariant& v = GetParam();
    const bool planRefuses28 = v.highestPlanOrder < 28;
    struct Case {
        int order, flag;
        bool nullPointers;
        int status;
    };
    const Case cases[] = {
        {27, 2, false, STATUS_OK},
        {28, 2, false, planRefuses28 ? STATUS_ENGINE_FAILURE : STATUS_OK},
        {29, 8, false, planRefuses28 ? STATUS_ENGINE_FAILURE : STATUS_OK},
        {30, 2, false, STATUS_BAD_ORDER},
        {30, 3, false, STATUS_BAD_ORDER},  // the order is refused before the flag
        {30, 2, true, STATUS_NULL_POINTER},
        {31, 2, true, STATUS_BAD_ORDER},
        {-1, 2, false, STATUS_BAD_ORDER},
        {12, 3, false, STATUS_BAD_FLAG},
        {12, 0, false, STATUS_BAD_FLAG},
    };
    for (const Case& k : cases) {
        Sizes s;
        const int status = k.nullPointers ? v.getSize(k.order, k.flag, FPS_ALG_HINT_NONE, nullptr, &s.init, &s.work)
                                          : getSize(k.order, k.flag, &s);
        EXPECT_EQ(status, k.status) << "order " << k.order << " flag " << k.flag;
        if (status == STATUS_ENGINE_FAILURE) {
            // Written before the failure was known.
            EXPECT_EQ(s.spec, 64);
            EXPECT_EQ(s.init, 0);
            EXPECT_EQ(s.work, 64);
        } else if (status != STATUS_OK) {
            EXPECT_EQ(s.spec, -7);
            EXPECT_EQ(s.work, -7);
        }
    }
}

// The initialiser's order limits, with a null initialisation buffer so that
// no large plan is built: orders the set-up accepts fail on the missing buffer
// (after the output was written), the others are refused before anything is.
TEST_P(WideFft, InitialiserBoundaries) {
    const WideVariant& v = GetParam();
    const bool planRefuses28 = v.highestPlanOrder < 28;
    struct Case {
        int order, flag, status;
        bool outputWritten;
    };
    const Case cases[] = {
        {27, 2, STATUS_NULL_POINTER, true},
        {28, 2, planRefuses28 ? STATUS_ENGINE_FAILURE : STATUS_NULL_POINTER, !planRefuses28},
        {29, 2, STATUS_BAD_ORDER, false},
        {30, 2, STATUS_BAD_ORDER, false},
        {31, 2, STATUS_BAD_ORDER, false},
        {-1, 2, STATUS_BAD_ORDER, false},
        {12, 3, STATUS_BAD_FLAG, false},
        {28, 3, STATUS_BAD_FLAG, false},
    };
    for (const Case& k : cases) {
        GuardedBlock spec(4096, 0);
        FFTSpec_R_32f* out = nullptr;
        EXPECT_EQ(v.init(&out, k.order, k.flag, FPS_ALG_HINT_NONE, spec.data(), nullptr), k.status)
            << "order " << k.order << " flag " << k.flag;
        EXPECT_EQ(out != nullptr, k.outputWritten) << k.order;
        EXPECT_EQ(spec.firstTouchedGuard(), -1);
        if (!k.outputWritten) {
            // Refused before anything was written.
            GuardedBlock untouched(4096, 0);
            EXPECT_EQ(std::memcmp(spec.data(), untouched.data(), 4096), 0) << k.order;
        }
    }
    FFTSpec_R_32f* out = nullptr;
    unsigned char mem[64];
    EXPECT_EQ(v.init(nullptr, 5, 2, FPS_ALG_HINT_NONE, mem, nullptr), STATUS_NULL_POINTER);
    EXPECT_EQ(v.init(&out, 5, 2, FPS_ALG_HINT_NONE, nullptr, nullptr), STATUS_NULL_POINTER);
}

// Where the plan refuses an order, the size query reports a 64-byte block;
// the initialiser must not write beyond it (a caller that ignores statuses
// allocates exactly that).
TEST_P(WideFft, RefusedOrderStaysInsideTheReportedBlock) {
    const WideVariant& v = GetParam();
    for (int order = v.highestPlanOrder + 1; order <= 29; ++order) {
        Sizes s;
        EXPECT_EQ(getSize(order, FLAG_SCALE_INV, &s), STATUS_ENGINE_FAILURE);
        for (std::size_t misalign : {0u, 1u, 63u}) {
            GuardedBlock spec(s.spec, misalign), init(s.init, misalign);
            FFTSpec_R_32f* out = nullptr;
            const int status = v.init(&out, order, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.data(), init.data());
            EXPECT_NE(status, STATUS_OK) << order;
            EXPECT_EQ(spec.firstTouchedGuard(), -1) << "order " << order << " misalign " << misalign;
        }
    }
}

// The initialiser stays inside blocks of exactly the reported sizes, whatever
// the alignment of the specification and initialisation memory.
TEST_P(WideFft, InitialiserStaysInsideTheReportedSizes) {
    const WideVariant& v = GetParam();
    for (int order = 0; order <= 16; ++order) {
        for (int flag : {FLAG_SCALE_INV, FLAG_SCALE_SQRT}) {
            Sizes s;
            ASSERT_EQ(getSize(order, flag, &s), STATUS_OK);
            for (std::size_t misalign = 0; misalign < 64; misalign += (order <= 12 ? 1 : 21)) {
                GuardedBlock spec(s.spec, misalign), init(s.init, 63 - misalign);
                FFTSpec_R_32f* out = nullptr;
                ASSERT_EQ(v.init(&out, order, flag, FPS_ALG_HINT_NONE, spec.data(), init.data()), STATUS_OK)
                    << order;
                EXPECT_EQ(spec.firstTouchedGuard(), -1) << "order " << order << " misalign " << misalign;
                EXPECT_EQ(init.firstTouchedGuard(), -1) << "order " << order << " misalign " << misalign;
            }
        }
    }
}

// What the initialiser leaves in the specification.
TEST_P(WideFft, SpecificationAfterInitAndRelease) {
    const WideVariant& v = GetParam();
    struct Case {
        int order, flag;
        double fwdScale, bwdScale;
        int planScaleFwd, planScaleInv;
    };
    const Case cases[] = {
        {0, FLAG_SCALE_FWD, 1.0, 1.0, 0, 0},  // 1/N is 1: committed as "no scaling"
        {5, FLAG_SCALE_FWD, 1.0 / 32, 1.0, 1, 0},
        {12, FLAG_SCALE_INV, 1.0, 1.0 / 4096, 0, 1},
        {8, FLAG_SCALE_SQRT, 1.0 / 16, 1.0 / 16, 1, 1},
        {11, FLAG_NO_SCALE, 1.0, 1.0, 0, 0},
    };
    for (const Case& k : cases) {
        Sizes s;
        ASSERT_EQ(getSize(k.order, k.flag, &s), STATUS_OK);
        GuardedBlock spec(s.spec, 5), init(s.init, 0);
        FFTSpec_R_32f* out = nullptr;
        ASSERT_EQ(v.init(&out, k.order, k.flag, FPS_ALG_HINT_FAST, spec.data(), init.data()), STATUS_OK);
        auto* start = reinterpret_cast<unsigned char*>(out);
        EXPECT_EQ(start, spec.data() + 59);  // the first 64-byte boundary
        const auto* head = reinterpret_cast<const WideSpecHead*>(start);
        EXPECT_EQ(head->kind, KIND_SPEC);
        DftDescriptor* d = head->descriptor;
        ASSERT_EQ(reinterpret_cast<unsigned char*>(d), start + 16);
        EXPECT_EQ(d->state, DESC_STATE_COMMITTED);
        EXPECT_EQ(std::memcmp(&d->magic, "DFT\0", 4), 0);
        EXPECT_EQ(d->storageFormat, STORAGE_HALF_SPECTRUM);
        EXPECT_EQ(d->rank, 1);
        EXPECT_EQ(d->dims.triples[0].length, std::int64_t(1) << k.order);
        EXPECT_EQ(d->firstLength, std::int64_t(1) << k.order);
        EXPECT_EQ(d->batchCount, 1);
        EXPECT_EQ(d->forwardScale, k.fwdScale);
        EXPECT_EQ(d->backwardScale, k.bwdScale);
        EXPECT_EQ(d->floatScales[0], float(k.fwdScale));
        EXPECT_EQ(d->hint, FPS_ALG_HINT_FAST);
        EXPECT_EQ(d->configInitWord, 43);
        EXPECT_EQ(d->computeFwd, v.computeFwd);
        EXPECT_EQ(d->computeBwd, v.computeBwd);
        ASSERT_NE(d->context, nullptr);
        EXPECT_EQ(d->context->mode, DESC_MODE_ALLOCATING);

        // Records follow each other: triples, persistent context, slots, plan.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(d->dims.triples), start + 848);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(d->batch.triples), start + 912);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(d->context), start + 976);
        const DftComputeSlots* slots = d->computeSlots;
        ASSERT_EQ(reinterpret_cast<const unsigned char*>(slots), start + 1168);
        // The persistent arena carved the slots; its cursor is the plan memory.
        EXPECT_EQ(d->context->spec->cursor, reinterpret_cast<std::uintptr_t>(slots) + 128);
        EXPECT_EQ(d->context->init->base, reinterpret_cast<std::uintptr_t>(init.data()));

        EXPECT_EQ(slots->kind, KIND_COMPUTE_SLOTS);
        EXPECT_EQ(std::memcmp(&slots->pow2, &v.pow2, sizeof v.pow2), 0);
        const ComputeEntries<AnyLenComputeFn> none{};
        EXPECT_EQ(std::memcmp(&slots->anyLen, &none, sizeof none), 0);
        EXPECT_EQ(slots->anyLenPlan, nullptr);
        const auto* plan = slots->pow2Plan;
        ASSERT_EQ(reinterpret_cast<const unsigned char*>(plan), start + 1344);
        EXPECT_EQ(plan->kind, KIND_POW2_PLAN);
        EXPECT_EQ(plan->order, k.order);
        EXPECT_EQ(plan->hint, 0);  // the descriptor's hint is not passed on
        EXPECT_EQ(plan->scaleFwd, k.planScaleFwd);
        EXPECT_EQ(plan->scaleInv, k.planScaleInv);
        EXPECT_EQ(plan->workBytes > 0, k.order > v.workFreeOrder) << k.order;

        d->releaseOp(d);
        EXPECT_EQ(d->state, DESC_STATE_UNCOMMITTED);
        EXPECT_EQ(d->computeFwd, nullptr);
        EXPECT_EQ(d->computeBwd, nullptr);
        EXPECT_EQ(d->computeSlots, slots);
        EXPECT_EQ(spec.firstTouchedGuard(), -1);
    }
}

// A commit that fails (order 11 and more without an initialisation buffer)
// leaves a specification that every transform refuses, even over memory that
// held garbage.
TEST_P(WideFft, TransformsRefuseAFailedCommit) {
    const WideVariant& v = GetParam();
    for (int order : {11, 14}) {
        Sizes s;
        ASSERT_EQ(getSize(order, FLAG_SCALE_INV, &s), STATUS_OK);
        GuardedBlock spec(s.spec, 0), work(s.work, 0);
        FFTSpec_R_32f* out = nullptr;
        EXPECT_EQ(v.init(&out, order, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.data(), nullptr),
                  STATUS_NULL_POINTER);
        ASSERT_NE(out, nullptr);  // written whatever the commit returned
        const auto* head = reinterpret_cast<const WideSpecHead*>(out);
        EXPECT_EQ(head->descriptor->state, DESC_STATE_UNCOMMITTED);
        EXPECT_NE(head->descriptor->computeSlots->kind, KIND_COMPUTE_SLOTS);
        std::vector<float> src(std::size_t(1) << order, 1.0f), dst(src.size(), -3.0f);
        EXPECT_EQ(v.fwd(src.data(), dst.data(), out, work.data()), STATUS_ENGINE_FAILURE);
        EXPECT_EQ(v.inv(src.data(), dst.data(), out, work.data()), STATUS_ENGINE_FAILURE);
        EXPECT_EQ(dst[0], -3.0f);
    }
}

TEST_P(WideFft, TransformArgumentChecks) {
    const WideVariant& v = GetParam();
    Sizes s;
    ASSERT_EQ(getSize(9, FLAG_SCALE_INV, &s), STATUS_OK);
    GuardedBlock spec(s.spec, 0);
    FFTSpec_R_32f* out = nullptr;
    ASSERT_EQ(v.init(&out, 9, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, spec.data(), nullptr), STATUS_OK);
    std::vector<float> buf(512, 1.0f);
    alignas(64) unsigned char wrongKind[64] = {6};
    const auto* wk = reinterpret_cast<const FFTSpec_R_32f*>(wrongKind);
    struct Case {
        const float* src;
        float* dst;
        const FFTSpec_R_32f* spec;
        bool work;
        int status;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, STATUS_NULL_POINTER},
        {nullptr, buf.data(), wk, true, STATUS_WRONG_KIND},
        {nullptr, buf.data(), out, true, STATUS_NULL_POINTER},
        {buf.data(), nullptr, out, true, STATUS_NULL_POINTER},
        // Order 9 needs a work buffer; the plan's entry reports its absence.
        {buf.data(), buf.data(), out, false, STATUS_NULL_POINTER},
    };
    std::vector<unsigned char> work(s.work);
    for (const Case& k : cases) {
        unsigned char* w = k.work ? work.data() : nullptr;
        EXPECT_EQ(v.fwd(k.src, k.dst, k.spec, w), k.status);
        EXPECT_EQ(v.inv(k.src, k.dst, k.spec, w), k.status);
    }
    // Without a recorded work size the plan's entry reports a missing work area.
    auto* plan = const_cast<Pow2RealPlan*>(
        reinterpret_cast<const WideSpecHead*>(out)->descriptor->computeSlots->pow2Plan);
    plan->workBytes = 0;
    EXPECT_EQ(v.fwd(buf.data(), buf.data(), out, work.data()),
              9 > v.workFreeOrder ? STATUS_NO_WORK_AREA : STATUS_OK);
}

// Up to the plan's work-free order the transforms need no work buffer, and
// give the same result as with one.
TEST_P(WideFft, WorkFreeOrdersRunWithoutAWorkBuffer) {
    const WideVariant& v = GetParam();
    const FftFunctions f{v.getSize, v.init, v.fwd, v.inv};
    for (int order = 0; order <= v.workFreeOrder; ++order) {
        SCOPED_TRACE(order);
        BuiltSpec s(f, order, FLAG_SCALE_INV, 0);
        const Reference& ref = reference(order);
        std::vector<float> withWork(ref.x.size()), without(ref.x.size());
        std::vector<unsigned char> work(4096);
        ASSERT_EQ(v.fwd(ref.x.data(), withWork.data(), s.handle, work.data()), STATUS_OK);
        ASSERT_EQ(v.fwd(ref.x.data(), without.data(), s.handle, nullptr), STATUS_OK);
        EXPECT_EQ(withWork, without);
        ASSERT_EQ(v.inv(withWork.data(), without.data(), s.handle, nullptr), STATUS_OK);
        EXPECT_LE(refdft::relRms(without.data(), ref.xd), 2 * errorBound(order));
    }
}

// The variant's bodies called directly, every order up to 22 (23 to the
// plan's limit with LURVANTO_LARGE_FFT_TESTS=1) and every flag.
TEST_P(WideFft, TransformsAgainstTheReference) {
    const WideVariant& v = GetParam();
    const FftFunctions f{v.getSize, v.init, v.fwd, v.inv};
    for (int order = 0; order <= 22; ++order)
        for (int flag : kFlags) checkTransforms(f, order, flag);
    if (!largeFftTestsEnabled()) return;
    for (int order = 23; order <= v.highestPlanOrder && order <= 27; ++order) checkLargeOrder(f, order);
}

// With the compute slots' kind cleared the transforms go through the
// descriptor's compute operation, with the same results; that operation also
// serves the Packed and HalfSpectrum layouts and refuses other formats.
TEST_P(WideFft, DescriptorComputeOperation) {
    const WideVariant& v = GetParam();
    const FftFunctions f{v.getSize, v.init, v.fwd, v.inv};
    for (int order = 0; order <= 20; ++order) {
        for (int flag : kFlags) {
            SCOPED_TRACE(::testing::Message() << "order " << order << " flag " << flag);
            const Reference& ref = reference(order);
            const std::size_t n = ref.x.size();
            BuiltSpec s(f, order, flag, 0);
            ASSERT_NE(s.handle, nullptr);
            unsigned char* work = s.work->data();
            std::vector<float> fast(n), fastInv(n), viaOp(n + 2), viaOpInv(n);
            ASSERT_EQ(v.fwd(ref.x.data(), fast.data(), s.handle, work), STATUS_OK);
            ASSERT_EQ(v.inv(fast.data(), fastInv.data(), s.handle, work), STATUS_OK);

            DftDescriptor* d = reinterpret_cast<const WideSpecHead*>(s.handle)->descriptor;
            DftComputeSlots* slots = d->computeSlots;
            slots->kind = 0;
            ASSERT_EQ(v.fwd(ref.x.data(), viaOp.data(), s.handle, work), STATUS_OK);
            EXPECT_EQ(std::memcmp(viaOp.data(), fast.data(), n * sizeof(float)), 0);
            ASSERT_EQ(v.inv(fast.data(), viaOpInv.data(), s.handle, work), STATUS_OK);
            EXPECT_EQ(std::memcmp(viaOpInv.data(), fastInv.data(), n * sizeof(float)), 0);

            // Packed: X0, the pairs, X(N/2) last; HalfSpectrum: bins 0..N/2.
            const std::int64_t packed = STORAGE_PACKED, half = STORAGE_HALF_SPECTRUM, bad = 57;
            std::vector<float> want(n), back(n);
            want[0] = fast[0];
            for (std::size_t i = 2; i < n; ++i) want[i - 1] = fast[i];
            if (n > 1) want[n - 1] = fast[1];
            ASSERT_EQ(d->computeFwd(d, ref.x.data(), viaOp.data(), &packed, nullptr, work), ENGINE_OK);
            EXPECT_EQ(std::memcmp(viaOp.data(), want.data(), n * sizeof(float)), 0);
            ASSERT_EQ(d->computeBwd(d, viaOp.data(), back.data(), &packed, nullptr, work), ENGINE_OK);
            EXPECT_EQ(back, fastInv);

            std::vector<float> wantHalf(n + 2, 0.0f);
            wantHalf[0] = fast[0];
            if (n > 1) {
                for (std::size_t i = 2; i < n; ++i) wantHalf[i] = fast[i];
                wantHalf[n] = fast[1];
            }
            ASSERT_EQ(d->computeFwd(d, ref.x.data(), viaOp.data(), &half, nullptr, work), ENGINE_OK);
            EXPECT_EQ(std::memcmp(viaOp.data(), wantHalf.data(), (n > 1 ? n + 2 : 2) * sizeof(float)), 0);
            ASSERT_EQ(d->computeBwd(d, viaOp.data(), back.data(), &half, nullptr, work), ENGINE_OK);
            EXPECT_EQ(back, fastInv);

            EXPECT_EQ(d->computeFwd(d, ref.x.data(), viaOp.data(), &bad, nullptr, work), ENGINE_LIBRARY_ERROR);
            // Without compute slots the operation refuses, and so does the
            // public transform.
            d->computeSlots = nullptr;
            EXPECT_EQ(v.fwd(ref.x.data(), viaOp.data(), s.handle, work), STATUS_ENGINE_FAILURE);
            d->computeSlots = slots;
            slots->kind = KIND_COMPUTE_SLOTS;
            EXPECT_TRUE(s.guardsIntact());
        }
    }
}

}  // namespace widetest
