/*
 * Checks single-precision FFT plans against a double-precision reference DFT and by round trips,
 * then the managers that keep the plans by size. Frames start as plain vectors, are copied into
 * aligned ones whose capacity and length are set apart, and go through the global forward and
 * backward managers. Those managers outlive each test, so the float tests that count plans build a
 * local one. The later tests cover refused calls, a failing heap and the packed layout of a real
 * spectrum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/fft_plan.h"
#include "ref_dft.h"

using namespace lurvanto;
using namespace lurvanto::rezazeri;

namespace {

// Bins 0 .. n/2 of the double-precision DFT of a real frame zero-padded to n.
std::vector<std::complex<double>> reference_spectrum(const std::vector<float>& x, int n) {
    // Samples past the end of x become zeros, and a frame longer than n is cut. The transform
    // replaces a in place. For real input the bins above n / 2 are conjugates of those below, so
    // dropping them loses nothing: n = 8 keeps 5 bins.
    std::vector<std::complex<double>> a(n);
    for (int i = 0; i < n; ++i) a[i] = i < int(x.size()) ? x[i] : 0.0f;
    refdft::fftDouble(a, false);
    a.resize(n / 2 + 1);
    return a;
}

// The seed fixes the samples, so a failure can be repeated with the same frame.
std::vector<float> random_frame(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = d(rng);
    return x;
}

// The capacity must be at least x.size(), since the loop writes that many samples. Giving a short
// frame its own length is what lets the transform pad it.
AlignedFloatVector to_vector(const std::vector<float>& x, int capacity) {
    AlignedFloatVector v;
    v.resize(capacity);
    v.length = int(x.size());
    for (int i = 0; i < v.length; ++i) v[i] = x[i];
    return v;
}

// Relative RMS tolerance of a single-precision transform of order k.
double tolerance(int order) { return 1.5e-7 * (order + 4); }

TEST(FFTPlan, ForwardMatchesADoublePrecisionDftAndBackwardRoundTrips) {
    for (int order = 1; order <= 20; ++order) {
        const int n = 1 << order;
        SCOPED_TRACE(n);
        const auto x = random_frame(n, 1000u + order);
        const auto in = to_vector(x, n);
        AlignedComplexVector bins;
        bins.resize(n / 2 + 1);
        fft_forward_plans.forward(in, bins, n);
        ASSERT_EQ(bins.length, n / 2 + 1);
        const auto ref = reference_spectrum(x, n);
        double err = 0.0, norm = 0.0;
        for (int k = 0; k <= n / 2; ++k) {
            err += std::norm(std::complex<double>(bins[k]) - ref[k]);
            norm += std::norm(ref[k]);
        }
        // The error is measured against the energy of the whole spectrum, so near-empty bins do
        // not dominate. Order 10 allows 1.5e-7 * 14 = 2.1e-6; the round trip below gets twice that
        // because it passes two transforms.
        EXPECT_LT(std::sqrt(err / norm), tolerance(order));
        EXPECT_EQ(bins[0].imag(), 0.0f);
        EXPECT_EQ(bins[n / 2].imag(), 0.0f);

        AlignedFloatVector back;
        back.resize(n);
        // A count of -1 asks for all n samples. They are compared with x directly, so the inverse
        // has to include the 1/n scale.
        fft_backward_plans.backward(bins, back, -1);
        ASSERT_EQ(back.length, n);
        double e2 = 0.0, x2 = 0.0;
        for (int i = 0; i < n; ++i) {
            e2 += double(back[i] - x[i]) * (back[i] - x[i]);
            x2 += double(x[i]) * x[i];
        }
        EXPECT_LT(std::sqrt(e2 / x2), 2 * tolerance(order));
    }
}

TEST(FFTPlan, ZeroPaddedFrameAndPartialInverse) {
    const int n = 512;
    const auto x = random_frame(300, 7);
    const auto in = to_vector(x, 300);
    AlignedComplexVector bins;
    bins.resize(257);
    fft_forward_plans.forward(in, bins, n);
    ASSERT_EQ(bins.length, 257);
    EXPECT_EQ(bins[0].imag(), 0.0f);
    EXPECT_EQ(bins[256].imag(), 0.0f);

    // the inverse ignores any imaginary part of the DC and Nyquist bins
    bins[0] = {bins[0].real(), 5.0f};
    bins[256] = {bins[256].real(), -3.0f};
    // The same bins serve all three passes, so the inverse must leave its input intact. A count of
    // 300 stops before the padding, and 0 must give an empty output.
    for (int count : {-1, 300, 0}) {
        AlignedFloatVector out;
        out.resize(n);
        fft_backward_plans.backward(bins, out, count);
        const int expect = count == -1 ? n : count;
        ASSERT_EQ(out.length, expect);
        for (int i = 0; i < expect; ++i) ASSERT_NEAR(out[i], i < 300 ? x[i] : 0.0f, 2e-6f) << i;
    }
}

TEST(FFTPlan, ForwardMagnitudeKeepsTheSignOfDcAndNyquist) {
    for (int n : {8, 64, 1024}) {
        AlignedFloatVector in, mag;
        in.resize_with_length(n);
        for (int i = 0; i < n; ++i) in[i] = -1.0f;
        mag.resize(n / 2 + 1);
        fft_forward_plans.forward_magnitude(in, mag, n);
        ASSERT_EQ(mag.length, n / 2 + 1);
        // DC is the plain sum of the samples, -8 for n = 8; a true magnitude would lose the sign.
        EXPECT_FLOAT_EQ(mag[0], -float(n));
        for (int k = 1; k <= n / 2; ++k) EXPECT_NEAR(mag[k], 0.0f, 1e-4f) << k;
        // an alternating frame puts everything in the Nyquist bin, signed
        for (int i = 0; i < n; ++i) in[i] = (i % 2) ? 1.0f : -1.0f;
        fft_forward_plans.forward_magnitude(in, mag, n);
        EXPECT_FLOAT_EQ(mag[n / 2], -float(n));
        EXPECT_NEAR(mag[0], 0.0f, 1e-4f);
    }
}

TEST(FFTPlanManager, DirectionErrorsLeaveAPlanOfTheManagersOwnDirection) {
    AlignedFloatVector frame;
    frame.resize_with_length(256);
    for (int i = 0; i < 256; ++i) frame[i] = float(i % 5);
    AlignedComplexVector bins;
    bins.resize_with_length(129);
    try {
        fft_backward_plans.forward(frame, bins, 256);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A backward IDFT FFTPlan cannot compute the forward DFT");
    }
    try {
        fft_forward_plans.backward(bins, frame, -1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A forward DFT FFTPlan cannot compute the backward IDFT");
    }
    // The refused calls asked for size 256 in the wrong direction. Had they stored a plan for it,
    // these lookups would return that one.
    EXPECT_FALSE(fft_backward_plans.get_or_create(256)->forward);
    EXPECT_TRUE(fft_forward_plans.get_or_create(256)->forward);
    // a backward plan refuses its own real-spectrum inverse only on a forward plan
    AlignedFloatVector real_bins;
    real_bins.resize_with_length(129);
    EXPECT_THROW(fft_forward_plans.get_or_create(256)->backward_real_spectrum(real_bins, frame),
                 std::runtime_error);
    // the managers remain usable
    fft_forward_plans.forward(frame, bins, 256);
    EXPECT_EQ(bins.length, 129);
}

TEST(FFTPlanManager, BackwardRealSpectrumIsTheInverseOfAZeroPhaseSpectrum) {
    const int n = 64;
    AlignedFloatVector values, out;
    values.resize_with_length(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) values[k] = 1.0f;  // a unit impulse at 0
    out.resize(n);
    // The plan is used directly here, so the test holds the manager's mutex itself. A std::mutex
    // cannot be locked twice by one thread, so the lookup is passed false and must not lock again.
    std::lock_guard<std::mutex> lock(fft_backward_plans.mutex);
    fft_backward_plans.get_or_create(n, false)->backward_real_spectrum(values, out, -1);
    ASSERT_EQ(out.length, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], i == 0 ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(FFTPlanManager, OnePlanPerSizeAndOneLibraryInitialisation) {
    // Earlier tests may or may not have created a plan, so only the upper bound holds here. After
    // two managers have built plans the count must be exactly 1.
    EXPECT_LE(library_initialisations(), 1);
    FloatPlanManager local(true);
    FFTPlanFloat* a = local.get_or_create(1024);
    FFTPlanFloat* b = local.get_or_create(1024);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->size, 1024);
    EXPECT_NE(a->spec, nullptr);
    EXPECT_EQ(local.get_or_create(2048)->size, 2048);
    EXPECT_EQ(local.plan_count(), 2u);
    fft_backward_plans.get_or_create(1024);
    EXPECT_EQ(library_initialisations(), 1);
}

TEST(FFTPlanManager, RefusesSizesOutsideTheLibrary) {
    FloatPlanManager local(true);
    // 1 << 30 is a power of two and is refused for its size alone; 1 << 20 is accepted above.
    for (int n : {0, 1, 3, 6, 1000, -4, 1 << 30}) {
        EXPECT_THROW(local.get_or_create(n), std::invalid_argument) << n;
    }
    EXPECT_EQ(local.plan_count(), 0u);
    // a frame longer than the transform, or an output too small for it
    AlignedFloatVector frame;
    frame.resize_with_length(64);
    AlignedComplexVector bins;
    bins.resize(17);
    // 17 bins are enough for n = 32, so only the 64-sample frame can cause this refusal. Next the
    // frame fits and the output is one bin short.
    EXPECT_THROW(local.forward(frame, bins, 32), std::invalid_argument);
    bins.resize(16);
    frame.length = 32;
    EXPECT_THROW(local.forward(frame, bins, 32), std::invalid_argument);
}

void* failing_heap(std::size_t) { return nullptr; }

TEST(FFTPlanManager, AFailedAllocationThrowsAndKeepsNoPlan) {
    FloatPlanManager local(true);
    local.get_or_create(8);  // the library is initialised before the heap fails
    fps::setHeapAllocForTesting(failing_heap);
    // An EXPECT rather than an ASSERT, which would return on failure and leave the failing heap in
    // place for later tests.
    EXPECT_THROW(local.get_or_create(4096), std::bad_alloc);
    fps::setHeapAllocForTesting(nullptr);
    EXPECT_EQ(local.plan_count(), 1u);
    // The failed attempt must not block the size: the same request succeeds once the heap works.
    EXPECT_EQ(local.get_or_create(4096)->size, 4096);
}

TEST(FFTPlanFpsTemplate, ImplementationNames) {
    EXPECT_EQ(FFTPlanFloat::implementation_name(), "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 32b)");
    EXPECT_EQ(FFTPlanDouble::implementation_name(), "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 64b)");
    EXPECT_EQ(fft_forward_plans_double.plan_count(), 0u);
    // Double plans have a name but cannot be created, and the failed request must leave no entry
    // behind.
    EXPECT_THROW(fft_forward_plans_double.get_or_create(64), std::runtime_error);
    EXPECT_EQ(fft_forward_plans_double.plan_count(), 0u);
}

// The packed form holds n floats: the real DC and Nyquist values first, then real and imaginary
// parts of bin k at 2k and 2k + 1. With perm[i] = i + 1, bin 7 reads entries 14 and 15, giving
// (15, 16). The imaginary parts of DC and Nyquist are not stored and come back as zero.
TEST(PermLayout, PackAndUnpackAreInverse) {
    const int n = 16;
    float perm[n], again[n];
    for (int i = 0; i < n; ++i) perm[i] = float(i + 1);
    std::complex<float> bins[n / 2 + 1];
    perm_to_bins(perm, bins, n);
    EXPECT_EQ(bins[0], std::complex<float>(1, 0));
    EXPECT_EQ(bins[n / 2], std::complex<float>(2, 0));
    EXPECT_EQ(bins[1], std::complex<float>(3, 4));
    EXPECT_EQ(bins[7], std::complex<float>(15, 16));
    bins_to_perm(bins, again, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(again[i], perm[i]);
}

}  // namespace
